/*
 * Walks a package's composite groups in order and, for each slot of each group, builds the
 * description of the subgroup that the slot names. Each description comes from that subgroup's
 * name, packet compression flags, file list and texture records. visitPackageInformation reports
 * each group start, slot and group end to optional visitor callbacks, and buildPackageInformation
 * uses those callbacks to fill a PackageInformation tree. Format errors from a subgroup are
 * rethrown with the group, slot and subgroup numbers in front.
 */
#include "description/buildPackageInformation.h"

#include <string>
#include <vector>

#include "core/FatalError.h"
#include "description/buildSubGroupInformation.h"
#include "description/quotedName.h"

namespace {

// Leads each error message: the group's number, then its quoted name.
std::string groupContext(std::uint32_t groupNumber, std::string_view groupName) {
    return "group " + std::to_string(groupNumber) + " " + quotedName(groupName);
}

} // namespace

void visitPackageInformation(const PtrArray<CompositeGroup>& compositeGroups,
                             const PtrArray<SubGroupInfo>& subGroupInfos, const PtrArray<TextureInfo>& textureInfos,
                             const PtrArray<PacketHeader>& packetHeaders,
                             const PtrArray<PacketFileList>& packetFileLists, const PackageInformationVisitor& visitor) {
    // A subgroup's checks depend on it alone, not on the slot naming it. A
    // walk that keeps no description checks each subgroup once: a package
    // whose many slots all name one large subgroup would otherwise cost
    // slots x files before anything is written or charged.
    const bool checksOnly = !visitor.slot;
    // Indexed by subgroup number. It stays empty when a slot callback exists, since then every
    // slot is built and passed on, even when several slots name one subgroup.
    std::vector<bool> checked(checksOnly ? subGroupInfos.count() : 0U, false);
    for (std::uint32_t g = 0; g < compositeGroups.count(); ++g) {
        const CompositeGroup& source = compositeGroups[g];
        const std::string_view groupName = nameText(source.name);
        if (visitor.groupStart) {
            visitor.groupStart(StringBuffer::fromBytes(groupName));
        }
        for (std::uint32_t j = 0; j < source.subGroupCount; ++j) {
            const SubGroupRef& slot = source.subGroups[j];
            // k indexes subGroupInfos, packetHeaders and packetFileLists alike, so the three
            // arrays are read in parallel.
            const std::uint32_t k = slot.subGroupIndex;
            if (checksOnly) {
                // In a checks-only walk, a subgroup named by three slots is built at its first
                // slot and skipped at the other two.
                if (checked[k]) {
                    continue;
                }
                checked[k] = true;
            }
            const SubGroupInfo& info = subGroupInfos[k];
            SubGroupInformation described;
            try {
                buildSubGroupInformation(described, nameText(info.name), slot.resId, slot.locId,
                                         packetHeaders[k].compressionFlags, packetFileLists[k], textureInfos,
                                         info.firstTextureIndex);
            } catch (const PackageFormatError& error) {
                // For example, slot 1 of group 0 naming subgroup 4 gives the group context, then
                // ", slot 1 (subgroup 4), " and the original message.
                throw PackageFormatError(groupContext(g, groupName) + ", slot " + std::to_string(j) + " (subgroup " +
                                         std::to_string(k) + "), " + error.what());
            }
            if (visitor.slot) {
                visitor.slot(described);
            }
        }
        if (visitor.groupEnd) {
            visitor.groupEnd();
        }
    }
}

void buildPackageInformation(PackageInformation& target, const StringBuffer& packageFileName, bool useMoreAtlasInfo,
                             const PtrArray<CompositeGroup>& compositeGroups,
                             const PtrArray<SubGroupInfo>& subGroupInfos, const PtrArray<TextureInfo>& textureInfos,
                             const PtrArray<PacketHeader>& packetHeaders,
                             const PtrArray<PacketFileList>& packetFileLists) {
    // Built apart and moved into target only at the end, so a format error thrown during the walk
    // leaves target unchanged.
    PackageInformation built;
    built.id = packageFileName;
    built.useMoreAtlasInformation = useMoreAtlasInfo;
    // Sized up front from the group count, so groupStart fills the entry at groupNumber without
    // growing the array.
    built.groups = PtrArray<GroupInformation>::sized(compositeGroups.count());
    std::uint32_t groupNumber = 0;
    std::uint32_t slotNumber = 0;
    PackageInformationVisitor visitor;
    visitor.groupStart = [&](const StringBuffer& groupId) {
        GroupInformation& group = built.groups[groupNumber];
        group.id = groupId;
        // One entry per slot, because a slot callback turns off the checks-only skipping and every
        // slot arrives.
        group.subGroups = PtrArray<SubGroupInformation>::sized(compositeGroups[groupNumber].subGroupCount);
        slotNumber = 0;
    };
    visitor.slot = [&](SubGroupInformation& subGroup) {
        // slotNumber restarts at each groupStart, so it counts the slots of the current group.
        built.groups[groupNumber].subGroups[slotNumber++] = std::move(subGroup);
    };
    // Advancing only at group end keeps groupNumber equal to the walk's current group index
    // throughout its slots.
    visitor.groupEnd = [&] { ++groupNumber; };
    visitPackageInformation(compositeGroups, subGroupInfos, textureInfos, packetHeaders, packetFileLists, visitor);
    target = std::move(built);
}
