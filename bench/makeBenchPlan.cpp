/*
 * Builds the packagewriter plans for the bench packages and the JSON index that names their
 * texture formats. makeBenchPlan draws every size, choice and byte from one state started at the
 * shape's seed, so one shape always yields the same package; the other make...Plan functions each
 * build one narrow shape (many names, tiles, one wide packet, filler, many packets, deep folders,
 * long separators). Each plan pushes an atlas file and its texture record in the same step, so the
 * file's atlasIndex, counted from its packet's firstTextureIndex, lands on that record.
 * benchFormatIndex lists the codes the plans write, plus the undecodable one.
 */
#include "bench/makeBenchPlan.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "bench/paintPicture.h"
#include "core/Bytes.h"
#include "texture/encodeEtc1Image.h"
#include "texture/encodePvrtc4Image.h"

namespace pw = packagewriter;

namespace {

// A format as the index file names it, with the numeric code that the plans' texture records
// carry.
struct BenchFormat {
    std::string_view name;
    std::uint32_t code;
};

// The nine decodable formats with the codes the index file gives them.
constexpr std::array<BenchFormat, 9> benchFormats = {{
    {"RGBA32", 0},
    {"BGRA32", 1},
    {"RGB24", 2},
    {"BGR24", 3},
    {"RGB24_ALPHA", 4},
    {"BGR24_ALPHA", 5},
    {"RGB_ETC1", 147},
    {"RGB_ETC1_ALPHA", 148},
    {"RGBA_PVRTC4", 30},
}};
constexpr std::uint32_t undecodableCode = 9;  // listed as "UnKnown"
constexpr std::uint32_t unlistedCode = 77;    // not in the index file

// The texture bytes of a `width` x `height` record in format `f`, painted at
// the size the format is decoded at (a PVRTC side must come to 8 or more).
std::vector<std::uint8_t> textureBytes(std::size_t f, std::uint32_t width, std::uint32_t height, std::uint64_t seed) {
    // The name alone picks the encoding, by exact match, prefix or suffix; every row of
    // benchFormats falls into one of the three branches below.
    const std::string_view name = benchFormats[f].name;
    if (name == "RGBA_PVRTC4") {
        // PVRTC gets one square picture at the larger of the two rounded sides, so a record that
        // is not square is still painted square.
        const std::uint32_t side = std::max(roundUpToPowerOfTwo(width), roundUpToPowerOfTwo(height));
        return encodePvrtc4Image(paintPicture(side, side, seed), side);
    }
    if (name.starts_with("RGB_ETC1")) {
        // Each ETC1 side is rounded and kept at 4 or more, the size of one ETC1 block.
        const std::uint32_t w = std::max(roundUpToPowerOfTwo(width), 4U);
        const std::uint32_t h = std::max(roundUpToPowerOfTwo(height), 4U);
        const std::vector<std::uint8_t> rgba = paintPicture(w, h, seed);
        std::vector<std::uint8_t> out = encodeEtc1Image(rgba, w, h);
        // The alpha variant appends one alpha byte per painted pixel after all the ETC1 bytes,
        // taken from every fourth RGBA byte starting at index 3.
        if (name == "RGB_ETC1_ALPHA") {
            for (std::size_t i = 3; i < rgba.size(); i += 4) {
                out.push_back(rgba[i]);
            }
        }
        return out;
    }
    const std::vector<std::uint8_t> rgba = paintPicture(width, height, seed);
    // Names starting with B swap the red and blue bytes of each pixel.
    const bool swap = name.starts_with("B");
    std::vector<std::uint8_t> out;
    const std::size_t pixels = std::size_t{width} * height;
    // The 32-bit formats keep the painted RGBA bytes as they are, swapped in place for BGRA32.
    if (name.ends_with("32")) {
        out = rgba;
        if (swap) {
            for (std::size_t i = 0; i < out.size(); i += 4) {
                std::swap(out[i], out[i + 2]);
            }
        }
        return out;
    }
    // Reserves four bytes per pixel: three colour bytes plus, for the _ALPHA formats, one alpha
    // byte.
    out.reserve(pixels * 4U);
    // 24-bit layouts keep three bytes per pixel; a 2 x 2 record gives 12 bytes, then 16 with
    // _ALPHA, because the alpha bytes follow as a separate plane after all the colour bytes.
    for (std::size_t i = 0; i < pixels; ++i) {
        out.push_back(rgba[i * 4U + (swap ? 2U : 0U)]);
        out.push_back(rgba[i * 4U + 1U]);
        out.push_back(rgba[i * 4U + (swap ? 0U : 2U)]);
    }
    if (name.ends_with("_ALPHA")) {
        for (std::size_t i = 0; i < pixels; ++i) {
            out.push_back(rgba[i * 4U + 3U]);
        }
    }
    return out;
}

// Resource bytes: text-like data that compresses well, or sound-like data
// (a noisy waveform) that hardly does.
std::vector<std::uint8_t> resourceBytes(std::uint32_t size, std::uint64_t& state) {
    std::vector<std::uint8_t> out;
    out.reserve(size);
    // One draw chooses the kind of data, text-like or wave-like, about half the time each.
    if (nextRandom(state) % 2U == 0) {
        // Whole lines are appended until there are at least `size` bytes; the resize below then
        // cuts the last line short, so the result is exactly `size` bytes, and empty when `size`
        // is 0.
        while (out.size() < size) {
            // Drawn one statement at a time: the compiler may evaluate the
            // operands of a chain of string + in any order (GCC goes right to
            // left on x86-64, left to right on aarch64), and every build must
            // write the same bytes. This is the order the x86-64 build took.
            const std::uint64_t frameY = nextRandom(state) % 2048U;
            const std::uint64_t frameX = nextRandom(state) % 2048U;
            const std::uint64_t id = nextRandom(state) % 100000U;
            const std::string line = "{\"id\": " + std::to_string(id) + ", \"frame\": [" + std::to_string(frameX) +
                                     ", " + std::to_string(frameY) + "], \"scale\": 1.0},\n";
            out.insert(out.end(), line.begin(), line.end());
        }
        out.resize(size);
    } else {
        std::uint32_t phase = 0;
        // A step of 1 to 40 sets the pitch: with step 5 the low byte of phase wraps about every 51
        // bytes.
        const std::uint32_t step = 1U + static_cast<std::uint32_t>(nextRandom(state) % 40U);
        for (std::uint32_t i = 0; i < size; ++i) {
            phase += step;
            // The low byte of phase rises as it is, or falls as its complement, and the direction
            // flips each time phase crosses a multiple of 2048 (bit 11); six random bits of noise
            // are then added, wrapping in eight bits.
            const auto wave = static_cast<std::uint8_t>(((phase >> 4) & 0x80U) != 0 ? phase : ~phase);
            out.push_back(static_cast<std::uint8_t>(wave + (nextRandom(state) & 0x3FU)));
        }
    }
    return out;
}

// Pads with zeros on the left and never cuts: number(7, 4) is "0007", and number(12345, 3) stays
// "12345".
std::string number(std::uint32_t v, std::size_t digits) {
    std::string text = std::to_string(v);
    return std::string(digits > text.size() ? digits - text.size() : 0, '0') + text;
}

} // namespace

// One entry per row of benchFormats, then undecodableCode under "UnKnown"; unlistedCode gets no
// entry, so records that carry it match nothing in the index.
std::string benchFormatIndex() {
    std::string json = "{\n\t\"TextureFormat\": [\n";
    for (const BenchFormat& f : benchFormats) {
        json += "\t\t{ \"Index\": " + std::to_string(f.code) + ", \"TextureFormat\": \"" + std::string(f.name) +
                "\" },\n";
    }
    json += "\t\t{ \"Index\": " + std::to_string(undecodableCode) + ", \"TextureFormat\": \"UnKnown\" },\n";
    json += "\t]\n}\n";
    return json;
}

// Ten packets, four of them with atlases; any field not set here, such as the seed and
// resourceFilesPerPacket, keeps its BenchShape default.
BenchShape smallBenchShape() {
    BenchShape shape;
    shape.atlasPackets = 4;
    shape.atlasesPerPacket = 4;
    shape.resourcePackets = 6;
    shape.resourceFileBytes = 700;
    shape.sides = {16, 32, 64};
    shape.oddCases = true;
    return shape;
}

pw::Package makeBenchPlan(const BenchShape& shape) {
    pw::Package plan;
    std::uint64_t state = shape.seed;
    std::size_t formatTurn = 0;
    std::uint32_t sideTurn = 0;
    const std::uint32_t packets = shape.atlasPackets + shape.resourcePackets;
    // Atlas-bearing packets are spread among the others, as in a real package.
    const std::uint32_t spacing = shape.atlasPackets == 0 ? 1U : std::max(1U, packets / shape.atlasPackets);
    std::uint32_t atlasPacketsMade = 0;
    for (std::uint32_t p = 0; p < packets; ++p) {
        // The second test puts any atlas packets still missing into the last slots, so exactly
        // shape.atlasPackets packets hold atlases even when the spacing would skip past them.
        const bool holdsAtlases = atlasPacketsMade < shape.atlasPackets &&
                                  (p % spacing == 0 || packets - p <= shape.atlasPackets - atlasPacketsMade);
        pw::SubGroup sub;
        sub.name = (holdsAtlases ? "Atlas_" : "Res_") + number(p, 4);
        // Every combination of stored and compressed blocks, among atlas
        // packets as among the others.
        sub.compressionFlags = (holdsAtlases ? atlasPacketsMade : p) % 4U;
        sub.firstTextureIndex = static_cast<std::uint32_t>(plan.textures.size());
        // Atlas packets take exactly two resource files, which therefore sit at files[0] and
        // files[1]; the others take n/2 plus 0 to n, so 4 to 12 when n is 8.
        const std::uint32_t resourceFiles =
            holdsAtlases ? 2U : shape.resourceFilesPerPacket / 2U +
                                    static_cast<std::uint32_t>(nextRandom(state) % (shape.resourceFilesPerPacket + 1U));
        for (std::uint32_t r = 0; r < resourceFiles; ++r) {
            // A size from 0 to twice resourceFileBytes, up to 1,400 bytes when it is 700.
            const auto size = static_cast<std::uint32_t>(nextRandom(state) % (2U * shape.resourceFileBytes + 1U));
            sub.files.push_back({.path = "res/" + sub.name + "/data" + number(r, 3) + (r % 2 == 0 ? ".json" : ".snd"),
                                 .data = resourceBytes(size, state)});
        }
        if (holdsAtlases) {
            // Counts cycle through atlasesPerPacket - 1, atlasesPerPacket and atlasesPerPacket +
            // 1; with 4 that gives 3, 4, 5, 3 and so on.
            const std::uint32_t count =
                shape.atlasesPerPacket - 1U + static_cast<std::uint32_t>(atlasPacketsMade % 3U);
            for (std::uint32_t a = 0; a < count; ++a) {
                // Formats and sides each keep their own turn across all packets, so pairings of
                // format and side shift from packet to packet.
                const std::size_t f = formatTurn++ % benchFormats.size();
                std::uint32_t width = shape.sides[sideTurn++ % shape.sides.size()];
                std::uint32_t height = width;
                if (a == 1) {
                    height = std::max(4U, width / 2U); // atlases are not always square
                }
                if (shape.oddCases && a >= 2) {
                    // From the third atlas on, a side of 64 becomes 64 * 3 / 4 + 2 = 50 wide and
                    // 64 * 5 / 8 + 1 = 41 high for a = 2.
                    width = width * 3U / 4U + a; // sides that the compressed formats pad
                    height = height * 5U / 8U + 1U;
                }
                // Taken before the push below, so it is the position the next texture record will
                // have, counted from the packet's first.
                const auto index = static_cast<std::uint32_t>(plan.textures.size() - sub.firstTextureIndex);
                std::string path = "images/" + sub.name + "/sheet" + number(a, 2);
                sub.files.push_back({.path = path,
                                     .type = pw::atlasFile,
                                     .data = textureBytes(f, width, height, nextRandom(state)),
                                     .atlasIndex = index,
                                     .width = width,
                                     .height = height});
                plan.textures.push_back({.width = width, .height = height, .format = benchFormats[f].code});
                // Only the second atlas packet, right after its second atlas; the two odd records
                // take the next indexes, so that packet's later atlases shift by two.
                if (shape.oddCases && atlasPacketsMade == 1 && a == 1) {
                    // Amid the packet's atlases: an undecodable name and an unlisted
                    // code, each with some bytes.
                    for (const std::uint32_t code : {undecodableCode, unlistedCode}) {
                        const auto oddIndex = static_cast<std::uint32_t>(plan.textures.size() - sub.firstTextureIndex);
                        sub.files.push_back({.path = "images/" + sub.name + "/odd" + std::to_string(code),
                                             .type = pw::atlasFile,
                                             .data = resourceBytes(256, state),
                                             .atlasIndex = oddIndex,
                                             .width = 12,
                                             .height = 5});
                        plan.textures.push_back({.width = 12, .height = 5, .format = code});
                    }
                }
            }
            // Only the fourth atlas packet; files[2] and files[3] are its first two atlases,
            // coming right after the two resource files.
            if (shape.oddCases && atlasPacketsMade == 3 && sub.files.size() >= 4) {
                // Names that land on an atlas's extracted file: a resource
                // written after it under the same name, and an atlas whose
                // name differs only by an empty and a "." component.
                const std::string first = sub.files[2].path;
                sub.files.push_back({.path = first, .data = resourceBytes(300, state)});
                // The copy keeps files[3]'s atlasIndex, so two files point to one texture record;
                // its path gains "//./" at the first slash, turning images/X/sheet01 into
                // images//./X/sheet01, and its bytes are reversed so the two files differ.
                pw::PacketFile again = sub.files[3];
                again.path.replace(again.path.find('/'), 1, "//./");
                std::reverse(again.data.begin(), again.data.end());
                sub.files.push_back(std::move(again));
            }
            ++atlasPacketsMade;
        }
        plan.subGroups.push_back(std::move(sub));
    }
    // Groups of ten slots; with the odd cases the first atlas packet is named
    // again by the last group, so it is extracted twice.
    for (std::uint32_t first = 0; first < packets; first += 10) {
        // Packets are put in groups of ten: 25 packets give Group_000 to Group_002, holding 10, 10
        // and 5 slots, with resId one more than the packet index.
        pw::Group group {.name = "Group_" + number(first / 10U, 3)};
        for (std::uint32_t k = first; k < packets && k < first + 10U; ++k) {
            group.slots.push_back({.subGroupIndex = k, .resId = k + 1U, .locId = 0});
        }
        plan.groups.push_back(std::move(group));
    }
    if (shape.oddCases && !plan.groups.empty()) {
        // The extra group names packet 0 once more, with the same resId as its first slot.
        plan.groups.push_back({.name = "Again", .slots = {{.subGroupIndex = 0, .resId = 1, .locId = 0}}});
    }
    plan.pools = {{.name = "Pool_Main", .words = {1, 2, 3}}};
    return plan;
}

pw::Package makeNamesPlan(std::uint32_t fileCount) {
    pw::Package plan;
    constexpr std::uint32_t packetCount = 20;
    // Rounds up: 2,100 files give 105 per packet across 20 packets, while 30 files give 2 per
    // packet and stop after 15 packets; with 0 files no packet is made and the group stays empty.
    const std::uint32_t perPacket = (fileCount + packetCount - 1U) / packetCount;
    std::uint64_t state = 7;
    std::uint32_t made = 0;
    for (std::uint32_t p = 0; p < packetCount && made < fileCount; ++p) {
        pw::SubGroup sub {.name = "Names_" + number(p, 2), .compressionFlags = p % 4U};
        sub.firstTextureIndex = static_cast<std::uint32_t>(plan.textures.size());
        // The folder number changes every 100 files within a packet, while the item number counts
        // on across packets, so no two packets share a file name.
        for (std::uint32_t i = 0; i < perPacket && made < fileCount; ++i, ++made) {
            // Shared prefixes, as real names have: packet, folder, then file.
            sub.files.push_back({.path = "names/" + sub.name + "/folder" + number(i / 100U, 3) + "/item" +
                                         number(made, 6) + ".txt",
                                 .data = resourceBytes(16U + static_cast<std::uint32_t>(nextRandom(state) % 48U),
                                                       state)});
        }
        // Each packet ends with one 32 x 32 atlas under code 0, stored as the painted RGBA bytes.
        sub.files.push_back({.path = "names/" + sub.name + "/atlas",
                             .type = pw::atlasFile,
                             .data = paintPicture(32, 32, p),
                             .atlasIndex = 0,
                             .width = 32,
                             .height = 32});
        plan.textures.push_back({.width = 32, .height = 32, .format = 0});
        plan.subGroups.push_back(std::move(sub));
    }
    pw::Group group {.name = "Names"};
    for (std::uint32_t k = 0; k < plan.subGroups.size(); ++k) {
        group.slots.push_back({.subGroupIndex = k, .resId = k + 1U, .locId = 0});
    }
    plan.groups.push_back(std::move(group));
    return plan;
}

pw::Package makeTilesPlan(bool tiled) {
    constexpr std::uint32_t side = 2048;
    constexpr std::uint32_t tile = 64;
    const std::vector<std::uint8_t> picture = paintPicture(side, side, 28);
    pw::Package plan;
    pw::SubGroup sub {.name = tiled ? "Tiles" : "Whole", .compressionFlags = 0};
    sub.firstTextureIndex = 0;
    // Tiled, the loops visit a 32 x 32 grid of 64-pixel tiles, which is 1,024 atlases; whole, they
    // run once with a step of 2048.
    const std::uint32_t step = tiled ? tile : side;
    for (std::uint32_t y = 0; y < side; y += step) {
        for (std::uint32_t x = 0; x < side; x += step) {
            std::vector<std::uint8_t> pixels;
            pixels.reserve(std::size_t {step} * step * 4U);
            for (std::uint32_t row = y; row < y + step; ++row) {
                // Each tile row copies step * 4 bytes from pixel row * side + x; for the tile at y
                // = 64, x = 128 the first row starts at byte (64 * 2048 + 128) * 4.
                const auto start = picture.begin() + static_cast<std::ptrdiff_t>((std::size_t {row} * side + x) * 4U);
                pixels.insert(pixels.end(), start, start + static_cast<std::ptrdiff_t>(std::size_t {step} * 4U));
            }
            const auto index = static_cast<std::uint32_t>(plan.textures.size());
            // Named by tile row and then column, so the whole picture is tiles/00_00.
            sub.files.push_back({.path = "tiles/" + number(y / step, 2) + "_" + number(x / step, 2),
                                 .type = pw::atlasFile,
                                 .data = std::move(pixels),
                                 .atlasIndex = index,
                                 .width = step,
                                 .height = step});
            plan.textures.push_back({.width = step, .height = step, .format = 0});
        }
    }
    plan.subGroups.push_back(std::move(sub));
    plan.groups.push_back({.name = "Tiles", .slots = {{.subGroupIndex = 0, .resId = 1, .locId = 0}}});
    return plan;
}

namespace {

// `value` as `digits` CJK ideographs, one per decimal digit (U+4E00 on).
std::string ideographNumber(std::uint32_t value, int digits) {
    std::string text;
    // Digits run from the most significant; value 42 with 5 digits gives the digits 0, 0, 0, 4, 2,
    // and any digit above `digits` is dropped, so 123456 becomes 23456.
    for (int d = digits - 1; d >= 0; --d) {
        std::uint32_t power = 1;
        for (int p = 0; p < d; ++p) {
            power *= 10U;
        }
        const char32_t point = 0x4E00U + (value / power) % 10U;
        // The usual UTF-8 form for a code point from U+0800 to U+FFFF: a lead byte 1110 with the
        // top four bits, then two continuation bytes of six bits each.
        text += static_cast<char>(0xE0U | (point >> 12U));
        text += static_cast<char>(0x80U | ((point >> 6U) & 0x3FU));
        text += static_cast<char>(0x80U | (point & 0x3FU));
    }
    return text;
}

} // namespace

pw::Package makeWidePacketPlan(std::uint32_t atlasCount, std::uint32_t side, const std::string& format,
                               bool compressed, bool chineseNames) {
    std::size_t f = 0;
    // The format must match a name of benchFormats exactly; otherwise invalid_argument is thrown
    // before anything is built.
    while (f < benchFormats.size() && benchFormats[f].name != format) {
        ++f;
    }
    if (f == benchFormats.size()) {
        throw std::invalid_argument("no bench format " + format);
    }
    pw::Package plan;
    pw::SubGroup sub {.name = "Wide", .compressionFlags = compressed ? 1U : 0U};
    // Pictures repeat after a few seeds: painting thousands of them would
    // take longer than the runs they are for.
    std::vector<std::vector<std::uint8_t>> pictures;
    // At most eight pictures, seeds 1 to 8; atlas i reuses picture i % 8, and with no atlases the
    // second loop never runs, so the modulo is never by zero.
    for (std::uint32_t seed = 0; seed < std::min(atlasCount, 8U); ++seed) {
        pictures.push_back(textureBytes(f, side, side, seed + 1U));
    }
    for (std::uint32_t i = 0; i < atlasCount; ++i) {
        sub.files.push_back({.path = chineseNames ? "wide/" + ideographNumber(i, 5) : "wide/atlas" + number(i, 5),
                             .type = pw::atlasFile,
                             .data = pictures[i % pictures.size()],
                             .atlasIndex = i,
                             .width = side,
                             .height = side});
        plan.textures.push_back({.width = side, .height = side, .format = benchFormats[f].code});
    }
    plan.subGroups.push_back(std::move(sub));
    plan.groups.push_back(pw::Group {.name = "Wide", .slots = {{.subGroupIndex = 0, .resId = 1, .locId = 0}}});
    return plan;
}

pw::Package makeFillerPlan(std::uint64_t fillerBytes) {
    pw::Package plan;
    constexpr std::uint32_t fileBytes = 4U << 20;
    constexpr std::uint32_t filesPerPacket = 16;
    std::uint64_t state = 11;
    // One block of filler, repeated: the package's size is what matters.
    const std::vector<std::uint8_t> filler = resourceBytes(fileBytes, state);
    // Rounds up to whole 4 MiB files: 10 MiB gives 3 files in one packet, 100 MiB gives 25 files
    // in packets of 16 and 9, and 0 gives only the atlas packet.
    const std::uint64_t fileCount = (fillerBytes + fileBytes - 1U) / fileBytes;
    for (std::uint64_t made = 0; made < fileCount;) {
        pw::SubGroup sub {.name = "Filler_" + number(static_cast<std::uint32_t>(plan.subGroups.size()), 3)};
        for (std::uint32_t i = 0; i < filesPerPacket && made < fileCount; ++i, ++made) {
            sub.files.push_back({.path = "filler/" + sub.name + "/part" + number(i, 2) + ".bin", .data = filler});
        }
        plan.subGroups.push_back(std::move(sub));
    }
    pw::SubGroup atlas {.name = "Small", .compressionFlags = 1};
    atlas.firstTextureIndex = 0;
    atlas.files.push_back({.path = "small/atlas", .type = pw::atlasFile, .data = paintPicture(64, 64, 3),
                           .atlasIndex = 0, .width = 64, .height = 64});
    plan.textures.push_back({.width = 64, .height = 64, .format = 0});
    plan.subGroups.push_back(std::move(atlas));
    pw::Group group {.name = "Filler"};
    // Only the atlas packet is in a group: the default run visits it alone.
    group.slots.push_back({.subGroupIndex = static_cast<std::uint32_t>(plan.subGroups.size() - 1U), .resId = 1});
    plan.groups.push_back(std::move(group));
    return plan;
}

pw::Package makeDeepPlan(std::uint32_t depth, std::uint32_t fileCount) {
    std::string folder;
    // Each level adds "d/": depth 3 gives "d/d/d/", and depth 0 puts the deep atlas at "atlas",
    // beside "top".
    folder.reserve(2U * static_cast<std::size_t>(depth));
    for (std::uint32_t level = 0; level < depth; ++level) {
        folder += "d/";
    }
    pw::Package plan;
    pw::SubGroup sub {.name = "Deep", .compressionFlags = 3};
    sub.firstTextureIndex = 0;
    const std::vector<std::uint8_t> picture = paintPicture(32, 32, 9);
    // The atlas at the top takes texture record 0, and the deep atlas after the empty files takes
    // record 1, so one picture backs both.
    sub.files.push_back({.path = "top", .type = pw::atlasFile, .data = picture, .atlasIndex = 0, .width = 32,
                         .height = 32});
    for (std::uint32_t i = 0; i < fileCount; ++i) {
        sub.files.push_back({.path = folder + "f" + std::to_string(i)});
    }
    sub.files.push_back({.path = folder + "atlas", .type = pw::atlasFile, .data = picture, .atlasIndex = 1,
                         .width = 32, .height = 32});
    plan.textures.push_back({.width = 32, .height = 32, .format = 0});
    plan.textures.push_back({.width = 32, .height = 32, .format = 0});
    plan.subGroups.push_back(std::move(sub));
    pw::Group group {.name = "Deep"};
    group.slots.push_back({.subGroupIndex = 0, .resId = 1});
    plan.groups.push_back(std::move(group));
    return plan;
}

pw::Package makeSeparatorNamesPlan(std::uint32_t fileCount, std::uint32_t length) {
    const std::string separators(length, '/');
    pw::SubGroup sub {.name = "Separators"};
    sub.files.reserve(fileCount);
    for (std::uint32_t i = 0; i < fileCount; ++i) {
        // Length 3 and file 12 give "///12"; each file holds the single byte 1, and the plan has
        // no atlases or texture records.
        sub.files.push_back({.path = separators + std::to_string(i), .data = {1}});
    }
    pw::Package plan;
    plan.subGroups.push_back(std::move(sub));
    pw::Group group {.name = "Separators"};
    group.slots.push_back({.subGroupIndex = 0, .resId = 1});
    plan.groups.push_back(std::move(group));
    return plan;
}

pw::Package makeManyPacketsPlan(std::uint32_t packetCount) {
    pw::Package plan;
    const std::vector<std::uint8_t> picture = paintPicture(32, 32, 5);
    std::vector<pw::Group> groups;
    for (std::uint32_t k = 0; k < packetCount; ++k) {
        pw::SubGroup sub {.name = "Packet_" + number(k, 5), .compressionFlags = k % 2U};
        // With atlasIndex 0, packet k's atlas lands on texture record k, which is pushed in this
        // same step.
        sub.firstTextureIndex = k;
        sub.files.push_back({.path = "packets/" + sub.name + "/atlas", .type = pw::atlasFile, .data = picture,
                             .atlasIndex = 0, .width = 32, .height = 32});
        plan.textures.push_back({.width = 32, .height = 32, .format = 0});
        plan.subGroups.push_back(std::move(sub));
        // A group holds at most 64 slots.
        if (k % 64U == 0) {
            // A new group opens at every 64th packet: 130 packets give Packets_0000 and
            // Packets_0001 with 64 slots each and Packets_0002 with 2, and with no packets there
            // are no groups.
            plan.groups.push_back(pw::Group {.name = "Packets_" + number(k / 64U, 4)});
        }
        plan.groups.back().slots.push_back({.subGroupIndex = k, .resId = k + 1U, .locId = 0});
    }
    return plan;
}
