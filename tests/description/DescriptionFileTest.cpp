/*
 * Checks how the package description Information.json is written. Whole files are compared with
 * golden files from the source tree. The tests cover replacing an older file, writing nothing when
 * the records are malformed or the output would pass its byte limit, and the string escapes and
 * layout produced by descriptionText. They also check the single-line message a failed write
 * aborts the run with. Each file test makes a fresh TempFolder and reads the result back from
 * folder.path(), so OutputFolder(".") writes into that temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "SmallPackage.h"
#include "core/FatalError.h"
#include "description/writeDescriptionFile.h"
#include "description/writePackageDescription.h"
#include "support/RunBinary.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Reads an expected file from tests/description/golden under the source directory. EXPECT_TRUE
// rather than ASSERT lets the missing path be reported while the caller's comparison still runs.
std::string golden(const char* name) {
    const fs::path path = fs::path(RESUNPACK_SOURCE_DIR) / "tests" / "description" / "golden" / name;
    EXPECT_TRUE(fs::exists(path)) << path;
    return readFileText(path);
}

TEST(WritePackageDescription, PackageWithoutGroupsGivesFiveLinesAndReplacesAnOlderFile) {
    TempFolder folder;
    OutputFolder out(".");
    {
        // The stale file holds 500 bytes of x. Any part of it left past the new text would make
        // the whole-file comparison fail.
        std::ofstream(folder.path() / "Information.json", std::ios::binary) << std::string(500, 'x');
    }
    writePackageDescription(out, StringBuffer::fromBytes("main.obb"), PackageRecords {});
    EXPECT_EQ(readFileText(folder.path() / "Information.json"), golden("NoGroups.json"));
}

TEST(WritePackageDescription, SmallPackageMatchesTheHandWrittenFile) {
    TempFolder folder;
    OutputFolder out(".");
    // The package name holds a high byte that does not form well-formed UTF-8 on its own; the
    // golden file fixes how such a byte is written.
    writePackageDescription(out, StringBuffer::fromBytes("pack\xE9.rsb"), smallPackage());
    EXPECT_EQ(readFileText(folder.path() / "Information.json"), golden("SmallPackage.json"));
}

TEST(WritePackageDescription, MalformedPackageWritesNothing) {
    TempFolder folder;
    OutputFolder out(".");
    PackageRecords records = smallPackage();
    // An extra file of type 9 in packet list 2 is enough to make the build throw
    // PackageFormatError, and the test then finds no file.
    records.packetFileLists[2].append(resourceFile("late")).type = 9;
    EXPECT_THROW(writePackageDescription(out, StringBuffer::fromBytes("p.rsb"), records), PackageFormatError);
    EXPECT_FALSE(fs::exists(folder.path() / "Information.json"));
}

// The description counts against the run's output budget as it is written:
// one byte past the limit writes nothing under the final name and leaves no
// part of the file behind; at the limit the file is whole.
TEST(WritePackageDescription, StopsAtItsLimitLeavingNoPartOfTheFile) {
    const std::string whole = golden("SmallPackage.json");
    struct Case {
        const char* name;
        std::uint64_t limit;
        bool fits;
    };
    // One case is a byte under the golden size, one is exactly the golden size and one is far
    // below it. SCOPED_TRACE tags any failure with the case name.
    for (const Case& c : {Case {"one byte short", whole.size() - 1, false}, Case {"exactly", whole.size(), true},
                          Case {"far short", 10, false}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        OutputFolder out(".");
        const auto write = [&] {
            return writePackageDescription(out, StringBuffer::fromBytes("pack\xE9.rsb"), smallPackage(), c.limit);
        };
        if (c.fits) {
            // When the description fits, the call returns the number of bytes it wrote, which must
            // equal the golden file's size.
            EXPECT_EQ(write(), whole.size());
            EXPECT_EQ(readFileText(folder.path() / "Information.json"), whole);
        } else {
            EXPECT_THROW(write(), DescriptionOverBudget);
            // An empty folder means neither the final file nor any partly written or temporary
            // file remains.
            EXPECT_TRUE(fs::is_empty(folder.path())) << "a part of the description was left";
        }
    }
}

// --- string escapes -------------------------------------------------------------

struct EscapeCase {
    // Each row gives the raw bytes of one string value and the exact text expected between its
    // quotes.
    const char* name;
    std::string raw;
    std::string written; // between the quotes
};

class StringEscapes : public testing::TestWithParam<EscapeCase> {};

// The expected text also fixes the layout: the brace, a newline, one tab of indent, the quoted
// key, a colon and a space, the value, then a newline and the closing brace.
TEST_P(StringEscapes, FollowTheJsonRulesAndCopyEverythingElse) {
    JsonAllocator allocator;
    JsonValue root(rapidjson::kObjectType);
    const std::string& raw = GetParam().raw;
    root.AddMember("ID", JsonValue(raw.data(), static_cast<rapidjson::SizeType>(raw.size()), allocator), allocator);
    EXPECT_EQ(descriptionText(root), "{\n\t\"ID\": \"" + GetParam().written + "\"\n}");
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, StringEscapes,
    testing::Values(EscapeCase {"Quote", "a\"b", "a\\\"b"}, EscapeCase {"Backslash", "a\\b", "a\\\\b"},
                    EscapeCase {"SlashIsPlain", "a/b", "a/b"}, EscapeCase {"Backspace", "\b", "\\b"},
                    EscapeCase {"Tab", "\t", "\\t"}, EscapeCase {"LineFeed", "\n", "\\n"},
                    EscapeCase {"FormFeed", "\f", "\\f"}, EscapeCase {"CarriageReturn", "\r", "\\r"},
                    EscapeCase {"ZeroByte", std::string("a\0b", 3), "a\\u0000b"},
                    EscapeCase {"VerticalTab", "\v", "\\u000B"}, EscapeCase {"Escape", "\x1B", "\\u001B"},
                    EscapeCase {"UnitSeparator", "\x1F", "\\u001F"}, EscapeCase {"Space", " ", " "},
                    EscapeCase {"Delete", "\x7F", "\x7F"}, EscapeCase {"LoneHighByte", "\x80", "\x80"},
                    EscapeCase {"ByteFF", "\xFF", "\xFF"},
                    EscapeCase {"BrokenUtf8", "\xC3(\xE9\xA0", "\xC3(\xE9\xA0"},
                    EscapeCase {"ValidUtf8", "\xE4\xB8\xAD", "\xE4\xB8\xAD"}),
    [](const testing::TestParamInfo<EscapeCase>& row) { return row.param.name; });

// Empty objects and arrays are written as {} and [] on their member's line, and each nested level
// indents by one more tab. descriptionText writes 4294967295 as a plain number, so the null rule
// the model tests check does not come from the text writer.
TEST(DescriptionText, EmptyContainersStayOnTheirMemberLine) {
    JsonAllocator allocator;
    JsonValue root(rapidjson::kObjectType);
    root.AddMember("O", JsonValue(rapidjson::kObjectType), allocator);
    JsonValue holder(rapidjson::kObjectType);
    holder.AddMember("A", JsonValue(rapidjson::kArrayType), allocator);
    root.AddMember("P", holder, allocator);
    root.AddMember("N", JsonValue(4294967295U), allocator);
    root.AddMember("Z", JsonValue(), allocator);
    root.AddMember("T", JsonValue(true), allocator);
    EXPECT_EQ(descriptionText(root),
              "{\n\t\"O\": {},\n\t\"P\": {\n\t\t\"A\": []\n\t},\n\t\"N\": 4294967295,\n\t\"Z\": null,\n\t\"T\": true\n}");
}

// --- the file cannot be written ---------------------------------------------------

struct WriteFailureCase {
    // prepare builds whatever should stand at the file's path before the write. reason is the text
    // expected after "CanNot Write : ".
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::string reason;
    // Whether what stood at the file's place is still there afterwards: a
    // folder in the way stays, a partly written file is removed.
    bool leftInPlace;
};

class DescriptionWriteFailure : public testing::TestWithParam<WriteFailureCase> {};

// RunAborted must carry exactly one line, naming the file and the reason, and must ask for a
// pause.
TEST_P(DescriptionWriteFailure, AbortsTheRunNamingTheFileAndTheReason) {
    TempFolder folder;
    OutputFolder out(".");
    GetParam().prepare(folder.path() / "Information.json");
    try {
        writePackageDescription(out, StringBuffer::fromBytes("main.obb"), smallPackage());
        FAIL() << "no error raised";
    } catch (const RunAborted& aborted) {
        ASSERT_EQ(aborted.lines().size(), 1U);
        EXPECT_EQ(aborted.lines()[0], "Information.json : CanNot Write : " + GetParam().reason);
        EXPECT_TRUE(aborted.pause());
    }
    // symlink_status looks at the path itself without following links, so a link left at the place
    // counts as present even if it points nowhere.
    EXPECT_EQ(fs::exists(fs::symlink_status(folder.path() / "Information.json")), GetParam().leftInPlace);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, DescriptionWriteFailure,
    testing::Values(
        WriteFailureCase {"EmptyFolderInTheWay", [](const fs::path& file) { fs::create_directory(file); },
                          "Is a directory", true},
        // A folder cannot be replaced by a file.
        WriteFailureCase {"FolderInTheWay", [](const fs::path& file) { fs::create_directories(file / "inner"); },
                          "Is a directory", true}),
    [](const testing::TestParamInfo<WriteFailureCase>& row) { return row.param.name; });

} // namespace
