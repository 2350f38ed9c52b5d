/*
 * Tests the POSIX path and file helpers. These resolve a typed reply or a command-line argument to
 * an absolute path and prompt for a file through a Console. They also split a path only at '/' and
 * refuse to read what is not a small regular file. readExactly must report a short read, and
 * openFolderPath must refuse a path holding a NUL byte. Tests that create files use a TempFolder
 * and rely on relative names landing in its path.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

struct ResolveCase {
    const char* name;
    std::string reply;
    std::string expected;
};

class ResolveChosenPath : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveChosenPath, TrimsQuotesAndMakesAbsolute) {
    // Every case resolves against the base folder /work/here with /home/me as the home folder.
    EXPECT_EQ(resolveChosenPath(GetParam().reply, "/work/here", std::string("/home/me")), GetParam().expected);
}

// Typed replies get shell-like treatment: surrounding blanks trimmed, one pair of matching quotes
// removed, and '\'' inside single quotes read as one quote. Only a leading "~/" means the home
// folder. Unmatched quotes stay part of a relative name. A reply that ends up empty, even from
// blanks or '', stays empty rather than becoming the base folder.
INSTANTIATE_TEST_SUITE_P(
    Replies, ResolveChosenPath,
    testing::Values(ResolveCase {"Absolute", "/games/a.obb", "/games/a.obb"},
                    ResolveCase {"Relative", "data/a.obb", "/work/here/data/a.obb"},
                    ResolveCase {"SurroundingBlanks", " \t/games/a b.obb  \r", "/games/a b.obb"},
                    ResolveCase {"SingleQuotes", "'/games/a b.obb'", "/games/a b.obb"},
                    ResolveCase {"DoubleQuotesAroundRelative", "\"x.rsb\"", "/work/here/x.rsb"},
                    ResolveCase {"QuoteInsideSingleQuotes", "'/games/it'\\''s.obb' ", "/games/it's.obb"},
                    ResolveCase {"TwoQuotesInsideSingleQuotes", "'/a'\\''b'\\''c'", "/a'b'c"},
                    ResolveCase {"QuoteSequenceInDoubleQuotesKept", "\"/a'\\''b\"", "/a'\\''b"},
                    ResolveCase {"MismatchedQuotesKept", "'/games/a.obb\"", "/work/here/'/games/a.obb\""},
                    ResolveCase {"HomeFolder", "~/pkg/a.obb", "/home/me/pkg/a.obb"},
                    ResolveCase {"TildeInsideNameIsPlain", "~a.obb", "/work/here/~a.obb"},
                    ResolveCase {"Empty", "", ""},
                    ResolveCase {"OnlyBlanks", "   ", ""},
                    ResolveCase {"EmptyQuotes", "''", ""}),
    [](const testing::TestParamInfo<ResolveCase>& row) { return row.param.name; });

// A command-line argument is a name as the shell passed it.
TEST(ResolveGivenPath, KeepsTheNameAsItIs) {
    // None of the typed-reply rules apply here: blanks, quotes and a tilde stay in the name, only
    // a relative name is joined to the base, and an empty name stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"/games/a.obb", "/games/a.obb"},
        {"data/a.obb", "/work/here/data/a.obb"},
        {" a.obb ", "/work/here/ a.obb "},
        {"'a.obb'", "/work/here/'a.obb'"},
        {"~/a.obb", "/work/here/~/a.obb"},
        {"", ""},
    };
    // The name is printed in brackets so that blanks in a failing case stay visible.
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(resolveGivenPath(given, "/work/here"), expected) << "[" << given << "]";
    }
}

TEST(ChooseFile, PromptsReadsOneLineAndPrintsThePath) {
    ConsoleCapture capture("/pkg/a.obb\nrest\n");
    const fs::path before = fs::current_path();
    // With no path given, the prompt "Path : " is written, one line is read (the "rest" line is
    // left), and the chosen path follows the prompt.
    EXPECT_EQ(chooseFile(capture.console(), std::nullopt), "/pkg/a.obb");
    EXPECT_EQ(capture.output(), "Path : /pkg/a.obb\n");
    // Choosing a file must not change the working directory.
    EXPECT_EQ(fs::current_path(), before);
}

TEST(ChooseFile, EndOfInputIsACancelledChoice) {
    ConsoleCapture capture("");
    EXPECT_EQ(chooseFile(capture.console(), std::nullopt), "");
    // End of input still ends the prompt line, and the empty path stands for a cancelled choice.
    EXPECT_EQ(capture.output(), "Path : \n");
}

TEST(ChooseFile, GivenPathIsPrintedWithoutPrompt) {
    ConsoleCapture capture("");
    EXPECT_EQ(chooseFile(capture.console(), std::string("/a/b.rsb")), "/a/b.rsb");
    EXPECT_EQ(capture.output(), "/a/b.rsb\n");
}

// A path from the user is the system's path: a backslash is part of a name
// on POSIX, not a separator.
struct SystemPathCase {
    const char* name;
    std::string path;
    std::string fileName;
    std::string folder;
};

class SystemPaths : public testing::TestWithParam<SystemPathCase> {};

TEST_P(SystemPaths, SplitOnlyAtTheSystemsSeparator) {
    EXPECT_EQ(fileNameOf(GetParam().path), GetParam().fileName);
    EXPECT_EQ(folderOf(GetParam().path), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SystemPaths,
    testing::Values(SystemPathCase {"Plain", "/games/main.obb", "main.obb", "/games"},
                    SystemPathCase {"BackslashInName", "/games/my\\pkg.rsb", "my\\pkg.rsb", "/games"},
                    SystemPathCase {"AtTheRoot", "/a.rsb", "a.rsb", "/"},
                    SystemPathCase {"BareName", "a.rsb", "a.rsb", "."},
                    SystemPathCase {"NotUtf8", "/g\xE9/caf\xE9.rsb", "caf\xE9.rsb", "/g\xE9"}),
    [](const testing::TestParamInfo<SystemPathCase>& row) { return row.param.name; });

TEST(ReadWholeFile, ReadsAFileWithABackslashInItsName) {
    TempFolder folder;
    // Written by a relative name and read back under folder.path(), so the working directory must
    // be the temporary folder here.
    std::ofstream("my\\pkg.bin", std::ios::binary) << std::string("\x01\x02\x00\x03", 4);
    std::string reason;
    // The second argument caps the file size; the reason is filled only when reading fails.
    const std::optional<std::string> back = readWholeFile((folder.path() / "my\\pkg.bin").string(), 100, &reason);
    ASSERT_TRUE(back.has_value()) << reason;
    EXPECT_EQ(*back, std::string("\x01\x02\x00\x03", 4));
}

// What is not a readable regular file within the limit gives a reason and
// never a wait or an endless read.
struct UnreadableCase {
    const char* name;
    // Builds whatever the case needs under the temporary folder and returns the path to read.
    std::function<std::string(const fs::path&)> prepare; // gives the path to read
    std::string reason;
};

class ReadWholeFileRefuses : public testing::TestWithParam<UnreadableCase> {};

TEST_P(ReadWholeFileRefuses, WithAReason) {
    TempFolder folder;
    const std::string path = GetParam().prepare(folder.path());
    std::string reason;
    // A limit of 16 bytes, so the 17-byte file in TooLarge is one byte over it.
    EXPECT_FALSE(readWholeFile(path, 16, &reason).has_value());
    EXPECT_EQ(reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadWholeFileRefuses,
    testing::Values(
        UnreadableCase {"Missing", [](const fs::path& root) { return (root / "nothing").string(); },
                        "No such file or directory"},
        UnreadableCase {"Folder", [](const fs::path& root) { return root.string(); }, "Is a directory"},
        UnreadableCase {"Fifo",
                        [](const fs::path& root) {
                            // Opening a FIFO for reading with no writer blocks, so this case hangs
                            // if the file is opened before its kind is checked; /dev/zero likewise
                            // never ends.
                            const fs::path fifo = root / "fifo";
                            EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                            return fifo.string();
                        },
                        "not a regular file"},
        UnreadableCase {"Device", [](const fs::path&) { return std::string("/dev/zero"); }, "not a regular file"},
        // A path typed at a question may hold a NUL byte; cut short there it
        // would name this other file.
        UnreadableCase {"NulByteInThePath",
                        [](const fs::path& root) {
                            std::ofstream(root / "a.rsb") << "package";
                            return (root / "a.rsb").string() + std::string("\0zzz", 4);
                        },
                        "No such file or directory"},
        UnreadableCase {"TooLarge",
                        [](const fs::path& root) {
                            // The refusal's reason names the limit it was held to.
                            std::ofstream(root / "big") << std::string(17, 'x');
                            return (root / "big").string();
                        },
                        "larger than 16 bytes"}),
    [](const testing::TestParamInfo<UnreadableCase>& row) { return row.param.name; });

TEST(OpenFolderPath, APathHoldingANulByteNamesNoFolder) {
    TempFolder folder;
    fs::create_directory("out");
    platform::NativeHandle handle = platform::noHandle();
    // The NUL byte and "/x" after it must not be cut away or followed: the result is ENOENT, the
    // handle stays unset, and nothing named x appears in out.
    EXPECT_EQ(platform::openFolderPath((folder.path() / "out").string() + std::string("\0/x", 3), handle), ENOENT);
    EXPECT_EQ(handle, platform::noHandle());
    EXPECT_FALSE(fs::exists(folder.path() / "out" / "x"));
}

TEST(ReadExactly, SaysWhenTheFileEndsEarly) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The write end is closed after three bytes, so reading five meets end of file.
    ASSERT_EQ(::write(ends[1], "abc", 3), 3);
    ::close(ends[1]);
    std::vector<std::uint8_t> bytes(5);
    // readExactly gives no value on success and a message saying how far it got otherwise.
    EXPECT_EQ(readExactly(ends[0], bytes), "read 3 of its 5 bytes: it became shorter while it was read");
    ::close(ends[0]);
}

TEST(ReadExactly, ReadsAllItIsAskedFor) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "abcdef", 6), 6);
    ::close(ends[1]);
    std::vector<std::uint8_t> bytes(5);
    // Only the five bytes asked for are read, though six are waiting.
    EXPECT_EQ(readExactly(ends[0], bytes), std::nullopt);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcde");
    ::close(ends[0]);
}

} // namespace
