/*
 * Writes a package's description file by walking its groups and slots twice through
 * visitPackageInformation. The first walk has no callbacks and only makes the checks. The second
 * feeds describeEvents into the writer that writeDescriptionFile supplies. The callbacks count
 * groups and slots, because each closing event needs the size of the array it ends.
 */
#include "description/writePackageDescription.h"

#include <string_view>

#include "description/PackageInformation.h"
#include "description/describeEvents.h"
#include "description/buildPackageInformation.h"
#include "description/writeDescriptionFile.h"

namespace {

// Walks every group and used slot of the package, describing each slot.
void describeSlots(const PackageRecords& records, const PackageInformationVisitor& visitor) {
    visitPackageInformation(records.groups, records.subGroups, records.textures, records.packetHeaders,
                            records.packetFileLists, visitor);
}

} // namespace

std::uint64_t writePackageDescription(OutputFolder& folder, const StringBuffer& packageFileName,
                                      const PackageRecords& records, std::uint64_t limit) {
    // A first walk makes every check, so a malformed package stops the run
    // before the file is created.
    describeSlots(records, PackageInformationVisitor {});

    // The value returned is whatever writeDescriptionFile returns; limit is passed through
    // unchanged.
    return writeDescriptionFile(
        folder,
        [&](DescriptionWriter& writer) {
            describeEvents::packageStart(writer, packageFileName, records.useMoreAtlasInfo);
            rapidjson::SizeType groups = 0;
            rapidjson::SizeType slots = 0;
            PackageInformationVisitor visitor;
            visitor.groupStart = [&](const StringBuffer& groupId) {
                describeEvents::groupStart(writer, groupId);
                // One counter serves every group, so it restarts at each group's start.
                slots = 0;
            };
            visitor.slot = [&](const SubGroupInformation& subGroup) {
                describeEvents::subGroup(writer, subGroup);
                ++slots;
            };
            visitor.groupEnd = [&] {
                // Closes the group's SubGroup array with the number of slots seen since its
                // groupStart.
                describeEvents::groupEnd(writer, slots);
                ++groups;
            };
            describeSlots(records, visitor);
            // groups is a count of completed groupEnd calls, which close the package's Group
            // array.
            describeEvents::packageEnd(writer, groups);
        },
        limit);
}
