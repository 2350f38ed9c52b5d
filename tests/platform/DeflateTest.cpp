/*
 * Tests the zlibStream wrapper, whatever back end it uses. A fixed sample buffer is compressed at
 * several levels and must inflate back unchanged. One-shot inflation must report too little room
 * apart from bad or cut data. A StreamInflater read in kept and dropped pieces must track its
 * position and stay failed after its first failed read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Deflate.h"

// The same cases hold for both back ends: libdeflate in the Linux build,
// zlib in the Windows build (run under wine).

namespace {

std::vector<std::uint8_t> sampleData() {
    std::vector<std::uint8_t> data;
    for (std::uint32_t i = 0; i < 100000; ++i) {
        // Because % binds tighter than ^, this is ((i * 7) % 251) ^ (i >> 9): a short repeating
        // pattern that shifts every 512 bytes, so every level must shrink it below its size.
        data.push_back(static_cast<std::uint8_t>((i * 7U) % 251U ^ (i >> 9U)));
    }
    return data;
}

std::vector<std::uint8_t> compressed(const std::vector<std::uint8_t>& data, int level) {
    zlibStream::Compressor compressor(level);
    // Sized to zlibBound, the worst case, so the compressor never runs out of room; the vector is
    // then cut to the size returned, and a zero return leaves it empty, which the callers assert
    // against.
    std::vector<std::uint8_t> out(compressor.zlibBound(data.size()));
    const std::size_t size = compressor.zlibCompress(data.data(), data.size(), out.data(), out.size());
    out.resize(size);
    return out;
}

TEST(Deflate, Crc32OfTheCheckString) {
    const std::string check = "123456789";
    EXPECT_EQ(zlibStream::crc32(0, check.data(), check.size()), 0xCBF43926U);
    // Continued over two pieces, the same value.
    EXPECT_EQ(zlibStream::crc32(zlibStream::crc32(0, check.data(), 4), check.data() + 4, 5), 0xCBF43926U);
}

TEST(Deflate, EveryLevelInflatesBackToTheData) {
    const std::vector<std::uint8_t> data = sampleData();
    // Each level gets its own trace, so a failure names the level that produced it.
    for (const int level : {1, 6, 9, 12}) {
        SCOPED_TRACE(level);
        const std::vector<std::uint8_t> stream = compressed(data, level);
        ASSERT_FALSE(stream.empty());
        EXPECT_LT(stream.size(), data.size());
        std::vector<std::uint8_t> back(data.size());
        std::size_t produced = 0;
        zlibStream::Decompressor decompressor;
        ASSERT_EQ(decompressor.zlibDecompress(stream.data(), stream.size(), back.data(), back.size(), produced),
                  zlibStream::InflateResult::success);
        EXPECT_EQ(produced, data.size());
        EXPECT_EQ(back, data);
    }
}

TEST(Deflate, TooLittleRoomToCompressGivesZero) {
    const std::vector<std::uint8_t> data = sampleData();
    zlibStream::Compressor compressor(6);
    std::vector<std::uint8_t> out(100);
    EXPECT_EQ(compressor.zlibCompress(data.data(), data.size(), out.data(), out.size()), 0U);
}

TEST(Deflate, InflationFailuresAreToldApart) {
    const std::vector<std::uint8_t> data = sampleData();
    const std::vector<std::uint8_t> stream = compressed(data, 6);
    zlibStream::Decompressor decompressor;
    std::vector<std::uint8_t> back(data.size());
    std::size_t produced = 0;

    // Room one byte short of the data must give insufficientSpace, not a truncated success.
    EXPECT_EQ(decompressor.zlibDecompress(stream.data(), stream.size(), back.data(), data.size() - 1, produced),
              zlibStream::InflateResult::insufficientSpace);
    // Half the stream with full room is bad data rather than a lack of space.
    EXPECT_EQ(decompressor.zlibDecompress(stream.data(), stream.size() / 2, back.data(), back.size(), produced),
              zlibStream::InflateResult::badData)
        << "a stream cut in the middle";
    std::vector<std::uint8_t> damaged = stream;
    damaged[0] = 0x79; // not a deflate method in the zlib header
    EXPECT_EQ(decompressor.zlibDecompress(damaged.data(), damaged.size(), back.data(), back.size(), produced),
              zlibStream::InflateResult::badData);
    // A larger room than needed: success, and the true size.
    std::vector<std::uint8_t> roomy(data.size() + 10);
    ASSERT_EQ(decompressor.zlibDecompress(stream.data(), stream.size(), roomy.data(), roomy.size(), produced),
              zlibStream::InflateResult::success);
    EXPECT_EQ(produced, data.size());
}

// A stream read piece by piece: pieces dropped (larger than the inflater's
// own drop buffer among them) and pieces kept must give the data's bytes at
// the right places, and a reading that fails must stay failed.
struct StreamCase {
    const char* name;
    std::size_t cut;      // stream bytes kept (0: all)
    bool damageHeader;
    std::vector<std::pair<std::size_t, bool>> steps; // bytes, kept
    std::size_t goodSteps; // steps that succeed, the rest fail
};

class StreamInflation : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamInflation, GivesTheDataInPiecesAndStopsForGoodAtTheFirstFailure) {
    const StreamCase& c = GetParam();
    const std::vector<std::uint8_t> data = sampleData();
    std::vector<std::uint8_t> stream = compressed(data, 6);
    if (c.cut != 0) {
        stream.resize(c.cut);
    }
    if (c.damageHeader) {
        stream[0] = 0x79;
    }
    zlibStream::StreamInflater inflater(stream.data(), stream.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const auto [size, kept] = c.steps[i];
        // Filled with 0xEE so that a byte the inflater failed to write shows up as a mismatch.
        std::vector<std::uint8_t> piece(size, 0xEE);
        // A null destination asks the inflater to drop that many bytes instead of copying them.
        const bool read = inflater.read(kept ? piece.data() : nullptr, size);
        ASSERT_EQ(read, i < c.goodSteps);
        if (read) {
            at += size;
            // The position counts dropped bytes as well as kept ones.
            EXPECT_EQ(inflater.position(), at);
            if (kept) {
                EXPECT_TRUE(std::equal(piece.begin(), piece.end(), data.begin() + static_cast<std::ptrdiff_t>(at - size)));
            }
        }
    }
}

// First case: 100+70000+1+0+29000+899 is exactly the 100000 sample bytes, so all six succeed.
// Second: 99999+1 reaches the end, and the next byte fails. Third: the stream is cut to 5000
// bytes, so dropping 99990 fails and the single byte after it fails too. Fourth: a bad header
// fails even a zero-byte read.
INSTANTIATE_TEST_SUITE_P(
    Deflate, StreamInflation,
    testing::Values(
        StreamCase {"kept and dropped pieces to the end", 0, false,
                    {{100, true}, {70000, false}, {1, true}, {0, true}, {29000, true}, {899, false}}, 6},
        StreamCase {"past the end", 0, false, {{99999, false}, {1, true}, {1, true}, {1, false}}, 2},
        StreamCase {"a stream cut short", 5000, false, {{10, true}, {99990, false}, {1, true}}, 1},
        StreamCase {"a damaged header", 0, true, {{1, true}, {0, true}}, 0}),
    [](const testing::TestParamInfo<StreamCase>& testCase) {
        std::string name = testCase.param.name;
        // Test names may hold only letters, digits and underscores, so the spaces are replaced.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
