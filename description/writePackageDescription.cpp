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

    return writeDescriptionFile(
        folder,
        [&](DescriptionWriter& writer) {
        writer.StartObject();
        describeEvents::key(writer, "ID");
        describeEvents::text(writer, packageFileName);
        describeEvents::key(writer, "UseMoreAtlasInformation");
        writer.Bool(records.useMoreAtlasInfo);
        describeEvents::key(writer, "Group");
        writer.StartArray();
        PackageInformationVisitor visitor;
        visitor.groupStart = [&writer](const StringBuffer& groupId) {
            writer.StartObject();
            describeEvents::key(writer, "ID");
            describeEvents::text(writer, groupId);
            describeEvents::key(writer, "SubGroup");
            writer.StartArray();
        };
        visitor.slot = [&writer](const SubGroupInformation& subGroup) { describeEvents::subGroup(writer, subGroup); };
        visitor.groupEnd = [&writer] {
            writer.EndArray();
            writer.EndObject();
        };
        describeSlots(records, visitor);
        writer.EndArray();
        writer.EndObject();
        },
        limit);
}
