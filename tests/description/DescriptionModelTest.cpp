/*
 * Checks how package records become the description model and how that model becomes JSON.
 * buildSubGroupInformation fills one SubGroupInformation for a slot, buildPackageInformation fills
 * a whole PackageInformation, and the fillJson methods write the model as JSON objects. The rows
 * fix several rules: which compression-flag bits set which boolean, the byte order of the locale
 * id, how files are sorted and their paths split, and how an atlas finds its texture format. They
 * also fix which values are written as null. Malformed records must throw PackageFormatError with
 * a reason naming the group, slot and file, and must leave the target untouched.
 * visitPackageInformation, the walk that keeps nothing, must fail with the very same reason.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "SmallPackage.h"
#include "core/FatalError.h"
#include "description/PackageInformation.h"
#include "description/buildPackageInformation.h"
#include "description/buildSubGroupInformation.h"

namespace {

// One 16 by 16 texture with the given format. With a first texture index of 0, an atlas file with
// atlas index 0 takes this format; for example, oneTexture(7) gives the format 7 checked below.
PtrArray<TextureInfo> oneTexture(std::uint32_t format) {
    PtrArray<TextureInfo> textures;
    textures.append(TextureInfo {16, 16, format, 0});
    return textures;
}

// Builds a slot named "Sub" with one texture of format 7 and a first texture index of 0, so tests
// only need to vary the ids, the flags and the files.
SubGroupInformation buildSlot(std::uint32_t resId, std::uint32_t locId, std::uint32_t compressionFlags,
                              const PacketFileList& files = {}) {
    SubGroupInformation target;
    buildSubGroupInformation(target, "Sub", resId, locId, compressionFlags, files, oneTexture(7), 0);
    return target;
}

// --- compression flags -------------------------------------------------------

struct FlagsCase {
    std::uint32_t flags;
    bool compressResource;
    bool compressAtlasResource;
};

class CompressionFlags : public testing::TestWithParam<FlagsCase> {};

TEST_P(CompressionFlags, SelectTheTwoBooleans) {
    const SubGroupInformation info = buildSlot(1, 0, GetParam().flags);
    EXPECT_EQ(info.compressResource, GetParam().compressResource);
    EXPECT_EQ(info.compressAtlasResource, GetParam().compressAtlasResource);
}

// Value 2 sets compressResource and value 1 sets compressAtlasResource, so 0 to 3 are the only
// valid values; 4 is rejected in the malformed rows below.
INSTANTIATE_TEST_SUITE_P(AllValid, CompressionFlags,
                         testing::Values(FlagsCase {0, false, false}, FlagsCase {1, false, true},
                                         FlagsCase {2, true, false}, FlagsCase {3, true, true}));

// --- locale id ---------------------------------------------------------------

struct LocIdCase {
    const char* name;
    std::uint32_t stored;
    std::optional<std::string> text; // nothing: absent
};

class LocaleId : public testing::TestWithParam<LocIdCase> {};

// The four bytes of the stored value come out in reverse order, so storedLocId('S', 'U', 'n', 'e')
// reads back as enUS. Only a value of all zero bytes gives an absent id. Zero bytes within an
// otherwise nonzero value stay as characters, for example ('e', 'n', 0, 0) gives two zero bytes
// followed by ne.
TEST_P(LocaleId, IsTheStoredBytesReversed) {
    const SubGroupInformation info = buildSlot(1, GetParam().stored, 0);
    if (!GetParam().text) {
        EXPECT_TRUE(info.locId.isAbsent());
        return;
    }
    ASSERT_FALSE(info.locId.isAbsent());
    EXPECT_EQ(info.locId.view(), *GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LocaleId,
    testing::Values(LocIdCase {"AllZero", 0, std::nullopt},
                    LocIdCase {"Letters", storedLocId('S', 'U', 'n', 'e'), "enUS"},
                    LocIdCase {"ZeroBytesStayCharacters", storedLocId('e', 'n', '\0', '\0'), std::string("\0\0ne", 4)},
                    LocIdCase {"OnlyLastByte", storedLocId('\0', '\0', '\0', 'x'), std::string("x\0\0\0", 4)},
                    LocIdCase {"HighBytes", storedLocId('\xFF', '\x80', 'a', 'b'), "ba\x80\xFF"}),
    [](const testing::TestParamInfo<LocIdCase>& row) { return row.param.name; });

// --- file list ----------------------------------------------------------------

TEST(BuildSubGroupInformation, SortsFilesByTypeInListOrder) {
    // Resource files and atlas files are interleaved here to show that each kind keeps its input
    // order within its own JSON array.
    PacketFileList files;
    files.append(atlasFile("a/one", 0, 64, 32));
    files.append(resourceFile("r1"));
    files.append(resourceFile("\\r2"));
    files.append(atlasFile("two", 0, 1, 2));
    const SubGroupInformation info = buildSlot(1, 0, 0, files);

    // Each path is written as its components, cut at both separators.
    JsonAllocator allocator;
    JsonValue object(rapidjson::kObjectType);
    info.fillJson(object, allocator);
    // Each component is followed by |, so an empty component stays visible. For example, the path
    // \r2 splits at its leading backslash into an empty component and r2, which joins to |r2|.
    const auto components = [](const JsonValue& file) {
        std::string joined;
        for (const JsonValue& component : file["Path"].GetArray()) {
            joined += std::string(component.GetString(), component.GetStringLength()) + "|";
        }
        return joined;
    };
    ASSERT_EQ(object["Resource"].Size(), 2U);
    EXPECT_EQ(components(object["Resource"][0]), "r1|");
    EXPECT_EQ(components(object["Resource"][1]), "|r2|");
    ASSERT_EQ(object["AtlasResource"].Size(), 2U);
    EXPECT_EQ(components(object["AtlasResource"][0]), "a|one|");
    EXPECT_EQ(components(object["AtlasResource"][1]), "two|");
    // Only atlas files get AtlasInformation. The width 64 and height 32 passed to atlasFile come
    // through unchanged, and the format comes from texture 0 + 0 of oneTexture(7).
    ASSERT_EQ(info.atlasResources.count(), 2U);
    const AtlasInformation& first = info.atlasResources[0].atlasInformation;
    EXPECT_EQ(first.width, 64U);
    EXPECT_EQ(first.height, 32U);
    EXPECT_EQ(first.textureFormat, 7U);
}

TEST(BuildSubGroupInformation, TakesTheFormatFromTheTextureAtFirstPlusAtlasIndex) {
    PtrArray<TextureInfo> textures;
    for (std::uint32_t format : {10U, 11U, 12U, 13U}) {
        textures.append(TextureInfo {1, 1, format, 0});
    }
    PacketFileList files;
    files.append(atlasFile("a", 1, 1, 1));
    files.append(atlasFile("b", 0, 1, 1));
    SubGroupInformation info;
    // The first texture index is 2, so atlas index 1 reads texture 3, which has format 13, and
    // atlas index 0 reads texture 2, which has format 12. The atlases keep file order, not index
    // order.
    buildSubGroupInformation(info, "Sub", 1, 0, 0, files, textures, 2);
    ASSERT_EQ(info.atlasResources.count(), 2U);
    EXPECT_EQ(info.atlasResources[0].atlasInformation.index, 1U);
    EXPECT_EQ(info.atlasResources[0].atlasInformation.textureFormat, 13U);
    EXPECT_EQ(info.atlasResources[1].atlasInformation.index, 0U);
    EXPECT_EQ(info.atlasResources[1].atlasInformation.textureFormat, 12U);
}

// --- null rules of the JSON conversion ----------------------------------------

struct ResIdCase {
    std::uint32_t resId;
    std::optional<std::uint32_t> written; // nothing: null
};

class ResIdJson : public testing::TestWithParam<ResIdCase> {};

// ResID is always present as a member. Both 0 and 0xFFFFFFFF are written as null, while their
// neighbours 1 and 0xFFFFFFFE stay numbers.
TEST_P(ResIdJson, ZeroAndAllOnesAreNull) {
    JsonAllocator allocator;
    JsonValue object(rapidjson::kObjectType);
    buildSlot(GetParam().resId, 0, 0).fillJson(object, allocator);
    ASSERT_TRUE(object.HasMember("ResID"));
    const JsonValue& value = object["ResID"];
    if (GetParam().written) {
        ASSERT_TRUE(value.IsUint());
        EXPECT_EQ(value.GetUint(), *GetParam().written);
    } else {
        EXPECT_TRUE(value.IsNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ResIdJson,
                         testing::Values(ResIdCase {0, std::nullopt}, ResIdCase {0xFFFFFFFFU, std::nullopt},
                                         ResIdCase {1, 1U}, ResIdCase {0xFFFFFFFEU, 0xFFFFFFFEU}));

struct AtlasNullCase {
    const char* name;
    AtlasInformation atlas;
    bool indexNull, widthNull, heightNull, formatNull;
};

class AtlasJson : public testing::TestWithParam<AtlasNullCase> {};

// Here only 0xFFFFFFFF marks a missing value. A zero width or height stays a number, as the Width
// and Height rows show, and so does 0xFFFFFFFE. Width and Height sit inside a Size object, so the
// outer object has three members.
TEST_P(AtlasJson, EachMissingFieldIsNullAndOthersKeepTheirValue) {
    const AtlasNullCase& row = GetParam();
    JsonAllocator allocator;
    JsonValue object(rapidjson::kObjectType);
    row.atlas.fillJson(object, allocator);

    const auto check = [](const JsonValue& value, bool isNull, std::uint32_t expected) {
        if (isNull) {
            EXPECT_TRUE(value.IsNull());
        } else {
            ASSERT_TRUE(value.IsUint());
            EXPECT_EQ(value.GetUint(), expected);
        }
    };
    ASSERT_EQ(object.MemberCount(), 3U);
    check(object["Index"], row.indexNull, row.atlas.index);
    ASSERT_EQ(object["Size"].MemberCount(), 2U);
    check(object["Size"]["Width"], row.widthNull, row.atlas.width);
    check(object["Size"]["Height"], row.heightNull, row.atlas.height);
    check(object["TextureFormat"], row.formatNull, row.atlas.textureFormat);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, AtlasJson,
    testing::Values(AtlasNullCase {"NoneMissing", {0, 1, 2, 3}, false, false, false, false},
                    AtlasNullCase {"Index", {0xFFFFFFFFU, 1, 2, 3}, true, false, false, false},
                    AtlasNullCase {"Width", {5, 0xFFFFFFFFU, 0, 3}, false, true, false, false},
                    AtlasNullCase {"Height", {5, 0, 0xFFFFFFFFU, 3}, false, false, true, false},
                    AtlasNullCase {"TextureFormat", {5, 7, 9, 0xFFFFFFFFU}, false, false, false, true},
                    AtlasNullCase {"AlmostMissing", {0xFFFFFFFEU, 0xFFFFFFFEU, 0xFFFFFFFEU, 0xFFFFFFFEU},
                                   false, false, false, false}),
    [](const testing::TestParamInfo<AtlasNullCase>& row) { return row.param.name; });

// An absent package name becomes a null ID, and Group is still written as an array when there are
// no groups.
TEST(PackageInformationJson, AbsentPackageNameIsNull) {
    PackageInformation information;
    buildPackageInformation(information, StringBuffer {}, false, {}, {}, {}, {}, {});
    JsonAllocator allocator;
    JsonValue root(rapidjson::kObjectType);
    information.fillJson(root, allocator);
    EXPECT_TRUE(root["ID"].IsNull());
    EXPECT_TRUE(root["Group"].IsArray());
}

// --- whole build --------------------------------------------------------------

TEST(BuildPackageInformation, RebuildingReplacesTheOldContent) {
    const PackageRecords records = smallPackage();
    PackageInformation information;
    buildPackageInformation(information, StringBuffer::fromBytes("a.rsb"), true, records.groups, records.subGroups,
                            records.textures, records.packetHeaders, records.packetFileLists);
    ASSERT_EQ(information.groups.count(), 3U);

    PtrArray<CompositeGroup> oneGroup;
    CompositeGroup& group = oneGroup.append();
    group.name = nameField("Only");
    addSlot(group, 0, 5, 0);
    // The second build has one group and the flag false. A group count that drops from 3 to 1
    // shows that the old groups are replaced rather than added to.
    buildPackageInformation(information, StringBuffer::fromBytes("b.rsb"), false, oneGroup, records.subGroups,
                            records.textures, records.packetHeaders, records.packetFileLists);
    EXPECT_EQ(information.id.view(), "b.rsb");
    EXPECT_FALSE(information.useMoreAtlasInformation);
    ASSERT_EQ(information.groups.count(), 1U);
    ASSERT_EQ(information.groups[0].subGroups.count(), 1U);
    EXPECT_EQ(information.groups[0].subGroups[0].resId, 5U);
}

TEST(BuildPackageInformation, NameWithoutZeroByteTakesAll128Bytes) {
    PackageRecords records = smallPackage();
    const std::string full(128, 'n');
    // The group's name field is filled to its full 128 bytes with no zero byte, so the whole field
    // becomes the id.
    records.groups[0].name = nameField(full);
    PackageInformation information;
    buildPackageInformation(information, StringBuffer::fromBytes("a.rsb"), true, records.groups, records.subGroups,
                            records.textures, records.packetHeaders, records.packetFileLists);
    EXPECT_EQ(information.groups[0].id.view(), full);
}

// --- malformed packages --------------------------------------------------------

struct MalformedCase {
    const char* name;
    std::function<void(PackageRecords&)> damage;
    std::vector<std::string> reasonParts; // each must appear in the error's reason
};

class MalformedPackage : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedPackage, StopsTheBuildWithAReasonNamingTheSpot) {
    PackageRecords records = smallPackage();
    GetParam().damage(records);
    PackageInformation information;
    // A failing build must leave this value as it is, so no half-built model reaches the caller.
    information.id = StringBuffer::fromBytes("untouched");
    std::string reason;
    try {
        buildPackageInformation(information, StringBuffer::fromBytes("p.rsb"), true, records.groups,
                                records.subGroups, records.textures, records.packetHeaders, records.packetFileLists);
        FAIL() << "no error raised";
    } catch (const PackageFormatError& error) {
        reason = error.what();
        for (const std::string& part : GetParam().reasonParts) {
            EXPECT_NE(reason.find(part), std::string::npos) << "reason: " << reason << "\nmissing: " << part;
        }
    }
    EXPECT_EQ(information.id.view(), "untouched");
    // The walk that keeps nothing checks each subgroup once, and stops at the same spot.
    try {
        // A default PackageInformationVisitor builds nothing, so only the walk's own checks can
        // raise this error, and its reason must equal the build's reason word for word.
        visitPackageInformation(records.groups, records.subGroups, records.textures, records.packetHeaders,
                                records.packetFileLists, PackageInformationVisitor {});
        FAIL() << "the checks alone raised no error";
    } catch (const PackageFormatError& error) {
        EXPECT_EQ(error.what(), reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, MalformedPackage,
    testing::Values(
        MalformedCase {"CompressionFlagsAboveThree",
                       [](PackageRecords& r) { r.packetHeaders[1].compressionFlags = 4; },
                       {"group 0 \"Alpha\"", "slot 1", "\"Atlas_1536\"", "compression flags 4"}},
        MalformedCase {"UnknownFileType",
                       [](PackageRecords& r) { r.packetFileLists[0][2].type = 2; },
                       {"group 0 \"Alpha\"", "slot 0", "\"Common\"", "packet file 2", "file type 2"}},
        MalformedCase {"TextureNumberBeyondTheList",
                       [](PackageRecords& r) { r.packetFileLists[1][2].atlasIndex = 2; },
                       {"slot 1", "packet file 2 \"atlases\\ATLAS_01\"", "texture number 3"}},
        // 0xFFFFFFFF + 1 wraps to 0 in 32 bits, which would name the first texture.
        MalformedCase {"TextureNumberPastFourGi",
                       [](PackageRecords& r) {
                           r.subGroups[1].firstTextureIndex = 0xFFFFFFFFU;
                           r.packetFileLists[1][0].atlasIndex = 1;
                       },
                       {"packet file 0 \"atlases/ATLAS_00\"", "texture number 4294967296"}},
        MalformedCase {"AtlasIndexIsTheMissingMarker",
                       [](PackageRecords& r) { r.packetFileLists[1][0].atlasIndex = 0xFFFFFFFFU; },
                       {"packet file 0", "texture number 4294967296"}},
        MalformedCase {"ControlBytesInNamesAreShownAsHex",
                       [](PackageRecords& r) { r.packetHeaders[2].compressionFlags = 4; },
                       {"group 1 \"Tab\\x09Quote\"Back\\Slash/Ctl\\x01\\x1F\\x7F\\x08\\x0C\\x0A\\x0D\", slot 1"}}),
    [](const testing::TestParamInfo<MalformedCase>& row) { return row.param.name; });

TEST(BuildPackageInformation, AllSixtyFourSlotsAreUsable) {
    PackageRecords records = smallPackage();
    // Raising the count to 64 makes the build read every slot of the group, including slots the
    // small package never set.
    records.groups[2].subGroupCount = 64;
    PackageInformation information;
    buildPackageInformation(information, StringBuffer::fromBytes("p.rsb"), true, records.groups, records.subGroups,
                            records.textures, records.packetHeaders, records.packetFileLists);
    ASSERT_EQ(information.groups[2].subGroups.count(), 64U);
    // Unset slots select subgroup 0 with resource id 0.
    EXPECT_EQ(information.groups[2].subGroups[63].id.view(), "Common");
}

} // namespace
