#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "texture/ImageSize.h"
#include "texture/PixelFormat.h"
#include "png/encodePng.h"
#include "core/Bytes.h"
#include "platform/OutputFolder.h"
#include "core/PathList.h"
#include "description/FormatEntry.h"

// What became of one atlas.
struct DecodeOutcome {
    bool succeeded = false;
    std::string failureReason;     // empty on success
    std::uint64_t missingBytes = 0; // bytes the format needed past the end of the file, read as zero
    std::uint32_t width = 0;        // the decode size, once known
    std::uint32_t height = 0;
    std::uint64_t pngBytes = 0;     // the size of the PNG written
};

// Largest image an atlas is decoded at: 2^28 RGBA pixels (16384 x 16384, or
// 262144 x 1024) take 1 GiB.
inline constexpr std::uint64_t maxDecodePixels = std::uint64_t{1} << 28U;
// Largest side an atlas is decoded at, however thin: the widest PNG that
// common readers open by default (libpng's own limit) is 1,000,000 pixels.
inline constexpr std::uint32_t maxDecodeSide = 1000000;

// Why an image of a given decode size is not decoded; `none` when it is. The
// decoder refuses by it and the output budget charges by it, so the two
// always agree on which atlases are decoded.
enum class SizeRefusal { none, zeroSide, sideTooLong, tooManyPixels };
constexpr SizeRefusal sizeRefusal(ImageSize size) {
    if (size.width == 0 || size.height == 0) {
        return SizeRefusal::zeroSide;
    }
    if (size.width > maxDecodeSide || size.height > maxDecodeSide) {
        return SizeRefusal::sideTooLong;
    }
    if (std::uint64_t{size.width} * size.height > maxDecodePixels) {
        return SizeRefusal::tooManyPixels;
    }
    return SizeRefusal::none;
}

// Reads the texture file at `inputPath` in the output folder `folder`,
// decodes it by the format's name at its decode size (see decodeSize) and
// writes it as a PNG file at `outputPath` there, creating the missing
// folders. Prints nothing.
//
// Fails, writing no file, when the decode size has a zero side, a side
// above maxDecodeSide or more than maxDecodePixels pixels, when the input
// cannot be read (it must be a regular file, not a link, of at most
// `inputSizeLimit` bytes: the largest file its packet can have written), or
// when the memory for the image cannot be had,
// and when the output cannot be written (encoder error, failed write or
// close); a file already at `outputPath` then stays as it was. `compression`
// picks the PNG encoder's settings; `thumbnailPng` is as for encodeAtlasImage.
DecodeOutcome decodeAtlasFile(OutputFolder& folder, const PathList& inputPath, const PathList& outputPath,
                              ImageSize size, const PixelFormat& format, std::uint64_t inputSizeLimit,
                              PngCompression compression = PngCompression::standard,
                              std::vector<std::uint8_t>* thumbnailPng = nullptr);

// The decoding half of decodeAtlasFile, on texture bytes in memory: decodes
// them at the decode size and encodes the PNG into `png`. Touches no file and
// prints nothing, so it may run on any thread. Fails, leaving `png` empty,
// as decodeAtlasFile does before it writes. `sourceDone`, when given, is
// called once the source bytes are no longer read, before the (longer) PNG
// encoding, so the caller may release them early. With `thumbnailPng`, the
// gallery's thumbnail of the decoded pixels is encoded there too (see
// makeThumbnail; empty when the atlas fails).
DecodeOutcome encodeAtlasImage(ByteSpan source, ImageSize size, const PixelFormat& format,
                               std::vector<std::uint8_t>& png, const std::function<void()>& sourceDone = {},
                               PngCompression compression = PngCompression::standard,
                               std::vector<std::uint8_t>* thumbnailPng = nullptr);

// The writing half: when `outcome` (from encodeAtlasImage) succeeded, writes
// `png` at `outputPath` in `folder`, creating the missing folders, and
// returns the outcome; a file that cannot be written fails it, and whatever
// stood at that name stays as it was.
DecodeOutcome writeAtlasImage(OutputFolder& folder, const PathList& outputPath, std::span<const std::uint8_t> png,
                              DecodeOutcome outcome);
