/*
 * Tests extracting one packet's files into a Temp folder under the current directory. Each test
 * builds a package in memory from a packagewriter plan, parses it with readPackage, then drives
 * extractPacket, openPacketBlocks or writePacketFiles directly. The checks cover byte-for-byte
 * output under all four compression settings, stored blocks being used in place, damaged packets
 * failing with a PackageFormatError that names the subgroup before any file is written, and failed
 * writes ending the run with a RunAborted line naming the file. The tests that write also check
 * that the current directory is still the TempFolder afterwards.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/FatalError.h"
#include "package/openPacketBlocks.h"
#include "package/readPackage.h"
#include "package/writePacketFiles.h"
#include "support/RunBinary.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"
#include "tests/package/PackageFixtures.h"

namespace {

namespace fs = std::filesystem;
namespace pw = packagewriter;
using fixtures::bytesOf;
using fixtures::extractPacket;

// Records a non-fatal failure when the path is not a regular file, but still returns what
// readFileText gives, so a missing file shows up both here and as a text mismatch.
std::string fileText(const fs::path& path) {
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    return readFileText(path);
}

// A relative destination: with OutputFolder(".") inside a TempFolder, the files land in
// <folder>/Temp.
const PathList temp = PathList::fromText("Temp");

// One packet with resource and atlas files, nested folders, an empty file
// and files that end exactly at their block's end.
pw::SubGroup mixedPacket(std::uint32_t flags) {
    // damagedCases indexes this list, so keep its order: 1 is a.ptx, 2 is empty.txt, 3 is last.bin
    // and 4 is b.ptx. The resource data is "layout" + "" + "last!" = 11 bytes and the atlas data
    // is "AAAA" + "BBBBBB" = 10 bytes, so last.bin and b.ptx end exactly at their block's end. The
    // backslashes in last.bin's path must come out as folders (Temp/data/deep/er/last.bin).
    return {.name = "Mixed",
            .files = {{.path = "data/ui/layout.bin", .data = bytesOf("layout")},
                      {.path = "images/ui/a.ptx", .type = pw::atlasFile, .data = bytesOf("AAAA")},
                      {.path = "empty.txt", .data = {}},
                      {.path = "data\\deep\\er/last.bin", .data = bytesOf("last!")},
                      {.path = "images/b.ptx", .type = pw::atlasFile, .data = bytesOf("BBBBBB")}},
            .compressionFlags = flags};
}

// Keeps the package bytes together with the records parsed from them, because extraction and
// openPacketBlocks read the same bytes at the offsets those records give.
struct Extracted {
    std::vector<std::uint8_t> bytes;
    PackageRecords records;
};

// readPackage accepts every plan built here, damaged ones included, so damage is only found later
// by extractPacket.
Extracted readOne(const pw::SubGroup& sub) {
    pw::Package plan;
    plan.subGroups = {sub};
    Extracted e{pw::writePackage(plan).bytes, {}};
    readPackage(e.bytes, e.records);
    return e;
}

// The parameter is compressionFlags: bit 0 compresses the atlas block and bit 1 the resource
// block, as StoredBlocksAreUsedInPlace checks.
class ExtractPacketFlags : public testing::TestWithParam<std::uint32_t> {};

TEST_P(ExtractPacketFlags, WritesEveryFileByteForByte) {
    const std::uint32_t flags = GetParam();
    TempFolder folder;
    OutputFolder out(".");
    const Extracted e = readOne(mixedPacket(flags));
    extractPacket(out, temp, e.bytes, e.records, 0);

    EXPECT_EQ(fs::current_path(), folder.path());
    EXPECT_EQ(fileText("Temp/data/ui/layout.bin"), "layout");
    EXPECT_EQ(fileText("Temp/images/ui/a.ptx"), "AAAA");
    EXPECT_TRUE(fs::is_regular_file("Temp/empty.txt"));
    EXPECT_EQ(fs::file_size("Temp/empty.txt"), 0U);
    EXPECT_EQ(fileText("Temp/data/deep/er/last.bin"), "last!");
    EXPECT_EQ(fileText("Temp/images/b.ptx"), "BBBBBB");
}

TEST_P(ExtractPacketFlags, StoredBlocksAreUsedInPlace) {
    const std::uint32_t flags = GetParam();
    const Extracted e = readOne(mixedPacket(flags));
    const PacketBlocks blocks = openPacketBlocks(e.bytes, e.records.subGroups[0].packetOffset,
                                                 e.records.packetHeaders[0], "packet");
    // A stored block must be a span into the package bytes, while an inflated block lives in its
    // own buffer. For example, flags 2 gives a resource block outside the package and an atlas
    // block inside it.
    const auto insidePackage = [&](ByteSpan block) {
        return block.data() >= e.bytes.data() && block.data() + block.size() <= e.bytes.data() + e.bytes.size();
    };
    EXPECT_EQ(insidePackage(blocks.resourceData()), (flags & 2U) == 0);
    EXPECT_EQ(insidePackage(blocks.atlasData()), (flags & 1U) == 0);
    EXPECT_EQ(std::string(blocks.resourceData().begin(), blocks.resourceData().end()), "layoutlast!");
    EXPECT_EQ(std::string(blocks.atlasData().begin(), blocks.atlasData().end()), "AAAABBBBBB");
}

// An empty block reads nothing, so its offset is not checked: stored or
// compressed, it may point anywhere, even past the package's end.
TEST_P(ExtractPacketFlags, EmptyBlockMayPointPastThePackage) {
    // With only a resource file, the atlas block is empty and its offset is moved to 0xFFFFFF00,
    // far past a package of a few hundred bytes; the other round does the reverse.
    for (const bool atlasBlockEmpty : {true, false}) {
        SCOPED_TRACE(atlasBlockEmpty ? "empty atlas data" : "empty resource data");
        TempFolder folder;
        OutputFolder out(".");
        pw::SubGroup sub{.name = "one kind",
                         .files = {{.path = "only.bin",
                                    .type = atlasBlockEmpty ? pw::resourceFile : pw::atlasFile,
                                    .data = bytesOf("only")}},
                         .compressionFlags = GetParam()};
        (atlasBlockEmpty ? sub.overrides.atlasDataOffset : sub.overrides.resourceDataOffset) = 0xFFFFFF00U;
        const Extracted e = readOne(sub);
        EXPECT_NO_THROW(extractPacket(out, temp, e.bytes, e.records, 0));
        EXPECT_EQ(fileText("Temp/only.bin"), "only");
    }
}

INSTANTIATE_TEST_SUITE_P(CompressionFlags, ExtractPacketFlags, testing::Values(0U, 1U, 2U, 3U));

// what names the case in failure output, change damages a mixedPacket(0) plan before it is
// written, and reasonPart must appear in the error text.
struct DamagedCase {
    const char* what;
    std::function<void(pw::SubGroup&)> change;
    const char* reasonPart;
};

// Worked numbers: last.bin starts at 6 in the 11-byte resource data, so a size of 6 reaches byte
// 12, one past the end. Offset 4294967295 plus 4 wraps in 32 bits and must still be caught.
const DamagedCase damagedCases[] = {
    {"file one byte past its block", [](pw::SubGroup& s) { s.files[3].size = 6; },
     "file 3 (data\\deep\\er/last.bin): 6 bytes at offset 6 lie outside the 11-byte resource data"},
    {"file offset near 4 GiB", [](pw::SubGroup& s) { s.files[1].offset = 0xFFFFFFFF; },
     "file 1 (images/ui/a.ptx): 4 bytes at offset 4294967295 lie outside the 10-byte atlas data"},
    {"unknown file type", [](pw::SubGroup& s) { s.files[2].type = 2; }, "file 2 (empty.txt): type 2 is neither"},
    {"path with ..", [](pw::SubGroup& s) { s.files[4].path = "images/../../escape.ptx"; },
     "the path climbs out of the output folder"},
    {"path with .. after a backslash", [](pw::SubGroup& s) { s.files[4].path = "..\\escape.ptx"; },
     "the path climbs out of the output folder"},
    {"path from the root", [](pw::SubGroup& s) { s.files[4].path = "/tmp/escape.ptx"; },
     "the path starts at the root folder"},
    {"path from the root with a backslash", [](pw::SubGroup& s) { s.files[4].path = "\\escape.ptx"; },
     "the path starts at the root folder"},
    {"path ending in a separator", [](pw::SubGroup& s) { s.files[4].path = "images/"; }, "the path names no file"},
    {"empty path", [](pw::SubGroup& s) { s.files[4].path = ""; }, "the path names no file"},
    // Found by the list check, before any file of the packet is written.
    {"path ending in .", [](pw::SubGroup& s) { s.files[4].path = "sub/."; }, "the path has a component \".\""},
    {"path with . inside", [](pw::SubGroup& s) { s.files[4].path = "sub/./a.ptx"; }, "the path has a component \".\""},
    {"path ending in ..", [](pw::SubGroup& s) { s.files[4].path = "sub/.."; },
     "the path climbs out of the output folder"},
    {"path with an empty component", [](pw::SubGroup& s) { s.files[4].path = "sub//a.ptx"; },
     "the path has an empty component"},
    {"stored atlas block past the package end", [](pw::SubGroup& s) { s.overrides.atlasDataSize = 1U << 30U; },
     "atlas data at offset"},
    {"compressed resource block past the package end",
     [](pw::SubGroup& s) {
         // The resource block has to be compressed for the compressed-size override to take
         // effect.
         s.compressionFlags = 2;
         s.overrides.resourceDataCompressedSize = 0xFFFFFFFF;
     },
     "resource data (compressed) at offset"},
    {"compressed block offset wrapping in 32 bits",
     [](pw::SubGroup& s) {
         // Compresses the atlas block, so that its offset plus its size wraps past 2^32.
         s.compressionFlags = 1;
         s.overrides.atlasDataOffset = 0xFFFFFFF0;
     },
     "atlas data (compressed) at offset"},
    {"declared size beyond what zlib can inflate to",
     [](pw::SubGroup& s) {
         // 4294967280 bytes is far beyond what the 11-byte resource stream could inflate to at
         // zlib's ratio of about 1032:1 (roughly 11 KiB). It is therefore reported as damage,
         // unlike the death test below.
         s.compressionFlags = 2;
         s.overrides.resourceDataSize = 0xFFFFFFF0;
     },
     "4294967280 bytes cannot inflate from"},
    {"damaged zlib stream",
     [](pw::SubGroup& s) {
         // A block that is no valid zlib stream, given the same 11-byte length as the real one.
         s.compressionFlags = 2;
         s.overrides.resourceBlock = std::vector<std::uint8_t>(11, 0x33);
     },
     "resource data: zlib cannot inflate it (data error)"},
    {"stream shorter than declared",
     [](pw::SubGroup& s) {
         // The atlas data really inflates to 10 bytes.
         s.compressionFlags = 1;
         s.overrides.atlasDataSize = 11;
     },
     "atlas data: inflates to 10 bytes, not the declared 11"},
    {"stream longer than declared",
     [](pw::SubGroup& s) {
         s.compressionFlags = 1;
         // b.ptx shrinks to 5 bytes so the file list still fits the declared 9 bytes; the stream
         // then yields a tenth byte that has no room.
         s.overrides.atlasDataSize = 9;
         s.files[4].size = 5;
     },
     "atlas data: zlib cannot inflate it (buffer error)"},
};

class ExtractDamagedPacket : public testing::TestWithParam<DamagedCase> {};

TEST_P(ExtractDamagedPacket, IsAFormatErrorAndWritesNothing) {
    const DamagedCase& c = GetParam();
    TempFolder folder;
    OutputFolder out(".");
    pw::SubGroup sub = mixedPacket(0);
    c.change(sub);
    const Extracted e = readOne(sub);
    try {
        extractPacket(out, temp, e.bytes, e.records, 0);
        ADD_FAILURE() << c.what << ": no error";
    } catch (const PackageFormatError& error) {
        const std::string reason = error.what();
        EXPECT_EQ(reason.rfind("subgroup 0 (Mixed): ", 0), 0U) << reason;
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.what << ": " << reason;
    }
    // No Temp folder means every check ran before anything was created.
    EXPECT_FALSE(fs::exists("Temp")) << c.what;
    // The climbing paths would resolve into the TempFolder's parent.
    EXPECT_FALSE(fs::exists(folder.path().parent_path() / "escape.ptx"));
    EXPECT_EQ(fs::current_path(), folder.path());
}

INSTANTIATE_TEST_SUITE_P(Packets, ExtractDamagedPacket, testing::ValuesIn(damagedCases));

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A block that the stored bytes could inflate to but the machine cannot
// hold is a lack of memory, not damage: NotEnoughMemory (a std::bad_alloc)
// says what the memory was for. The child process gets 1 GiB of address
// space, so the 4 GiB block cannot be had. (The sanitizers reserve more
// address space than that, so they skip this.)
// Opens the packet's blocks with 1 GiB of address space and leaves with
// exit status 3 and the reason when that is NotEnoughMemory.
[[noreturn]] void openWithOneGibibyte(const Extracted& e) {
    // Soft and hard limits of 1 GiB; EXPECT_EXIT runs this in a child process, so the test process
    // keeps its own limit.
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
    try {
        (void)openPacketBlocks(e.bytes, e.records.subGroups[0].packetOffset, e.records.packetHeaders[0], "subgroup 0");
    } catch (const std::bad_alloc& error) {
        std::fprintf(stderr, "%s", error.what());
        // The exit codes tell the outcomes apart: 3 for NotEnoughMemory, 4 for any other
        // bad_alloc, 5 for another exception and 6 for no exception. _Exit skips destructors and
        // atexit handlers in the child.
        std::_Exit(dynamic_cast<const NotEnoughMemory*>(&error) != nullptr ? 3 : 4);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s", error.what());
        std::_Exit(5);
    }
    std::_Exit(6);
}

TEST(ExtractPacketDeathTest, BlockBeyondTheMemoryIsNotEnoughMemory) {
    pw::SubGroup sub = mixedPacket(2);
    sub.overrides.resourceDataSize = 0xFFFFFFF0;
    // 4,200,000 stored bytes times about 1032 exceeds 4294967280, so the declared size is
    // reachable and only the address-space limit stops it.
    sub.overrides.resourceBlock = std::vector<std::uint8_t>(4'200'000, 0x33);
    const Extracted e = readOne(sub);
    // The regex is anchored at the start of the child's stderr.
    EXPECT_EXIT(openWithOneGibibyte(e), testing::ExitedWithCode(3),
                "^subgroup 0: resource data: not enough memory for 4294967280 bytes");
}
#endif

TEST(ExtractPacket, EmptyFileListStillCreatesTheFolderAndKeepsTheDirectory) {
    TempFolder folder;
    OutputFolder out(".");
    // An empty subgroup must still create the nested out/Temp folder, parents included.
    const Extracted e = readOne({.name = "none"});
    extractPacket(out, PathList::fromText("out/Temp"), e.bytes, e.records, 0);
    EXPECT_TRUE(fs::is_directory("out/Temp"));
    EXPECT_TRUE(fs::is_empty("out/Temp"));
    EXPECT_EQ(fs::current_path(), folder.path());
}

TEST(ExtractPacket, EmptyCompressedBlockNeedsNoStream) {
    TempFolder folder;
    OutputFolder out(".");
    pw::SubGroup sub{.name = "atlas only",
                     .files = {{.path = "a.ptx", .type = pw::atlasFile, .data = bytesOf("A")}},
                     .compressionFlags = 3};
    // Both blocks are compressed (flags 3), but the empty resource data stores no stream at all.
    sub.overrides.resourceBlock = std::vector<std::uint8_t>{}; // nothing stored for the empty resource data
    const Extracted e = readOne(sub);
    extractPacket(out, temp, e.bytes, e.records, 0);
    EXPECT_EQ(fileText("Temp/a.ptx"), "A");
}

TEST(ExtractPacket, ExtractingAgainReplacesTheFiles) {
    TempFolder folder;
    OutputFolder out(".");
    fs::create_directories("Temp/images");
    // Extraction must leave exactly "BBBBBB", not keep the tail of this longer file, and a second
    // extraction over the first must also succeed.
    std::ofstream("Temp/images/b.ptx") << "an older and much longer file";
    const Extracted e = readOne(mixedPacket(3));
    extractPacket(out, temp, e.bytes, e.records, 0);
    extractPacket(out, temp, e.bytes, e.records, 0);
    EXPECT_EQ(fileText("Temp/images/b.ptx"), "BBBBBB");
}

TEST(ExtractPacket, FileThatCannotBeCreatedEndsTheRunNamingIt) {
    TempFolder folder;
    OutputFolder out(".");
    fs::create_directories("Temp");
    // A regular file at Temp/images makes creating Temp/images/ui/a.ptx fail with "Not a
    // directory"; layout.bin comes earlier in the list, so it is already written.
    std::ofstream("Temp/images") << "a file where a folder is needed";
    const Extracted e = readOne(mixedPacket(0));
    try {
        extractPacket(out, temp, e.bytes, e.records, 0);
        FAIL() << "no error";
    } catch (const RunAborted& aborted) {
        ASSERT_EQ(aborted.lines().size(), 1U);
        EXPECT_EQ(aborted.lines()[0], "Cannot Write File : Temp/images/ui/a.ptx : Not a directory");
        EXPECT_TRUE(aborted.pause());
    }
    EXPECT_EQ(fs::current_path(), folder.path());
    EXPECT_EQ(fileText("Temp/data/ui/layout.bin"), "layout"); // written before the failure, kept
}

// A folder this user cannot write into: one without write permission, or,
// for root, whom permissions do not stop, a read-only tmpfs.
TEST(ExtractPacket, ReadOnlyOutputFolderEndsTheRun) {
    TempFolder folder;
    OutputFolder out(".");
    std::unique_ptr<SmallDisk> disk;
    // Root passes permission bits, so for root a read-only tmpfs is mounted over Temp instead.
    if (::geteuid() == 0) {
        disk = std::make_unique<SmallDisk>(folder.path() / "Temp", 64 * 1024, true);
        ASSERT_TRUE(disk->mounted()) << "cannot mount a read-only tmpfs: " << disk->error();
    } else {
        fs::create_directories("Temp");
        fs::permissions("Temp", fs::perms::owner_read | fs::perms::owner_exec);
    }
    // Confirms that the setup really denies writing before relying on it.
    ASSERT_NE(::access("Temp", W_OK), 0) << "the folder is writable";
    const Extracted e = readOne(mixedPacket(0));
    try {
        extractPacket(out, temp, e.bytes, e.records, 0);
        ADD_FAILURE() << "no error";
    } catch (const RunAborted& aborted) {
        // layout.bin is the first file in the list, so the first failed write names it.
        EXPECT_NE(aborted.lines().at(0).find("Temp/data/ui/layout.bin"), std::string::npos) << aborted.lines()[0];
    }
    if (!disk) {
        // Gives the write permission back so the TempFolder can delete the folder.
        fs::permissions("Temp", fs::perms::owner_all);
    }
    EXPECT_EQ(fs::current_path(), folder.path());
}

TEST(WritePacketFiles, LinkAtAFilesPlaceEndsTheRunAndIsLeftAlone) {
    TempFolder folder;
    OutputFolder out(".");
    fs::create_directories("Temp");
    // Written through, this link would fill a device; it is neither written
    // through nor replaced.
    fs::create_symlink("/dev/full", "Temp/y");
    PacketFileList files;
    // x takes bytes 0 to 2 and y takes bytes 2 to 4 of the 4-byte resource data.
    files.append(PacketFileEntry{.name = StringBuffer::fromBytes("x"), .type = 0, .offset = 0, .size = 2});
    files.append(PacketFileEntry{.name = StringBuffer::fromBytes("y"), .type = 0, .offset = 2, .size = 2});
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    try {
        // The atlas data is an empty span.
        writePacketFiles(out, temp, ByteSpan(bytes, 4), {}, files);
        ADD_FAILURE() << "no error";
    } catch (const RunAborted& aborted) {
        ASSERT_EQ(aborted.lines().size(), 1U);
        EXPECT_EQ(aborted.lines()[0], "Cannot Write File : Temp/y : a symbolic link stands where a file is needed");
    }
    // x is written before y fails, and it is kept.
    EXPECT_EQ(fileText("Temp/x"), "\x01\x02");
    EXPECT_TRUE(fs::is_symlink("Temp/y"));
    EXPECT_TRUE(fs::exists("/dev/full"));
    EXPECT_EQ(fs::current_path(), folder.path());
}

TEST(WritePacketFiles, ChecksTheBlocksItIsGiven) {
    TempFolder folder;
    OutputFolder out(".");
    PacketFileList files;
    files.append(PacketFileEntry{.name = StringBuffer::fromBytes("x"), .type = 0, .offset = 2, .size = 2});
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    // x needs bytes 2 to 4, but the span holds only 3 bytes, so the call must fail before creating
    // Temp. The same list with all 4 bytes then writes bytes 3 and 4.
    EXPECT_THROW(writePacketFiles(out, temp, ByteSpan(bytes, 3), {}, files), PackageFormatError);
    EXPECT_FALSE(fs::exists("Temp"));
    writePacketFiles(out, temp, ByteSpan(bytes, 4), {}, files);
    EXPECT_EQ(fileText("Temp/x"), "\x03\x04");
}

} // namespace
