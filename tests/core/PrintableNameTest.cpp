/*
 * Checks printableName, which returns a stored name with each byte a terminal would act on written
 * as \xNN and every other byte copied as it is. The table covers C0 controls and DEL, C1 controls
 * both as two-byte UTF-8 sequences and as lone bytes, and byte runs that are not well-formed
 * UTF-8. In the malformed runs, lead bytes and continuation bytes above 0x9F stay, while each byte
 * from 0x80 to 0x9F is escaped. A byte from that range that continues a well-formed character is
 * kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/printableName.h"

namespace {

struct NameCase {
    const char* name;
    std::string stored;
    std::string shown;
};

class PrintableName : public testing::TestWithParam<NameCase> {};

// What a terminal would act on is shown as \xNN; every other byte, UTF-8
// text included, stays as it is.
TEST_P(PrintableName, ShowsWhatATerminalWouldActOnAsHex) {
    // The second argument names one control byte to leave as it is. Here that byte is the tab, so
    // the TabKept row stays unescaped.
    EXPECT_EQ(printableName(GetParam().stored, '\t'), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PrintableName,
    testing::Values(NameCase {"Plain", "img/a.ptx", "img/a.ptx"},
                    NameCase {"EscapeAndBell", "a\x1B]0;x\x07", "a\\x1B]0;x\\x07"},
                    NameCase {"Delete", "a\x7F", "a\\x7F"},
                    NameCase {"TabKept", "a\tb", "a\tb"},
                    NameCase {"C1CsiInUtf8", "a\xC2\x9B" "2J", "a\\xC2\\x9B2J"},
                    NameCase {"C1OscInUtf8", "\xC2\x9D" "0;t", "\\xC2\\x9D0;t"},
                    NameCase {"FirstAndLastC1", "\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F"},
                    NameCase {"LoneC1Byte", "a\x9B" "2J", "a\\x9B2J"},
                    NameCase {"Utf8TextKept", "caf\xC3\xA9/\xE4\xB8\xAD", "caf\xC3\xA9/\xE4\xB8\xAD"},
                    NameCase {"NoBreakSpaceKept", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
                    NameCase {"ContinuationOfAThreeByteCharacterKept", "\xE2\x80\x9C", "\xE2\x80\x9C"},
                    NameCase {"CutSequenceBeforeC1", "\xE2\x9B", "\xE2\\x9B"},
                    NameCase {"OverlongEscape", "\xE0\x80\x9B[2J", "\xE0\\x80\\x9B[2J"},
                    NameCase {"FourByteOverlongEscape", "\xF0\x80\x80\x9B", "\xF0\\x80\\x80\\x9B"},
                    NameCase {"Surrogate", "\xED\xA0\x80", "\xED\xA0\\x80"},
                    NameCase {"BeyondU10FFFF", "\xF4\x90\x80\x80", "\xF4\\x90\\x80\\x80"}),
    [](const testing::TestParamInfo<NameCase>& row) { return row.param.name; });

TEST(PrintableName, WithoutAKeptByteShowsTabsToo) { EXPECT_EQ(printableName("a\tb"), "a\\x09b"); }

} // namespace
