/*
 * Turns the package's untrusted name bytes into text for the gallery page in four forms.
 * displayName shows hidden or invalid bytes as \xNN. escapeHtmlText and escapeHtmlAttribute make
 * HTML escapes. percentEncodeComponent encodes path components byte by byte, and
 * escapeJsonInScript makes a quoted JSON string for a script. All except percentEncodeComponent
 * decode UTF-8 through utf8At and treat control characters and noncharacters alike; the HTML and
 * JSON forms put U+FFFD in place of each invalid byte.
 */
#include "gallery/escapeForPage.h"

#include <cstdint>
#include <optional>

#include "core/utf8.h"

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";
constexpr char32_t replacementCharacter = 0xFFFD;

void appendHexByte(std::string& text, const char* prefix, unsigned char byte) {
    text += prefix;
    text += hexDigits[byte >> 4U];
    text += hexDigits[byte & 0xFU];
}

// Calls `character` with each code point of `text`, U+FFFD for each byte
// that does not start a valid sequence.
template <typename Character>
void forEachCharacter(std::string_view text, Character&& character) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (const auto sequence = utf8At(text, at)) {
            character(sequence->point);
            at += sequence->length;
        } else {
            // An invalid byte costs one U+FFFD and one byte of progress, so a lone 0x80 followed
            // by A gives U+FFFD then A.
            character(replacementCharacter);
            ++at;
        }
    }
}

bool isControl(char32_t point) {
    // Covers the C0 controls, DEL and the C1 controls U+0080 to U+009F.
    return point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0);
}

// Code points an HTML page may not hold raw (the parser flags them): U+FDD0
// to U+FDEF and the last two of every plane.
bool isNoncharacter(char32_t point) {
    // The mask catches U+FFFE and U+FFFF of every plane; U+10FFFF masked with 0xFFFE is 0xFFFE.
    return (point >= 0xFDD0 && point <= 0xFDEF) || (point & 0xFFFEU) == 0xFFFEU;
}

// What the page shows as \xNN bytes (names) or U+FFFD (text), not as itself.
bool isHidden(char32_t point) { return isControl(point) || isNoncharacter(point); }

void appendJsonEscape(std::string& text, char32_t unit) {
    static constexpr char digits[] = "0123456789abcdef";
    text += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        text += digits[(unit >> static_cast<unsigned>(shift)) & 0xFU];
    }
}

std::string escapeHtml(std::string_view text, bool quotes) {
    std::string escaped;
    escaped.reserve(text.size());
    forEachCharacter(text, [&](char32_t point) {
        switch (point) {
        case '&': escaped += "&amp;"; return;
        case '<': escaped += "&lt;"; return;
        case '>': escaped += "&gt;"; return;
        // Quotes stay raw in text content and are escaped only inside attribute values.
        case '"': escaped += quotes ? "&quot;" : "\""; return;
        case '\'': escaped += quotes ? "&#39;" : "'"; return;
        case '\t':
        // Tab and newline are controls but are kept as themselves.
        case '\n': escaped += static_cast<char>(point); return;
        default: appendUtf8(escaped, isHidden(point) ? replacementCharacter : point);
        }
    });
    return escaped;
}

} // namespace

std::string displayName(std::string_view bytes) {
    std::string shown;
    shown.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto sequence = utf8At(bytes, at);
        // Valid, visible sequences are copied as their original bytes, not re-encoded.
        if (sequence && !isHidden(sequence->point)) {
            shown.append(bytes.substr(at, sequence->length));
            at += sequence->length;
            continue;
        }
        // A valid but hidden sequence shows every one of its bytes, so U+0085 (C2 85) gives
        // \xC2\x85; an invalid byte shows only itself.
        const std::size_t length = sequence ? sequence->length : 1U;
        for (std::size_t i = 0; i < length; ++i) {
            appendHexByte(shown, "\\x", static_cast<unsigned char>(bytes[at + i]));
        }
        at += length;
    }
    return shown;
}

std::string escapeHtmlText(std::string_view text) {
    return escapeHtml(text, false);
}

std::string escapeHtmlAttribute(std::string_view text) {
    return escapeHtml(text, true);
}

std::string percentEncodeComponent(std::string_view bytes) {
    std::string encoded;
    encoded.reserve(bytes.size());
    for (const char c : bytes) {
        // Only the RFC 3986 unreserved characters stay; a b/é becomes a%20b%2F%C3%A9.
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += c;
        } else {
            appendHexByte(encoded, "%", static_cast<unsigned char>(c));
        }
    }
    return encoded;
}

std::string escapeJsonInScript(std::string_view text) {
    std::string escaped = "\"";
    escaped.reserve(text.size() + 2U);
    forEachCharacter(text, [&](char32_t point) {
        switch (point) {
        case '"': escaped += "\\\""; return;
        case '\\': escaped += "\\\\"; return;
        case '\n': escaped += "\\n"; return;
        case '\r': escaped += "\\r"; return;
        case '\t': escaped += "\\t"; return;
        default: break;
        }
        // Escaping <, > and & keeps the string from closing its script element or forming markup.
        // U+2028 and U+2029 are escaped as well, since they are line terminators in JavaScript.
        if (point == '<' || point == '>' || point == '&' || point == 0x2028 || point == 0x2029 || isHidden(point)) {
            if (point > 0xFFFF) {
                // A noncharacter beyond the first plane, as a surrogate pair.
                const char32_t offset = point - 0x10000;
                appendJsonEscape(escaped, 0xD800 + (offset >> 10U));
                appendJsonEscape(escaped, 0xDC00 + (offset & 0x3FFU));
            } else {
                appendJsonEscape(escaped, point);
            }
            return;
        }
        appendUtf8(escaped, point);
    });
    escaped += '"';
    return escaped;
}
