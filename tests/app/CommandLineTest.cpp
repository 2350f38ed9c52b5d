/*
 * Tests parseCommandLine and usageText. A parameterised table of argument lists must each fail
 * with a non-empty error. Single cases then check the interactive default, every option's value,
 * the "--" separator, output folder clashes under -o, size suffixes and compression names. Each
 * case passes an argument vector and reads either the returned line's fields or the error text.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

// name becomes the test's suffix through the lambda at the end of INSTANTIATE_TEST_SUITE_P, so it
// may hold only letters, digits and underscores, as googletest requires for parameter names.
struct BadLine {
    const char* name;
    std::vector<std::string> arguments;
};

class BadCommandLine : public testing::TestWithParam<BadLine> {};

// Both checks are needed: a parser that fails without a reason, or that writes an error but still
// returns a line, fails here.
TEST_P(BadCommandLine, IsRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(parseCommandLine(GetParam().arguments, error).has_value());
    EXPECT_FALSE(error.empty());
}

// Rows cover unknown options, options missing their value, empty values, options given twice (-j
// and --jobs count as one option), unknown units, and folder clashes. BudgetTwoUnits shows the
// unit is a single letter. BudgetPast64Bits: 17000000 * 2^40 is 18691697672192000000, above the
// 64-bit maximum of 18446744073709551615, while 16T in a later test fits.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadCommandLine,
    testing::Values(BadLine {"UnknownOption", {"a.obb", "--frobnicate"}}, BadLine {"MissingIndexValue", {"a.obb", "-f"}},
                    BadLine {"OnlyOptions", {"--skip-unknown"}}, BadLine {"ListWithoutPackage", {"--list"}},
                    BadLine {"OnlyWithoutPattern", {"a.obb", "--only"}},
                    BadLine {"OnlyWithEmptyPattern", {"a.obb", "--only", ""}},
                    BadLine {"SameNameTwiceIntoOneFolder", {"x/a.obb", "y/a.obb", "-o", "out"}},
                    BadLine {"SamePackageTwiceIntoOneFolder", {"a.obb", "-o", "out", "a.obb"}},
                    BadLine {"IndexTwice", {"a.obb", "-f", "x", "-f", "y"}},
                    BadLine {"EmptyIndex", {"a.obb", "-f", ""}}, BadLine {"EmptyOutputFolder", {"a.obb", "-o", ""}},
                    BadLine {"EmptyJobs", {"a.obb", "--jobs", ""}},
                    BadLine {"ZeroJobs", {"a.obb", "--jobs", "0"}}, BadLine {"WordJobs", {"a.obb", "-j", "many"}},
                    BadLine {"BudgetWithoutValue", {"a.obb", "--max-output"}},
                    BadLine {"BudgetUnknownUnit", {"a.obb", "--max-output", "5X"}},
                    BadLine {"BudgetTwoUnits", {"a.obb", "--max-output", "5MB"}},
                    BadLine {"BudgetNegative", {"a.obb", "--max-output", "-5"}},
                    BadLine {"BudgetPast64Bits", {"a.obb", "--max-output", "17000000T"}},
                    BadLine {"UnknownCompression", {"a.obb", "--compression", "fastest"}},
                    BadLine {"MissingCompression", {"a.obb", "--compression"}},
                    BadLine {"CompressionTwice", {"a.obb", "--compression", "fast", "--compression", "best"}},
                    BadLine {"JobsTwiceInTwoSpellings", {"a.obb", "-j", "2", "--jobs", "4"}},
                    BadLine {"BudgetTwice", {"a.obb", "--max-output", "1G", "--max-output", "2G"}}),
    [](const testing::TestParamInfo<BadLine>& row) { return row.param.name; });

// Unlike the OnlyOptions row, where --skip-unknown alone is refused, an empty vector is accepted
// and gives the interactive run.
TEST(CommandLine, NoArgumentsIsTheInteractiveRun) {
    std::string error;
    const auto line = parseCommandLine({}, error);
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(line->interactive);
    EXPECT_TRUE(line->packagePaths.empty());
}

// Also pins every default this line does not set: no --all, no patterns, extracted files not kept,
// no listing, no gallery and standard compression. -f may come before the package.
TEST(CommandLine, ArgumentModeTakesEveryOption) {
    std::string error;
    const auto line = parseCommandLine({"-f", "index.json", "pkg.obb", "-o", "out", "--skip-unknown", "-j", "3"}, error);
    ASSERT_TRUE(line.has_value()) << error;
    EXPECT_FALSE(line->interactive);
    EXPECT_EQ(line->packagePaths, std::vector<std::string> {"pkg.obb"});
    EXPECT_EQ(line->indexPath, "index.json");
    EXPECT_EQ(line->outputFolder, "out");
    EXPECT_TRUE(line->skipUnknown);
    EXPECT_EQ(line->jobs, 3U);
    EXPECT_FALSE(line->extractAll);
    EXPECT_TRUE(line->onlyPatterns.empty());
    EXPECT_FALSE(line->keepExtracted);
    EXPECT_FALSE(line->list);
    EXPECT_FALSE(line->gallery);
    EXPECT_EQ(line->compression, PngCompression::standard);
}

// --only takes the very next argument even when it starts with '-', so "-x" is a pattern and not
// an option. Packages and flags may interleave in any order.
TEST(CommandLine, TakesThePackagesAndPatternsInOrderWithTheSelectionOptions) {
    std::string error;
    const auto line = parseCommandLine({"a.obb", "--only", "img/*", "--all", "b.rsb", "--keep-extracted", "--only",
                                        "-x", "c.rsb.smf", "--list", "-o", "out", "--gallery"},
                                       error);
    ASSERT_TRUE(line.has_value()) << error;
    EXPECT_EQ(line->packagePaths, (std::vector<std::string> {"a.obb", "b.rsb", "c.rsb.smf"}));
    EXPECT_EQ(line->onlyPatterns, (std::vector<std::string> {"img/*", "-x"})) << "a pattern may start with '-'";
    EXPECT_TRUE(line->extractAll);
    EXPECT_TRUE(line->keepExtracted);
    EXPECT_TRUE(line->list);
    EXPECT_TRUE(line->gallery);
}

// After the first "--", a second "--" and "--list" are package names too, so list stays false;
// options before it still apply.
TEST(CommandLine, EveryArgumentAfterTwoDashesIsAPackage) {
    std::string error;
    const auto line = parseCommandLine({"-f", "index.json", "--", "-x.rsb", "--list", "--", "b.rsb"}, error);
    ASSERT_TRUE(line.has_value()) << error;
    EXPECT_EQ(line->packagePaths, (std::vector<std::string> {"-x.rsb", "--list", "--", "b.rsb"}));
    EXPECT_FALSE(line->list);
    EXPECT_EQ(line->indexPath, "index.json");
    // "--" with nothing after it still leaves no package, which is refused.
    EXPECT_FALSE(parseCommandLine({"--skip-unknown", "--"}, error).has_value()) << "no package given";
}

// A shared file name is refused only with -o and without --list; different names from one source
// folder never clash.
TEST(CommandLine, SeveralPackagesOfOneNameAreFineWithoutAnOutputFolderOrWhenListed) {
    std::string error;
    EXPECT_TRUE(parseCommandLine({"x/a.obb", "y/a.obb"}, error).has_value()) << error;
    EXPECT_TRUE(parseCommandLine({"x/a.obb", "y/a.obb", "-o", "out", "--list"}, error).has_value()) << error;
    EXPECT_TRUE(parseCommandLine({"x/a.obb", "x/b.obb", "-o", "out"}, error).has_value()) << error;
}

// With -o, each package goes to OUTDIR/~NAME: two packages are refused when
// the system would take their folders for one. On Windows letter case does
// not tell names apart, nor do trailing dots; on POSIX every byte does, a
// backslash included.
TEST(CommandLine, PackagesWhoseFoldersTheSystemTakesForOneAreRefused) {
    // Two package paths and the expected outcome on each platform.
    struct Row {
        const char* first;
        const char* second;
        bool refusedOnWindows;
        bool refusedOnPosix;
    };
    // On Windows the backslash separates folders, so "x/a\\b.rsb" names b.rsb there and clashes
    // with "b.rsb"; on POSIX it does not. "a.rsb" and "a.rsb.smf" differ, so the whole file name
    // counts, extensions included.
    const Row rows[] = {
        {"x/a.rsb", "y/a.rsb", true, true},
        {"x/Main.rsb", "y/main.rsb", true, false},
        {"x/MAIN.RSB", "main.rsb", true, false},
        {"x/\xC3\x89t\xC3\xA9.rsb", "y/\xC3\xA9T\xC3\x89.rsb", true, false}, // "Été", "éTÉ"
        {"x/a.rsb.", "y/a.rsb", true, false},
        {"x/a\\b.rsb", "b.rsb", true, false},
        {"x/a\\b.rsb", "y/a\\b.rsb", true, true},
        {"x/a.rsb", "y/b.rsb", false, false},
        {"x/a.rsb", "y/a.rsb.smf", false, false},
    };
#ifdef _WIN32
    constexpr bool windows = true;
#else
    constexpr bool windows = false;
#endif
    for (const Row& row : rows) {
        std::string error;
        // Only two packages and -o are given, so any refusal here comes from the folder clash, and
        // the error must say so.
        const bool refused = !parseCommandLine({row.first, row.second, "-o", "out"}, error).has_value();
        EXPECT_EQ(refused, windows ? row.refusedOnWindows : row.refusedOnPosix)
            << row.first << " and " << row.second << ": " << error;
        if (refused) {
            EXPECT_NE(error.find("would share the folder"), std::string::npos) << error;
        }
    }
}

// Each option is searched for with its placeholder, so renaming a placeholder in the usage text
// fails this test.
TEST(CommandLine, UsageNamesEveryOption) {
    const std::string usage = usageText();
    for (const char* option : {"-f INDEX", "-o OUTDIR", "--skip-unknown", "--jobs N", "--all", "--only PATTERN",
                               "--keep-extracted", "--list", "--help", "--version", "--max-output SIZE",
                               "--compression fast|default|best", "--gallery"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

// A letter after the number multiplies it by 1024 per step: K by 2^10 up to T by 2^40. For example
// "3m" is 3 << 20 = 3145728 bytes, which also shows a lowercase unit is taken. No letter means
// plain bytes, and 0 is accepted.
TEST(CommandLine, OutputBudgetTakesBytesOrPowersOf1024) {
    struct Row {
        const char* text;
        std::uint64_t bytes;
    };
    for (const Row& row : {Row {"0", 0}, Row {"1000", 1000}, Row {"2K", 2048}, Row {"3m", 3U << 20},
                           Row {"5G", std::uint64_t {5} << 30}, Row {"16T", std::uint64_t {16} << 40}}) {
        std::string error;
        const auto line = parseCommandLine({"a.obb", "--max-output", row.text}, error);
        ASSERT_TRUE(line.has_value()) << row.text << ": " << error;
        EXPECT_EQ(line->maxOutput, row.bytes) << row.text;
    }
}

// The name "default" maps to PngCompression::standard.
TEST(CommandLine, CompressionNamesPickTheirSettings) {
    const std::pair<const char*, PngCompression> names[] = {
        {"fast", PngCompression::fast}, {"default", PngCompression::standard}, {"best", PngCompression::best}};
    for (const auto& [name, compression] : names) {
        std::string error;
        const auto line = parseCommandLine({"pkg.obb", "--compression", name}, error);
        ASSERT_TRUE(line.has_value()) << name << ": " << error;
        EXPECT_EQ(line->compression, compression) << name;
    }
}

} // namespace
