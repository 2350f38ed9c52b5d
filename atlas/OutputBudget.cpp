/*
 * Sets and checks the byte budget that bounds what a run writes. defaultOutputBudget scales the
 * package size by a fixed factor and never goes below a floor. atlasPixelCharge and
 * thumbnailPixelCharge charge four bytes per pixel at the decode size, and nothing for a size that
 * sizeRefusal turns down, so the charges match what the decoder accepts. parseByteSize reads a
 * size given on the command line, and passOutputBudget always throws RunAborted naming the budget.
 */
#include "atlas/OutputBudget.h"

#include <charconv>
#include <limits>

#include "atlas/decodeAtlasFile.h"
#include "core/FatalError.h"
#include "texture/PixelFormat.h"
#include "texture/decodeSize.h"
#include "gallery/makeThumbnail.h"

void passOutputBudget(const std::string& what, std::uint64_t budget) {
    throw RunAborted({"Output Budget : Exceeded",
                      "\t" + what + " would take the run past its budget of " + std::to_string(budget) +
                          " bytes (Information.json, files extracted plus 4 bytes per decoded pixel); "
                          "--max-output SIZE sets another"},
                     true);
}

std::uint64_t defaultOutputBudget(std::uint64_t packageSize) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t proportional =
        packageSize > most / outputBudgetPerPackageByte ? most : packageSize * outputBudgetPerPackageByte;
    return proportional > outputBudgetFloor ? proportional : outputBudgetFloor;
}

std::uint64_t atlasPixelCharge(ImageSize recordSize, const PixelFormat& format) {
    const std::optional<ImageSize> decoded = decodeSize(recordSize, format.sizeRule);
    if (!decoded || sizeRefusal(*decoded) != SizeRefusal::none) {
        return 0;
    }
    return std::uint64_t{decoded->width} * decoded->height * 4U;
}

std::uint64_t thumbnailPixelCharge(ImageSize recordSize, const PixelFormat& format) {
    // A zero charge is the only sign of a missing or refused decode size, so the dereference below
    // runs only on a size that exists.
    if (atlasPixelCharge(recordSize, format) == 0) {
        return 0;
    }
    const ImageSize thumbnail = thumbnailSize(*decodeSize(recordSize, format.sizeRule));
    return std::uint64_t{thumbnail.width} * thumbnail.height * 4U;
}

std::optional<std::uint64_t> parseByteSize(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, code] = std::from_chars(text.data(), end, value);
    // Fails on text with no leading digit, on a sign or space before the digits, and on a number
    // too large for 64 bits.
    if (code != std::errc() || rest == text.data()) {
        return std::nullopt;
    }
    unsigned shift = 0;
    if (rest != end) {
        // Only one suffix letter may follow the digits: "4K" gives 4 << 10 = 4096, while "4KB" and
        // "4 K" fail.
        if (rest + 1 != end) {
            return std::nullopt;
        }
        switch (*rest) {
        case 'K': case 'k': shift = 10; break;
        case 'M': case 'm': shift = 20; break;
        case 'G': case 'g': shift = 30; break;
        case 'T': case 't': shift = 40; break;
        default: return std::nullopt;
        }
    }
    // Checked before shifting so that no high bits are lost: with 'T', any value above 2^24 - 1
    // fails.
    if (value > (std::numeric_limits<std::uint64_t>::max() >> shift)) {
        return std::nullopt;
    }
    return value << shift;
}
