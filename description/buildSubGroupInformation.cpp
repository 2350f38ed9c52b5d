/*
 * Turns one subgroup's packet file list into its SubGroupInformation. The compression flags are
 * checked first. Each entry then goes to the plain resources or to the atlas resources; an atlas
 * entry is joined with the texture record that atlasTexture finds from firstTextureIndex.
 * Everything is built in a local value and moved into target only at the end, so a thrown
 * PackageFormatError leaves target as it was.
 */
#include "description/buildSubGroupInformation.h"

#include <string>

#include "core/FatalError.h"
#include "description/quotedName.h"
#include "package/PackageRules.h"

namespace {

// The locale id is shown as its four stored bytes in reverse order, so the
// little-endian value reads most significant byte first.
StringBuffer locIdText(std::uint32_t locId) {
    // Most significant byte first: locId 0x11223344 gives the bytes 0x11, 0x22, 0x33, 0x44 in that
    // order.
    StringBuffer text = StringBuffer::reserved(4);
    for (int shift = 24; shift >= 0; shift -= 8) {
        text.appendChar(static_cast<char>((locId >> static_cast<unsigned>(shift)) & 0xFFU));
    }
    return text;
}

std::string entryContext(std::string_view subGroupName, std::uint32_t entryNumber, const PacketFileEntry& entry) {
    return "subgroup " + quotedName(subGroupName) + ", packet file " + std::to_string(entryNumber) + " " +
           quotedName(entry.name.view());
}

} // namespace

void buildSubGroupInformation(SubGroupInformation& target, std::string_view subGroupName, std::uint32_t resId,
                              std::uint32_t locId, std::uint32_t compressionFlags, const PacketFileList& fileList,
                              const PtrArray<TextureInfo>& textureInfos, std::uint32_t firstTextureIndex) {
    // Checked before any entry is looked at, so a bad flag value throws with only the subgroup
    // named.
    checkCompressionFlags(compressionFlags, "subgroup " + quotedName(subGroupName));

    SubGroupInformation built;
    built.id = StringBuffer::fromBytes(subGroupName);
    built.resId = resId;
    // A locale id of 0 leaves locId at its default value rather than four zero bytes.
    if (locId != 0) {
        built.locId = locIdText(locId);
    }
    built.compressResource = (compressionFlags & compressResourceFlag) != 0;
    built.compressAtlasResource = (compressionFlags & compressAtlasFlag) != 0;

    // Any entry may go to either list, so both reserve the full count; trim below gives back the
    // unused part.
    built.resources.reserve(fileList.count());
    built.atlasResources.reserve(fileList.count());
    for (std::uint32_t i = 0; i < fileList.count(); ++i) {
        const PacketFileEntry& entry = fileList[i];
        if (entry.type == resourceFileType) {
            built.resources.append(StringBuffer::fromBytes(entry.name.view()));
        } else if (entry.type == atlasFileType) {
            // atlasTexture throws for a texture it cannot resolve; the lambda supplies the
            // subgroup and entry context for that message.
            const TextureInfo& texture = atlasTexture(textureInfos, firstTextureIndex, entry,
                                                      [&] { return entryContext(subGroupName, i, entry); });
            AtlasResourceInformation& atlas = built.atlasResources.append();
            atlas.path = StringBuffer::fromBytes(entry.name.view());
            atlas.atlasInformation = AtlasInformation{entry.atlasIndex, entry.width, entry.height, texture.format};
        } else {
            // Any type other than resource or atlas ends the whole build, and target is not
            // touched.
            throw PackageFormatError(entryContext(subGroupName, i, entry) + ": file type " +
                                     std::to_string(entry.type) + " (neither 0 nor 1)");
        }
    }
    built.resources.trim();
    built.atlasResources.trim();
    target = std::move(built);
}
