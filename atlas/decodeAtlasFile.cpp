/*
 * Turns one atlas texture into a PNG in three steps. decodeAtlasFile checks the decode size, reads
 * the input file, passes the bytes to encodeAtlasImage, and hands that outcome to writeAtlasImage,
 * which writes only an outcome that succeeded. Failures come back as a DecodeOutcome with a
 * reason, not as exceptions: size refusals, read errors, and the PNG-size, allocation and length
 * errors thrown while encoding. Width and height are filled in as soon as the decode size is
 * known, so a later failure still reports them.
 */
#include "atlas/decodeAtlasFile.h"

#include <new>
#include <optional>
#include <stdexcept>

#include "texture/PixelFormat.h"
#include "texture/PixelRows.h"
#include "texture/decodePixels.h"
#include "texture/decodeSize.h"
#include "core/Bytes.h"
#include "gallery/makeThumbnail.h"

namespace {

std::string sizeText(ImageSize size) {
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// Takes the outcome by value so callers can move in one that is already partly filled, keeping its
// width, height and missingBytes.
DecodeOutcome failed(DecodeOutcome outcome, std::string reason) {
    outcome.succeeded = false;
    outcome.failureReason = std::move(reason);
    return outcome;
}

// Why a decode size cannot be decoded, or nothing when it can.
std::optional<std::string> sizeProblem(ImageSize size) {
    // tooManyPixels leaves the switch and reaches the final return, so every path returns a
    // reason.
    switch (sizeRefusal(size)) {
    case SizeRefusal::none:
        return std::nullopt;
    case SizeRefusal::zeroSide:
        return "image size " + sizeText(size) + " has a zero side";
    case SizeRefusal::sideTooLong:
        return "image size " + sizeText(size) + " exceeds " + std::to_string(maxDecodeSide) + " pixels on a side";
    case SizeRefusal::tooManyPixels:
        break;
    }
    return "image size " + sizeText(size) + " exceeds " + std::to_string(maxDecodePixels) + " pixels";
}

// The decode size, recorded in `outcome`; nothing, with `outcome` failed,
// when the image cannot be decoded at it.
std::optional<ImageSize> checkedDecodeSize(ImageSize size, const PixelFormat& format, DecodeOutcome& outcome) {
    const std::optional<ImageSize> decoded = decodeSize(size, format.sizeRule);
    if (!decoded) {
        // decodeSize gives nothing when the recorded size cannot be padded to the format's rule;
        // width and height then stay zero.
        outcome = failed(std::move(outcome), "image size " + sizeText(size) + " is too large to pad");
        return std::nullopt;
    }
    // Recorded before the refusal check, so a refused image still reports the size it would have
    // had.
    outcome.width = decoded->width;
    outcome.height = decoded->height;
    if (std::optional<std::string> problem = sizeProblem(*decoded)) {
        outcome = failed(std::move(outcome), *problem);
        return std::nullopt;
    }
    return decoded;
}

} // namespace

DecodeOutcome encodeAtlasImage(ByteSpan source, ImageSize size, const PixelFormat& format,
                               std::vector<std::uint8_t>& png, const std::function<void()>& sourceDone,
                               PngCompression compression, std::vector<std::uint8_t>* thumbnailPng) {
    // Cleared first, so every early return leaves both buffers empty.
    png.clear();
    if (thumbnailPng != nullptr) {
        thumbnailPng->clear();
    }
    DecodeOutcome outcome;
    // Checked here as well as in decodeAtlasFile, because callers in memory reach this function
    // directly.
    const std::optional<ImageSize> decoded = checkedDecodeSize(size, format, outcome);
    if (!decoded) {
        return outcome;
    }
    try {
        PixelRows rows(*decoded);
        // Bytes the format needs past the end of the source are read as zero and counted, so a
        // short source does not fail the decode.
        outcome.missingBytes = decodePixels(source, rows, format);
        if (sourceDone) {
            sourceDone();
        }
        // The thumbnail is made before the main encoding because `rows` is moved into encodePng
        // below.
        if (thumbnailPng != nullptr) {
            // Thumbnails are small and many: the quick setting is enough.
            *thumbnailPng = encodePng(makeThumbnail(rows), pngSettingsFor(PngCompression::fast));
        }
        png = encodePng(std::move(rows), pngSettingsFor(compression));
    } catch (const PngSizeError& error) {
        // A thumbnail encoded before the main PNG failed is dropped as well.
        png.clear();
        if (thumbnailPng != nullptr) {
            thumbnailPng->clear();
        }
        return failed(std::move(outcome), std::string("cannot encode the image : ") + error.what());
    } catch (const std::bad_alloc&) {
        png.clear();
        if (thumbnailPng != nullptr) {
            thumbnailPng->clear();
        }
        return failed(std::move(outcome), "not enough memory for an image of " + sizeText(*decoded));
    } catch (const std::length_error&) {
        png.clear();
        if (thumbnailPng != nullptr) {
            thumbnailPng->clear();
        }
        return failed(std::move(outcome), "not enough memory for an image of " + sizeText(*decoded));
    }
    outcome.succeeded = true;
    return outcome;
}


DecodeOutcome writeAtlasImage(OutputFolder& folder, const PathList& outputPath, std::span<const std::uint8_t> png,
                              DecodeOutcome outcome) {
    // A failed outcome passes through unchanged, so nothing is written at the output path.
    if (!outcome.succeeded) {
        return outcome;
    }
    if (const std::optional<std::string> reason = folder.writeFile(outputPath, png)) {
        return failed(std::move(outcome), "cannot write " + OutputFolder::shown(outputPath) + " : " + *reason);
    }
    // Set only once the write has succeeded.
    outcome.pngBytes = png.size();
    return outcome;
}

DecodeOutcome decodeAtlasFile(OutputFolder& folder, const PathList& inputPath, const PathList& outputPath,
                              ImageSize size, const PixelFormat& pixelFormat, std::uint64_t inputSizeLimit,
                              PngCompression compression, std::vector<std::uint8_t>* thumbnailPng) {
    DecodeOutcome sized;
    if (!checkedDecodeSize(size, pixelFormat, sized)) {
        return sized; // before the input is read, as the size alone decides it
    }
    std::vector<std::uint8_t> input;
    try {
        // readFile refuses files larger than inputSizeLimit, so the buffer never grows past that
        // limit.
        if (const std::optional<std::string> reason = folder.readFile(inputPath, inputSizeLimit, input)) {
            return failed(std::move(sized), "cannot read " + OutputFolder::shown(inputPath) + " : " + *reason);
        }
    } catch (const std::bad_alloc&) {
        return failed(std::move(sized), "not enough memory to read " + OutputFolder::shown(inputPath));
    }
    std::vector<std::uint8_t> png;
    // The callback frees the input as soon as the pixels are decoded, so the source bytes and the
    // PNG are not held together during encoding.
    DecodeOutcome outcome = encodeAtlasImage(ByteSpan(input.data(), input.size()), size, pixelFormat, png,
                                                  [&input] { std::vector<std::uint8_t>().swap(input); }, compression,
                                                  thumbnailPng);
    // Frees the input on paths where the callback never ran, such as a size refused inside
    // encodeAtlasImage.
    std::vector<std::uint8_t>().swap(input);
    return writeAtlasImage(folder, outputPath, png, std::move(outcome));
}
