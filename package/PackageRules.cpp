/*
 * Implements the record rules declared in the header, each a single test that throws
 * PackageFormatError on the first violation. Group checks build their label from the group number
 * and name through recordLabel. The compression and texture checks prefix the caller's label.
 * checkSlotSubGroups indexes the first subGroupCount slots, so it depends on checkSlotCount having
 * bounded that count first.
 */
#include "package/PackageRules.h"

#include <string>

#include "core/FatalError.h"
#include "package/PackageRange.h"

void checkSlotCount(const CompositeGroup& group, std::uint32_t groupNumber) {
    if (group.subGroupCount > groupSlotCount) {
        throw PackageFormatError(recordLabel("group", groupNumber, nameText(group.name)) + ": " +
                                 std::to_string(group.subGroupCount) + " subgroups in use, but a group has only " +
                                 std::to_string(groupSlotCount) + " slots");
    }
}

void checkSlotSubGroups(const CompositeGroup& group, std::uint32_t groupNumber, std::uint32_t subGroupTotal) {
    for (std::uint32_t k = 0; k < group.subGroupCount; ++k) {
        const std::uint32_t index = group.subGroups[k].subGroupIndex;
        if (index >= subGroupTotal) {
            throw PackageFormatError(recordLabel("group", groupNumber, nameText(group.name)) + ", slot " +
                                     std::to_string(k) + ": subgroup index " + std::to_string(index) +
                                     " is beyond the package's " + std::to_string(subGroupTotal) + " subgroups");
        }
    }
}

// The limit is both flag bits together, so any higher bit set is refused.
void checkCompressionFlags(std::uint32_t compressionFlags, std::string_view label) {
    if (compressionFlags > highestCompressionFlags) {
        throw PackageFormatError(std::string(label) + ": packet compression flags " +
                                 std::to_string(compressionFlags) + " (above 3)");
    }
}

// Recomputes the texture number in 64 bits for the message. For example, first texture 4294967290
// plus atlas index 10 is reported as 4294967300, not the wrapped 4.
void throwTextureBeyondList(std::string_view label, std::uint32_t firstTextureIndex, const PacketFileEntry& entry,
                            std::uint32_t textureCount) {
    const std::uint64_t number = std::uint64_t {firstTextureIndex} + entry.atlasIndex;
    throw PackageFormatError(std::string(label) + ": texture number " + std::to_string(number) + " (first texture " +
                             std::to_string(firstTextureIndex) + " + atlas index " +
                             std::to_string(entry.atlasIndex) + ") beyond the " + std::to_string(textureCount) +
                             " texture records");
}
