#include "core/matchesPattern.h"

#include <vector>

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The bytes of the character at `at` in `text`: a whole UTF-8 sequence where
// one starts there, else the one byte.
std::size_t characterLength(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte < 0xC2U ? 1U : byte < 0xE0U ? 2U : byte < 0xF0U ? 3U : byte < 0xF5U ? 4U : 1U;
    if (length == 1U || length > text.size() - at) {
        return 1U;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0U) != 0x80U) {
            return 1U;
        }
    }
    return length;
}

// Both levels use the same walk: units of the pattern are matched in order,
// and on a mismatch only the most recent star is given one more step of the
// subject. Every stretch between two stars takes a fixed run of the subject
// from wherever it starts, so placing it at its earliest fit is never worse
// than a later one, and the walk needs no deeper backtracking: it takes at
// most (pattern units) x (subject units) unit comparisons.
// `take(p, s)` is how many units of the subject pattern unit p matches at s
// (0 when it does not), `step(s)` how many a star gives up at s; both are
// at least 1 where they are asked and at most what is left of the subject.
template <typename IsStar, typename Take, typename Step>
bool starWalk(std::size_t patternCount, std::size_t subjectCount, IsStar isStar, Take take, Step step) {
    std::size_t p = 0;
    std::size_t s = 0;
    bool haveStar = false;
    std::size_t starAt = 0;     // the pattern unit after the last star
    std::size_t resumeFrom = 0; // where in the subject the last star would take more
    while (s < subjectCount) {
        std::size_t taken = 0;
        if (p < patternCount && isStar(p)) {
            haveStar = true;
            starAt = ++p;
            resumeFrom = s;
        } else if (p < patternCount && (taken = take(p, s)) != 0) {
            ++p;
            s += taken;
        } else if (haveStar) {
            p = starAt;
            resumeFrom += step(resumeFrom);
            s = resumeFrom;
        } else {
            return false;
        }
    }
    while (p < patternCount && isStar(p)) {
        ++p;
    }
    return p == patternCount;
}

// Within one component `?` takes one character of the name (all the bytes
// of a UTF-8 character, a Chinese name's as much as a Latin one's), and a
// star gives up a character at a time. A literal run of valid UTF-8 can only
// match at a character's start, so comparing it byte by byte keeps to
// characters too.
bool componentMatches(std::string_view pattern, std::string_view name) {
    return starWalk(
        pattern.size(), name.size(), [&](std::size_t p) { return pattern[p] == '*'; },
        [&](std::size_t p, std::size_t s) -> std::size_t {
            if (pattern[p] == '?') {
                return characterLength(name, s);
            }
            return pattern[p] == name[s] ? 1U : 0U;
        },
        [&](std::size_t s) { return characterLength(name, s); });
}

} // namespace

void splitPathComponents(std::string_view text, std::vector<std::string_view>& components) {
    components.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isSeparator(text[i])) {
            components.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
}

CompiledPattern::CompiledPattern(std::string_view pattern) : text_(pattern) {
    std::vector<std::string_view> components;
    splitPathComponents(text_, components);
    parts_.reserve(components.size());
    for (const std::string_view component : components) {
        parts_.push_back(Part {static_cast<std::size_t>(component.data() - text_.data()), component.size(),
                               component == "**",
                               !component.empty() && component.find_first_not_of('*') == std::string_view::npos,
                               component.find_first_of("*?") == std::string_view::npos});
    }
}

bool CompiledPattern::matches(std::span<const std::string_view> pathComponents) const {
    return starWalk(
        parts_.size(), pathComponents.size(), [&](std::size_t p) { return parts_[p].anyComponents; },
        [&](std::size_t p, std::size_t s) {
            // Most components of most patterns are plain names or a lone
            // star: those are decided without the walk.
            const Part& part = parts_[p];
            const std::string_view component(text_.data() + part.offset, part.length);
            const bool matched = part.literal ? component == pathComponents[s]
                                              : part.anyName || componentMatches(component, pathComponents[s]);
            return matched ? std::size_t {1} : std::size_t {0};
        },
        [](std::size_t) { return std::size_t {1}; });
}

bool matchesPattern(std::string_view pattern, std::string_view path) {
    std::vector<std::string_view> pathParts;
    splitPathComponents(path, pathParts);
    return CompiledPattern(pattern).matches(pathParts);
}
