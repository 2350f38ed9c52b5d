/*
 * Parses a package image into PackageRecords. It reads the header first, bounds-checks every
 * section before allocating anything, then decodes the three name tables, reads the record arrays,
 * and finally reads the packet headers. All of this goes into a local, and `records` is assigned
 * only after every step has succeeded, so a throw leaves the caller's records as they were.
 */
#include "package/readPackage.h"

#include <string>
#include <utility>

#include "core/FatalError.h"
#include "package/FieldMaps.h"
#include "package/PackageRange.h"
#include "package/decodeNameTable.h"
#include "package/parseCompositeGroups.h"
#include "package/readPacketHeaders.h"

namespace {

// Reads `count` records of one kind, `stride` bytes apart, from a section
// already checked by recordSection.
template <typename Record, std::size_t N>
void readRecords(PtrArray<Record>& list, ByteSpan section, std::uint32_t stride, const FieldMap<Record, N>& map) {
    // Only the first `extent` bytes of each record are read. A stride longer than that skips the
    // trailing bytes.
    const std::uint32_t extent = fieldMapExtent(map);
    for (std::uint32_t k = 0; k < list.count(); ++k) {
        // The section spans from the first record's start to the last one's end, so k × stride +
        // extent always fits. The product is taken in size_t so it cannot wrap at 32 bits.
        readRecord(section.subspan(std::size_t{k} * stride, extent), map, list[k]);
    }
}

} // namespace

void readPackage(ByteSpan package, PackageRecords& records) {
    PackageRecords read;
    // The header is read only once the package is known to hold all of it.
    if (package.size() < packageHeaderSize) {
        throw PackageFormatError("the package is " + std::to_string(package.size()) + " bytes, shorter than its " +
                                 std::to_string(packageHeaderSize) + "-byte header");
    }
    readRecord(package.first(packageHeaderSize), packageHeaderFieldMap, read.header);
    const PackageHeader& h = read.header;

    // Only the 16- and 24-byte layouts are accepted. The 24-byte layout also carries the extra
    // atlas info read below.
    if (h.textureInfoEntrySize != shortTextureRecordSize && h.textureInfoEntrySize != longTextureRecordSize) {
        throw PackageFormatError("texture records are " + std::to_string(h.textureInfoEntrySize) +
                                 " bytes long; only 16 and 24 are known layouts");
    }
    read.useMoreAtlasInfo = h.textureInfoEntrySize == longTextureRecordSize;

    // Every section is checked before anything is allocated for it.
    const ByteSpan groupNames = packageRange(package, h.groupNameTableOffset, h.groupNameTableSize, "group name table");
    const ByteSpan subGroupNames =
        packageRange(package, h.subGroupNameTableOffset, h.subGroupNameTableSize, "subgroup name table");
    const ByteSpan fileNames = packageRange(package, h.fileNameTableOffset, h.fileNameTableSize, "file name table");
    // Each table may decode to many times its size (shared prefixes), so
    // three tables laid over one region would triple what a package of this
    // size can make the reader hold. The tables of a real package are apart.
    const std::uint64_t nameTableBytes =
        std::uint64_t{groupNames.size()} + subGroupNames.size() + fileNames.size();
    // Each table is already inside the package, so only overlap can push the sum past its size.
    // For example, three 600-byte tables in a 1000-byte package add up to 1800 and are refused.
    if (nameTableBytes > package.size()) {
        throw PackageFormatError("the name tables add up to " + std::to_string(nameTableBytes) +
                                 " bytes, more than the package holds (size " + std::to_string(package.size()) +
                                 "); tables overlap");
    }
    (void)recordSection(package, h.groupInfoOffset, h.groupCount, groupRecordSize, groupRecordSize,
                        "composite group records");
    const ByteSpan subGroupSection = recordSection(package, h.subGroupInfoOffset, h.subGroupCount,
                                                   h.subGroupInfoEntrySize, subGroupRecordSize, "subgroup records");
    const ByteSpan poolSection =
        recordSection(package, h.poolInfoOffset, h.poolCount, h.poolInfoEntrySize, poolRecordSize, "pool records");
    const ByteSpan textureSection = recordSection(package, h.textureInfoOffset, h.textureCount,
                                                  h.textureInfoEntrySize, h.textureInfoEntrySize, "texture records");

    decodeNameTable(read.groupNames, groupNames, "group name table");
    decodeNameTable(read.subGroupNames, subGroupNames, "subgroup name table");
    decodeNameTable(read.fileNames, fileNames, "file name table");

    // These counts passed recordSection's count × extent bound, so no allocation exceeds what the
    // file's bytes can justify.
    read.groups = PtrArray<CompositeGroup>::sized(h.groupCount);
    read.subGroups = PtrArray<SubGroupInfo>::sized(h.subGroupCount);
    read.pools = PtrArray<PoolInfo>::sized(h.poolCount);
    read.textures = PtrArray<TextureInfo>::sized(h.textureCount);

    parseCompositeGroups(read.groups, package, h.groupInfoOffset, h.subGroupCount);
    readRecords(read.subGroups, subGroupSection, h.subGroupInfoEntrySize, subGroupFieldMap);
    readRecords(read.pools, poolSection, h.poolInfoEntrySize, poolFieldMap);
    readRecords(read.textures, textureSection, h.textureInfoEntrySize, textureFieldMap);
    if (read.useMoreAtlasInfo) {
        read.moreAtlasInfo = PtrArray<MoreAtlasInfo>::sized(h.textureCount);
        for (std::uint32_t k = 0; k < h.textureCount; ++k) {
            // The same 24-byte texture records are read a second time through another field map
            // for their extra fields.
            readRecord(textureSection.subspan(std::size_t{k} * longTextureRecordSize, longTextureRecordSize),
                       moreAtlasInfoFieldMap, read.moreAtlasInfo[k]);
        }
    }

    // Comes last because it takes the subgroup records just read.
    readPacketHeaders(package, read.subGroups, read.packetHeaders, read.packetFileLists);
    records = std::move(read);
}
