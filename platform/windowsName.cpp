/*
 * Checks path components and whole paths against Windows naming rules, and converts names between
 * byte strings and UTF-16. windowsNameFault runs cheap textual tests first and only then
 * isDeviceName, which strips the extension and trailing blanks and compares case-insensitively
 * against fixed device names and COM/LPT plus one digit. windowsNameOf decodes UTF-8 through
 * utf8At and falls back to reading every byte as Latin-1 at the first invalid sequence.
 * mayBeShortName measures the 8.3 form on that UTF-16 result, so its counts are UTF-16 units;
 * utf8Of goes back through appendUtf8.
 */
#include "platform/windowsName.h"

#include <cstdint>
#include <optional>

#include "core/printableName.h"
#include "core/utf8.h"

namespace {

// Only ASCII letters fold, so "coN" matches "CON", while bytes of UTF-8 sequences compare
// unchanged and never fold.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only `text` is folded, so `upperCase` must already be upper case for a match.
bool equalsUpper(std::string_view text, std::string_view upperCase) {
    if (text.size() != upperCase.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (upper(text[i]) != upperCase[i]) {
            return false;
        }
    }
    return true;
}

// True for the device names, compared on the part before the first dot with
// its trailing blanks dropped, as Windows compares them.
bool isDeviceName(std::string_view component) {
    // Without a dot, find gives npos and substr keeps the whole component; "nul .txt" gives base
    // "nul " and then "nul".
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (equalsUpper(base, device)) {
            return true;
        }
    }
    // The size test rules out bare "COM" and "LPT" before substr(3) takes the digit part.
    if (base.size() < 4 || !(equalsUpper(base.substr(0, 3), "COM") || equalsUpper(base.substr(0, 3), "LPT"))) {
        return false;
    }
    const std::string_view number = base.substr(3);
    if (number.size() == 1) {
        // A lone superscript one, two or three byte is no UTF-8, so the whole
        // name is read as Latin-1 (windowsNameOf), where it is that digit.
        return (number[0] >= '1' && number[0] <= '9') || number[0] == '\xB9' || number[0] == '\xB2' ||
               number[0] == '\xB3';
    }
    // Superscript one, two and three in UTF-8.
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// The code point of the UTF-8 sequence at `at`, advancing `at`; nothing
// when the bytes there are not a valid, shortest sequence.
std::optional<char32_t> decodeUtf8(std::string_view bytes, std::size_t& at) {
    const std::optional<Utf8Character> character = utf8At(bytes, at);
    if (!character) {
        return std::nullopt;
    }
    // `at` moves only on success, so a failed read leaves it at the bad byte.
    at += character->length;
    return character->point;
}

void appendUtf16(std::u16string& out, char32_t value) {
    if (value < 0x10000) {
        out.push_back(static_cast<char16_t>(value));
        return;
    }
    // For U+1F600, value becomes 0xF600, giving units 0xD83D (0xD800 + 0x3D) and 0xDE00 (0xDC00 +
    // 0x200).
    value -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800U + (value >> 10U)));
    out.push_back(static_cast<char16_t>(0xDC00U + (value & 0x3FFU)));
}

} // namespace

const char* windowsNameFault(std::string_view component) {
    if (component.empty() || component == ".") {
        return nullptr;
    }
    if (component == "..") {
        return "climbs out of the output folder";
    }
    if (component.find(':') != std::string_view::npos) {
        return "names a drive or an alternate data stream on Windows";
    }
    // Tested before device names, so "CON." gets this reason rather than the device one.
    if (component.back() == '.' || component.back() == ' ') {
        return "ends in a dot or a space, which Windows drops";
    }
    if (isDeviceName(component)) {
        return "is a device name on Windows";
    }
    return nullptr;
}

std::optional<std::string> disallowedWindowsCharacter(std::string_view path) {
    // Both prefixes are four bytes, and a drive letter right after them is skipped too, as in
    // "\\?\C:\x".
    if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) {
        path.remove_prefix(4);
    }
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (drive) {
        path.remove_prefix(2);
    }
    // All of them are ASCII, so no byte of a longer UTF-8 sequence is one.
    for (const char c : path) {
        // The unsigned cast keeps bytes of 0x80 and above out of the control range; a colon after
        // the drive is reported.
        if (static_cast<unsigned char>(c) < 0x20U || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
            return std::string(disallowedCharacterReasonStart) + printableName(std::string_view(&c, 1)) +
                   "', a character Windows does not allow in file names";
        }
    }
    return std::nullopt;
}

bool mayBeShortName(std::string_view component) {
    const std::u16string name = windowsNameOf(component);
    const std::size_t dot = name.find(u'.');
    const std::size_t baseLength = dot == std::u16string::npos ? name.size() : dot;
    // A leading dot gives a base of zero, so ".git" is no short name.
    if (baseLength == 0 || baseLength > 8) {
        return false;
    }
    if (dot == std::u16string::npos) {
        return true;
    }
    const std::size_t extensionLength = name.size() - dot - 1;
    // "readme.txt" has its dot at 6 and three more units, so it passes; "abc." with none and
    // "a.b.c" with a second dot fail.
    return extensionLength >= 1 && extensionLength <= 3 && name.find(u'.', dot + 1) == std::u16string::npos;
}

std::u16string windowsNameOf(std::string_view bytes) {
    std::u16string name;
    // A UTF-8 sequence never gives more UTF-16 units than it has bytes, so this reserve is enough.
    name.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::optional<char32_t> value = decodeUtf8(bytes, at);
        if (!value) {
            // Units decoded so far are dropped, so a name is never part UTF-8 and part Latin-1.
            name.clear();
            for (const char c : bytes) {
                name.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
            }
            return name;
        }
        appendUtf16(name, *value);
    }
    return name;
}

std::string utf8Of(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t value = text[i];
        if (value >= 0xD800 && value <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            value = 0x10000 + ((value - 0xD800) << 10U) + (text[i + 1] - 0xDC00U);
            ++i;
        } else if (value >= 0xD800 && value <= 0xDFFF) {
            value = 0xFFFD;
        }
        appendUtf8(out, value);
    }
    return out;
}
