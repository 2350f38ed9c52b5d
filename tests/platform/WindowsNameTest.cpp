/*
 * Tests the Windows name checks and conversions from platform/windowsName.h against tables of
 * rows. windowsNameFault judges one path component, mayBeShortName tells whether a component could
 * be an 8.3 short name, and disallowedWindowsCharacter scans a whole path. windowsNameOf turns
 * bytes into UTF-16, and utf8Of turns UTF-16 back into bytes. Each parameterised suite names its
 * tests by the row's name, so names must be unique and use only letters, digits and underscores.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/windowsName.h"

namespace {

// One row for windowsNameFault: refused is true when the function should return a non-null reason
// for component.
struct NameCase {
    const char* name;
    std::string component;
    bool refused;
};

class WindowsNameFault : public testing::TestWithParam<NameCase> {};

TEST_P(WindowsNameFault, RefusesAsTheRowSays) {
    // A null result means the component is accepted; the reason text appears only in the failure
    // message.
    const char* fault = windowsNameFault(GetParam().component);
    // Only whether a reason came back is compared, so rewording a reason breaks no row here.
    EXPECT_EQ(fault != nullptr, GetParam().refused)
        << "component '" << GetParam().component << "': " << (fault != nullptr ? fault : "accepted");
}

// Trailing dots and spaces are refused, so "..." and ". ." count as refused, while "" and "." are
// passed over. Any colon is refused. Device names are refused in any case, with any extension, and
// with blanks before the dot. COM and LPT are refused only with a single digit 1 to 9 or the
// superscript rows, given as UTF-8 or Latin-1 bytes. A device name is refused only as the part
// before the first dot, so "x.con", "CONSOLE" and "nul_1.png" pass. Control bytes and wildcards
// are not refused here.
INSTANTIATE_TEST_SUITE_P(
    Rows, WindowsNameFault,
    testing::Values(
        NameCase {"PlainName", "atlas_0.png", false},
        NameCase {"NoExtension", "README", false},
        NameCase {"LeadingDot", ".hidden", false},
        NameCase {"InnerDotsAndSpaces", "a. b .c", false},
        NameCase {"EmptyIsPassedOver", "", false},
        NameCase {"DotIsPassedOver", ".", false},
        NameCase {"ParentFolder", "..", true},
        NameCase {"ThreeDotsBecomeNothing", "...", true},
        NameCase {"DotSpaceDot", ". .", true},
        NameCase {"ParentWithTrailingSpace", ".. ", true},
        NameCase {"TrailingDot", "name.", true},
        NameCase {"TrailingSpace", "name ", true},
        NameCase {"DriveLetter", "C:", true},
        NameCase {"DriveRelative", "C:x", true},
        NameCase {"AlternateStream", "name:stream", true},
        NameCase {"StreamType", "name::$DATA", true},
        NameCase {"ControlByteIsLeftToTheSystem", std::string("a\x01" "b"), false},
        NameCase {"WildcardIsLeftToTheSystem", "a*.png", false},
        NameCase {"Con", "CON", true},
        NameCase {"ConLowerCase", "con", true},
        NameCase {"ConWithExtension", "Con.png", true},
        NameCase {"ConWithTwoExtensions", "con.tar.gz", true},
        NameCase {"ConBlanksBeforeExtension", "CON  .txt", true},
        NameCase {"Prn", "prn.txt", true},
        NameCase {"Aux", "AUX", true},
        NameCase {"Nul", "nul.json", true},
        NameCase {"ConsoleInput", "CONIN$", true},
        NameCase {"ConsoleOutput", "conout$.x", true},
        NameCase {"Com1", "COM1", true},
        NameCase {"Com9Extension", "com9.png", true},
        NameCase {"Lpt5", "Lpt5", true},
        NameCase {"ComSuperscriptOne", "COM\xC2\xB9", true},
        NameCase {"ComSuperscriptOneInLatin1", "COM\xB9", true},
        NameCase {"LptSuperscriptThreeInLatin1WithExtension", "lpt\xB3.txt", true},
        NameCase {"LptSuperscriptThree", "lpt\xC2\xB3.txt", true},
        NameCase {"Com0IsAName", "COM0", false},
        NameCase {"Com10IsAName", "COM10", false},
        NameCase {"ComAloneIsAName", "COM", false},
        NameCase {"DeviceAsPrefixIsAName", "CONSOLE", false},
        NameCase {"DeviceAfterDotIsAName", "x.con", false},
        NameCase {"DeviceInsideIsAName", "nul_1.png", false},
        NameCase {"Utf8Name", "\xE5\x9B\xBE.png", false},
        NameCase {"Latin1Byte", "\xE9t\xE9", false}),
    [](const testing::TestParamInfo<NameCase>& row) { return std::string(row.param.name); });

// One row for mayBeShortName: shortForm is its expected result for component.
struct ShortFormCase {
    const char* name;
    std::string component;
    bool shortForm;
};

class MayBeShortName : public testing::TestWithParam<ShortFormCase> {};

TEST_P(MayBeShortName, TellsTheShortFormAsTheRowSays) {
    EXPECT_EQ(mayBeShortName(GetParam().component), GetParam().shortForm) << GetParam().component;
}

// A short form is 1 to 8 characters, then optionally one dot and 1 to 3 characters, and a tilde is
// allowed. Valid UTF-8 counts characters: "caf\xC3\xA9.png" has 5 bytes but 4 characters before
// the dot, so it passes. Eight three-byte characters (24 bytes) pass, but nine fail. A lone
// Latin-1 byte counts as one character.
INSTANTIATE_TEST_SUITE_P(
    Rows, MayBeShortName,
    testing::Values(
        ShortFormCase {"WindowsShortName", "LONGRE~1.PNG", true},
        ShortFormCase {"LowerCase", "longre~1.png", true},
        ShortFormCase {"HashedWithoutExtension", "LONG~I52", true},
        ShortFormCase {"OneCharacter", "a", true},
        ShortFormCase {"EightAndThree", "ABCDEFGH.TXT", true},
        ShortFormCase {"OneCharacterExtension", "A.B", true},
        ShortFormCase {"NineBeforeTheDot", "ABCDEFGHI", false},
        ShortFormCase {"NineBeforeAnExtension", "ABCDEFGHI.TXT", false},
        ShortFormCase {"FourAfterTheDot", "ABCDEFGH.TEXT", false},
        ShortFormCase {"TwoDots", "A.B.C", false},
        ShortFormCase {"NothingBeforeTheDot", ".abc", false},
        ShortFormCase {"Empty", "", false},
        ShortFormCase {"LongName", "LongResourceName", false},
        ShortFormCase {"TemporaryName", ".resunpack-partial-12-0", false},
        // Characters, not bytes, are counted.
        ShortFormCase {"Utf8CountsCharacters", "caf\xC3\xA9.png", true},
        ShortFormCase {"EightChineseCharacters", "\xE5\x9B\xBE\xE5\x9B\xBE\xE5\x9B\xBE\xE5\x9B\xBE"
                                                 "\xE5\x9B\xBE\xE5\x9B\xBE\xE5\x9B\xBE\xE5\x9B\xBE",
                       true},
        ShortFormCase {"NineChineseCharacters", "\xE5\x9B\xBE\xE5\x9B\xBE\xE5\x9B\xBE\xE5\x9B\xBE"
                                                "\xE5\x9B\xBE\xE5\x9B\xBE\xE5\x9B\xBE\xE5\x9B\xBE\xE5\x9B\xBE",
                       false},
        ShortFormCase {"Latin1Byte", "caf\xE9.png", true}),
    [](const testing::TestParamInfo<ShortFormCase>& row) { return std::string(row.param.name); });

// One row for windowsNameOf: bytes goes in and windowsName is the UTF-16 expected back.
struct ConversionCase {
    const char* name;
    std::string bytes;
    std::u16string windowsName;
};

class WindowsNameOf : public testing::TestWithParam<ConversionCase> {};

TEST_P(WindowsNameOf, ConvertsAsTheRowSays) {
    EXPECT_EQ(windowsNameOf(GetParam().bytes), GetParam().windowsName);
}

// Starting from the expected UTF-16, rows whose bytes were not UTF-8 still check that utf8Of
// produces bytes windowsNameOf reads as UTF-8.
TEST_P(WindowsNameOf, Utf8OfGivesValidUtf8Back) {
    // Valid UTF-8 goes there and back unchanged; other bytes come back as
    // the UTF-8 of the Latin-1 characters they were taken as.
    EXPECT_EQ(windowsNameOf(utf8Of(GetParam().windowsName)), GetParam().windowsName);
}

// Any invalid sequence turns the whole string into Latin-1, one character per byte. Invalid means
// a lone high byte, a truncated or overlong sequence, an encoded surrogate, or a value above
// U+10FFFF. In "\xC3\xA9\xFF" the first two bytes alone would give one character, but the FF makes
// three. A four-byte sequence becomes a surrogate pair.
INSTANTIATE_TEST_SUITE_P(
    Rows, WindowsNameOf,
    testing::Values(
        ConversionCase {"Ascii", "a/b.png", u"a/b.png"},
        ConversionCase {"TwoByteSequence", "caf\xC3\xA9", u"caf\u00E9"},
        ConversionCase {"ThreeByteSequence", "\xE5\x9B\xBE", u"\u56FE"},
        ConversionCase {"FourByteSequenceIsAPair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        ConversionCase {"LoneHighByteIsLatin1", "caf\xE9", u"caf\u00E9"},
        ConversionCase {"OneBadByteMakesAllLatin1", "\xC3\xA9\xFF", u"\u00C3\u00A9\u00FF"},
        ConversionCase {"TruncatedSequence", "a\xE5\x9B", u"a\u00E5\u009B"},
        ConversionCase {"OverlongSlash", "\xC0\xAF", u"\u00C0\u00AF"},
        ConversionCase {"OverlongThreeBytes", "\xE0\x80\xAF", u"\u00E0\u0080\u00AF"},
        ConversionCase {"EncodedSurrogate", "\xED\xA0\x80", u"\u00ED\u00A0\u0080"},
        ConversionCase {"AboveUnicode", "\xF4\x90\x80\x80", u"\u00F4\u0090\u0080\u0080"},
        ConversionCase {"GbkBytes", "\xB1\xB3\xBE\xB0", u"\u00B1\u00B3\u00BE\u00B0"}),
    [](const testing::TestParamInfo<ConversionCase>& row) { return std::string(row.param.name); });

// One row for disallowedWindowsCharacter over a whole path, not a single component.
struct DisallowedCase {
    const char* name;
    std::string path;
    std::optional<std::string> shown; // the character as the reason names it; nothing: no reason
};

class DisallowedWindowsCharacter : public testing::TestWithParam<DisallowedCase> {};

TEST_P(DisallowedWindowsCharacter, NamesTheFirstOne) {
    // An empty optional means the path holds no disallowed character.
    const std::optional<std::string> reason = disallowedWindowsCharacter(GetParam().path);
    if (!GetParam().shown) {
        EXPECT_EQ(reason, std::nullopt);
    } else {
        // The reason text is compared in full, so its wording is part of what these rows fix.
        EXPECT_EQ(reason, "the name holds '" + *GetParam().shown +
                              "', a character Windows does not allow in file names");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DisallowedWindowsCharacter,
    testing::Values(DisallowedCase {"PlainPath", "C:\\games\\Main.rsb", std::nullopt},
                    DisallowedCase {"ForwardSlashes", "out/sub/a.png", std::nullopt},
                    DisallowedCase {"DriveRelative", "z:Main.rsb", std::nullopt},
                    DisallowedCase {"LongForm", "\\\\?\\C:\\x\\y.rsb", std::nullopt},
                    DisallowedCase {"DeviceForm", "\\\\.\\NUL", std::nullopt},
                    DisallowedCase {"Share", "\\\\server\\share\\a.rsb", std::nullopt},
                    DisallowedCase {"NonAsciiAndDelete", "\xE5\x9B\xBE\xC2\x9B\x7F.png", std::nullopt},
                    DisallowedCase {"Less", "a<b", "<"}, DisallowedCase {"Greater", "a>b", ">"},
                    DisallowedCase {"Quote", "a\"b", "\""}, DisallowedCase {"Bar", "a|b", "|"},
                    DisallowedCase {"Question", "a?b", "?"}, DisallowedCase {"Star", "a*b", "*"},
                    DisallowedCase {"ColonPastTheDrive", "C:\\a:b\\c", ":"},
                    DisallowedCase {"ColonWithoutDrive", "1:x", ":"},
                    DisallowedCase {"QuestionPastTheLongForm", "\\\\?\\C:\\a?b", "?"},
                    DisallowedCase {"ZeroByte", std::string("a\0b", 3), "\\x00"},
                    DisallowedCase {"Escape", "\x1B]0;x", "\\x1B"},
                    DisallowedCase {"UnitSeparator", "a\x1F", "\\x1F"},
                    DisallowedCase {"FirstCounts", "dir*/a<b", "*"}),
    [](const testing::TestParamInfo<DisallowedCase>& row) { return std::string(row.param.name); });

// An unpaired high or low surrogate becomes EF BF BD, the UTF-8 of U+FFFD, while a proper pair
// becomes one four-byte sequence.
TEST(Utf8Of, UnpairedSurrogateBecomesReplacementCharacter) {
    EXPECT_EQ(utf8Of(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf8Of(u"\xDC00"), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8Of(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

} // namespace
