#include "core/printableName.h"

#include <cstddef>
#include <optional>

#include "core/utf8.h"

namespace {

void appendHex(std::string& text, unsigned char byte) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    text += "\\x";
    text += hexDigits[byte >> 4U];
    text += hexDigits[byte & 0xFU];
}

} // namespace

std::string printableName(std::string_view name, char kept) {
    std::string text;
    text.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x80U) {
            // Only a well-formed sequence is passed on whole: a terminal that
            // decodes overlong forms would take E0 80 9B for ESC.
            const std::optional<Utf8Character> character = utf8At(name, i);
            const std::size_t length = character ? character->length : 0U;
            // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F.
            const bool c1InUtf8 = length == 2 && byte == 0xC2U && static_cast<unsigned char>(name[i + 1]) <= 0x9FU;
            if (c1InUtf8) {
                appendHex(text, byte);
                appendHex(text, static_cast<unsigned char>(name[i + 1]));
            } else if (length != 0) {
                text.append(name.substr(i, length));
            } else if (byte <= 0x9FU) {
                // A stray byte that a terminal in an 8-bit code page takes as a C1 control.
                appendHex(text, byte);
            } else {
                text += static_cast<char>(byte);
            }
            i += length != 0 ? length : 1U;
            continue;
        }
        if ((byte < 0x20U || byte == 0x7FU) && (kept == '\0' || name[i] != kept)) {
            appendHex(text, byte);
        } else {
            text += name[i];
        }
        ++i;
    }
    return text;
}
