/*
 * Tests decodeAtlasFile and reportDecodeOutcome. decodeAtlasFile reads a raw atlas file, decodes
 * it in a named pixel format at a record size and writes the result as a PNG. reportDecodeOutcome
 * prints the console lines that close an atlas. Each decode test creates a TempFolder, writes its
 * input with writeFile and decodes through decodeFile or a direct call. It then reads the PNG back
 * with PngFile to check its size and pixels, or checks that no PNG exists. Other checks cover
 * refused sizes, the output-budget charge from atlasPixelCharge, the input byte limit and write
 * failures forced by FileSizeLimit.
 */
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "atlas/OutputBudget.h"
#include "atlas/decodeAtlasFile.h"
#include "atlas/reportDecodeOutcome.h"
#include "support/PngFile.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Writes the bytes unchanged in binary mode. An empty vector gives an empty file, which
// OutputThatCannotBeCreatedFails uses as a blocker.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

PixelFormat format(const char* name) { return pixelFormatNamed(name); }

// Larger than any input these tests write.
constexpr std::uint64_t inputLimit = std::uint64_t{1} << 30U;

// Decodes with the current folder as the output folder.
DecodeOutcome decodeFile(const std::string& input, const std::string& output, ImageSize size, const char* name) {
    OutputFolder folder(".");
    return decodeAtlasFile(folder, PathList::fromText(input), PathList::fromText(output), size, format(name),
                           inputLimit);
}

// A fixed seed gives the same bytes on every run. Random bytes compress poorly, so the PNG stays
// near its raw size and passes the 200-byte limit in FailedWriteRemovesPartialFile.
Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

TEST(DecodeAtlasFile, WritesPngInNewFolders) {
    TempFolder folder;
    // 18 bytes are exactly 3 x 2 pixels of 3 bytes each. The output path also makes
    // decodeAtlasFile create the folders OutPut and ui.
    writeFile("atlas", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    const DecodeOutcome outcome = decodeFile("atlas", "OutPut/ui/atlas.png", {3, 2}, "BGR24");
    ASSERT_TRUE(outcome.succeeded) << outcome.failureReason;
    EXPECT_EQ(outcome.missingBytes, 0U);
    EXPECT_EQ(outcome.width, 3U);
    EXPECT_EQ(outcome.height, 2U);
    const PngFile png = PngFile::read("OutPut/ui/atlas.png");
    ASSERT_TRUE(png.valid);
    // Each pixel's three bytes are reversed into RGB and given alpha 255: bytes 1, 2, 3 become 3,
    // 2, 1, 255.
    EXPECT_EQ(png.rgba, (Bytes{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255, 15, 14, 13, 255, 18, 17,
                               16, 255}));
}

// An "RGB_ETC1" record of 300 x 200 is written at 512 x 256, the blocks past
// 300 x 200 decoded like the others.
TEST(DecodeAtlasFile, EtcIsWrittenAtPaddedSize) {
    TempFolder folder;
    // Each 4 x 4 block takes 8 bytes, so 128 x 64 blocks give 65536 bytes. The sides are padded to
    // powers of two: 300 becomes 512 and 200 becomes 256. Only the last block is all 0xFF.
    Bytes blocks(512 / 4 * 256 / 4 * 8, 0);
    const std::size_t lastBlock = blocks.size() - 8;
    std::fill(blocks.begin() + static_cast<std::ptrdiff_t>(lastBlock), blocks.end(), 0xFF);
    writeFile("etc", blocks);
    const DecodeOutcome outcome = decodeFile("etc", "etc.png", {300, 200}, "RGB_ETC1");
    ASSERT_TRUE(outcome.succeeded) << outcome.failureReason;
    EXPECT_EQ(outcome.width, 512U);
    EXPECT_EQ(outcome.height, 256U);
    const PngFile png = PngFile::read("etc.png");
    ASSERT_TRUE(png.valid);
    ASSERT_EQ(png.width, 512U);
    ASSERT_EQ(png.height, 256U);
    // The expected values are the decoder's output for an all-zero block and for the all-0xFF
    // block at the bottom right.
    EXPECT_EQ(png.rgba[0], 2);
    EXPECT_EQ(png.rgba[(std::size_t{255} * 512 + 511) * 4], 64); // bottom row of the all-0xFF block
}

// The file's contents are ignored: an unknown format yields an all-zero RGBA image at the record's
// own 7 x 5.
TEST(DecodeAtlasFile, UnknownFormatGivesZeroImageOfRecordSize) {
    TempFolder folder;
    writeFile("atlas", Bytes(100, 0x5A));
    const DecodeOutcome outcome = decodeFile("atlas", "atlas.png", {7, 5}, "UnKnown");
    ASSERT_TRUE(outcome.succeeded) << outcome.failureReason;
    const PngFile png = PngFile::read("atlas.png");
    ASSERT_TRUE(png.valid);
    EXPECT_EQ(png.width, 7U);
    EXPECT_EQ(png.height, 5U);
    EXPECT_EQ(png.rgba, Bytes(7 * 5 * 4, 0));
}

TEST(DecodeAtlasFile, ShortFileSucceedsAndCountsMissingBytes) {
    TempFolder folder;
    writeFile("atlas", Bytes(10, 0x33));
    // RGBA32 at 4 x 4 needs 64 bytes. The file holds 10, so 54 are counted missing and still
    // decoding succeeds.
    const DecodeOutcome outcome = decodeFile("atlas", "atlas.png", {4, 4}, "RGBA32");
    ASSERT_TRUE(outcome.succeeded) << outcome.failureReason;
    EXPECT_EQ(outcome.missingBytes, 54U);
    const PngFile png = PngFile::read("atlas.png");
    ASSERT_TRUE(png.valid);
    // Byte 9 is the file's last byte, and everything from byte 10 on is zero fill.
    EXPECT_EQ(png.rgba[9], 0x33);
    EXPECT_EQ(png.rgba[10], 0);
}

// Sizes that are not decoded fail before anything is read or written, and
// the output budget charges nothing for them.
TEST(DecodeAtlasFile, RefusesSizesItCannotDecode) {
    struct Case {
        ImageSize size;
        const char* format;
        const char* reasonPart;
    };
    // 16385 x 16384 is 268451840 and 262145 x 1024 is 268436480, both past 268435456. RGB_ETC1
    // pads 600000 to 1048576, past the side limit. (1 << 31) + 1 gives the separate "too large"
    // reason. Both sides of 4000000000 x 4000000000 fail on the side limit.
    const Case cases[] = {
        {{0, 5}, "RGBA32", "zero side"},
        {{6, 0}, "UnKnown", "zero side"},
        {{1000001, 1}, "RGBA32", "1000000 pixels on a side"},
        {{1, 1000001}, "BGR24", "1000000 pixels on a side"},
        {{600000, 4}, "RGB_ETC1", "1000000 pixels on a side"}, // padded to 1048576
        {{16385, 16384}, "RGBA32", "268435456 pixels"},
        {{262145, 1024}, "BGRA32", "268435456 pixels"},
        {{(1U << 31) + 1U, 4}, "RGB_ETC1", "too large"},
        {{4000000000U, 4000000000U}, "RGBA32", "1000000 pixels on a side"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeFile("atlas", Bytes(64, 1));
        const DecodeOutcome outcome = decodeFile("atlas", "out.png", c.size, c.format);
        EXPECT_FALSE(outcome.succeeded) << c.size.width << " x " << c.size.height;
        EXPECT_NE(outcome.failureReason.find(c.reasonPart), std::string::npos) << outcome.failureReason;
        EXPECT_FALSE(fs::exists("out.png"));
        // A refused size charges 0, so a failed atlas takes nothing from the output budget.
        EXPECT_EQ(atlasPixelCharge(c.size, format(c.format)), 0U) << c.size.width << " x " << c.size.height;
    }
}

// A long, thin atlas is small however long its side: it is decoded whole,
// and charged against the output budget at its decode size.
TEST(DecodeAtlasFile, DecodesLongThinAtlases) {
    struct Case {
        ImageSize size;
        const char* format;
        ImageSize decoded;
    };
    // Only the pixel total limits a long side. RGB_ETC1 pads 16385 to 32768 but leaves height 4 as
    // is, so its charge is 32768 x 4 x 4 = 524288.
    const Case cases[] = {
        {{20000, 2}, "RGBA32", {20000, 2}},
        {{3, 70000}, "RGB24", {3, 70000}},
        {{16385, 4}, "RGB_ETC1", {32768, 4}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // 64 bytes cover only the start of each atlas; the rest is read as zero.
        writeFile("atlas", Bytes(64, 0x5A));
        const DecodeOutcome outcome = decodeFile("atlas", "out.png", c.size, c.format);
        ASSERT_TRUE(outcome.succeeded) << c.size.width << " x " << c.size.height << ": " << outcome.failureReason;
        const PngFile png = PngFile::read("out.png");
        ASSERT_TRUE(png.valid);
        EXPECT_EQ(png.width, c.decoded.width);
        EXPECT_EQ(png.height, c.decoded.height);
        EXPECT_EQ(atlasPixelCharge(c.size, format(c.format)), std::uint64_t{c.decoded.width} * c.decoded.height * 4U);
        // RGB_ETC1 pixels come from decoded blocks, so its first byte is not the file's first
        // byte.
        if (std::string(c.format) != "RGB_ETC1") {
            EXPECT_EQ(png.rgba[0], 0x5A) << "the file's first byte is its first pixel's red";
        }
    }
}

// The 64-byte limit equals the 64 bytes a 4 x 4 RGBA32 record needs. A 65-byte file is refused
// before any decoding, and no PNG is created.
TEST(DecodeAtlasFile, InputLargerThanItsLimitIsNotRead) {
    TempFolder folder;
    writeFile("atlas", Bytes(65, 1));
    OutputFolder output(".");
    const DecodeOutcome outcome =
        decodeAtlasFile(output, PathList::fromText("atlas"), PathList::fromText("out.png"), {4, 4}, format("RGBA32"), 64);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.failureReason, "cannot read atlas : holds 65 bytes, more than the 64 expected at most");
    EXPECT_FALSE(fs::exists("out.png"));
}

TEST(DecodeAtlasFile, MissingInputFails) {
    TempFolder folder;
    // The message starts with "cannot read" whatever the system error is.
    const DecodeOutcome outcome = decodeFile("Temp/absent", "out.png", {4, 4}, "RGBA32");
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_NE(outcome.failureReason.find("cannot read"), std::string::npos) << outcome.failureReason;
    EXPECT_FALSE(fs::exists("out.png"));
}

TEST(DecodeAtlasFile, OutputThatCannotBeCreatedFails) {
    TempFolder folder;
    writeFile("atlas", Bytes(64, 1));
    // An empty file named blocker stands where a folder of the output path must go.
    writeFile("blocker", {});
    // A parent folder of the output path is a regular file.
    const DecodeOutcome outcome = decodeFile("atlas", "blocker/out.png", {4, 4}, "RGBA32");
    EXPECT_FALSE(outcome.succeeded);
    // The text after the colon is the system error for a path through a regular file.
    EXPECT_EQ(outcome.failureReason, "cannot write blocker/out.png : Not a directory");
}

// Limits the size of files this process may write, so that writing the PNG
// fails part way; restores the limit on destruction.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first, so a write past RLIMIT_FSIZE fails with an error instead of ending
    // the test process. Only the soft limit rlim_cur changes, and the hard limit stays as saved,
    // which lets the destructor raise it back.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Copying is deleted so the saved limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // The limit is restored before the handler, so no write can raise SIGXFSZ while its default
    // action is back.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

// A PNG larger than the file-size limit: a large one fails while libpng
// writes, a small one at its last write. Either way the partial file is
// removed.
TEST(DecodeAtlasFile, FailedWriteRemovesPartialFile) {
    struct Case {
        const char* name;
        std::uint32_t side;
    };
    // A 256 x 256 atlas holds 262144 random bytes and passes 200 bytes while libpng writes. A 16 x
    // 16 atlas holds 1024 bytes and fails only when the file is closed.
    for (const Case c : {Case{"write", 256}, Case{"close", 16}}) {
        TempFolder folder;
        writeFile("atlas", randomBytes(std::size_t{c.side} * c.side * 4U, 99U));
        DecodeOutcome outcome;
        {
            FileSizeLimit limit(200);
            outcome = decodeFile("atlas", "out/atlas.png", {c.side, c.side}, "RGBA32");
        }
        EXPECT_FALSE(outcome.succeeded) << c.name;
        EXPECT_NE(outcome.failureReason.find("cannot write"), std::string::npos) << outcome.failureReason;
        EXPECT_FALSE(fs::exists("out/atlas.png")) << c.name;
        // The folder out was created and must remain, but empty: no temporary file is left beside
        // the missing PNG.
        EXPECT_TRUE(fs::is_empty("out")) << c.name << ": the temporary file must go too";
    }
}

// ---- The console lines that close an atlas. ----
TEST(ReportDecodeOutcome, PrintsWarningThenResult) {
    struct Case {
        bool succeeded;
        const char* reason;
        std::uint64_t missing;
        const char* expected;
    };
    // The warning line, with three tabs, comes before the result line, with two tabs, and only
    // when missingBytes is nonzero, for failures too. 5000000000 checks that counts above 32 bits
    // print in full.
    const Case cases[] = {
        {true, "", 0, "\t\tDeCode Finish\n"},
        {true, "", 1234, "\t\t\tWarning : 1234 bytes of atlas data missing, read as zero\n\t\tDeCode Finish\n"},
        {false, "cannot read Temp/a : No such file or directory", 0,
         "\t\tDeCode Failed : cannot read Temp/a : No such file or directory\n"},
        {false, "x", 5000000000ULL, "\t\t\tWarning : 5000000000 bytes of atlas data missing, read as zero\n\t\tDeCode Failed : x\n"},
    };
    for (const Case& c : cases) {
        ConsoleCapture capture("");
        DecodeOutcome outcome;
        outcome.succeeded = c.succeeded;
        outcome.failureReason = c.reason;
        outcome.missingBytes = c.missing;
        reportDecodeOutcome(capture.console(), outcome);
        EXPECT_EQ(capture.output(), c.expected);
    }
}

} // namespace
