#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "TestLink.h"
#include "core/PathList.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/OutputFolder.h"
#include "platform/Platform.h"
#include "support/TempFolder.h"

// The Windows file layer, run under wine or on Windows.

namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path fromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string contentOf(const fs::path& path) {
    std::error_code missing;
    const std::uintmax_t size = fs::file_size(path, missing);
    if (missing) {
        return "(no file)";
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// An open folder handle, closed at the end of the test.
struct Folder {
    platform::NativeHandle handle = platform::noHandle();
    ~Folder() { platform::closeHandle(handle); }
};

int writeNewFile(platform::NativeHandle folder, const std::string& name, const std::string& bytes) {
    platform::NativeHandle file = platform::noHandle();
    if (const int error = platform::createNewFileAt(folder, name, file); error != 0) {
        return error;
    }
    const int error = platform::writeAll(file, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    const int closeError = platform::closeWrittenFile(file);
    return error != 0 ? error : closeError;
}

TEST(PlatformWindows, CurrentDirectoryKeepsTheDrive) {
    const std::optional<std::string> current = platform::currentDirectory();
    ASSERT_TRUE(current.has_value());
    ASSERT_GE(current->size(), 3U);
    EXPECT_EQ((*current)[1], ':') << *current;
    EXPECT_TRUE(platform::isAbsolutePath(*current));
    EXPECT_TRUE(platform::isAbsolutePath("D:\\a.rsb"));
    EXPECT_TRUE(platform::isAbsolutePath("d:/a.rsb"));
    EXPECT_TRUE(platform::isAbsolutePath("\\\\server\\share\\a.rsb"));
    EXPECT_FALSE(platform::isAbsolutePath("a.rsb"));
    EXPECT_FALSE(platform::isAbsolutePath("sub\\a.rsb"));
}

// "C:x" is x in drive C's current folder and "\x" x at the current drive's
// root: neither may be put below the folder the program started in, nor be
// taken as a path from the drive's root. Packages, -f and -o all go
// through resolveChosenPath.
TEST(PlatformWindows, DriveRelativePathsAreTakenAsTheSystemTakesThem) {
    const TempFolder temp; // the current folder
    const std::string current = utf8(temp.path());
    const std::string drive = current.substr(0, 2);
    EXPECT_FALSE(platform::isAbsolutePath(drive + "pkg.rsb"));
    EXPECT_FALSE(platform::isAbsolutePath("\\pkg.rsb"));
    const std::string elsewhere = "Q:\\elsewhere";
    struct Row {
        std::string given;
        std::string resolved;
    };
    const Row rows[] = {
        {drive + "pkg.rsb", current + "\\pkg.rsb"},
        {drive + "sub\\pkg.rsb", current + "\\sub\\pkg.rsb"},
        {"\\pkg.rsb", drive + "\\pkg.rsb"},
        {"pkg.rsb", elsewhere + "\\pkg.rsb"},
        {drive + "\\a\\pkg.rsb", drive + "\\a\\pkg.rsb"},
        {"\\\\server\\share\\pkg.rsb", "\\\\server\\share\\pkg.rsb"},
    };
    for (const Row& row : rows) {
        const std::string resolved = resolveChosenPath(row.given, elsewhere, std::nullopt);
        EXPECT_EQ(resolved, row.resolved) << row.given;
    }
    // The package's output folder goes beside it, not to the drive's root.
    EXPECT_EQ(folderOf(resolveChosenPath(drive + "Main.rsb", elsewhere, std::nullopt)), current);
}

// A path piped in from a file in another code page need not be UTF-8: its
// bytes are split at the separators as they are (and named as Latin-1 when
// the file is opened), not refused by a conversion.
TEST(PlatformWindows, PathsThatAreNotUtf8AreSplitAsTheyAre) {
    struct Row {
        std::string path, fileName, folder;
    };
    const Row rows[] = {
        {"C:\\g\xE9\\caf\xE9.rsb", "caf\xE9.rsb", "C:\\g\xE9"},
        {"C:caf\xE9.rsb", "caf\xE9.rsb", "C:"},
        {"\\\\server\\sh\xFF\\a\xC3.rsb", "a\xC3.rsb", "\\\\server\\sh\xFF"},
        {"\xE9.rsb", "\xE9.rsb", "."},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(fileNameOf(row.path), row.fileName) << row.path;
        EXPECT_EQ(folderOf(row.path), row.folder) << row.path;
    }
}

// A console is what the user types at; NUL is a character device as a
// console is, but no key ever comes from it.
TEST(PlatformWindows, NulIsNotAConsole) {
    std::FILE* nul = ::_wfopen(L"NUL", L"rb");
    ASSERT_NE(nul, nullptr);
    EXPECT_FALSE(platform::isTerminal(nul));
    std::fclose(nul);
    std::FILE* file = ::_wfopen(L"NUL", L"wb");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(platform::isTerminal(file));
    std::fclose(file);
}

// Messages written into a pipe whose reader has gone: the write error is the
// closed pipe, as on Linux, not the C runtime's "Invalid argument".
TEST(PlatformWindows, APipeWithoutReaderIsABrokenPipe) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    ::CloseHandle(readEnd);
    const int descriptor = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(writeEnd), _O_WRONLY | _O_TEXT);
    ASSERT_NE(descriptor, -1);
    std::FILE* stream = ::_fdopen(descriptor, "w");
    ASSERT_NE(stream, nullptr);
    {
        Console console(stdin, stream, false);
        console.line("a line no one reads");
        EXPECT_EQ(console.writeError(), EPIPE) << platform::errorText(console.writeError());
    }
    std::fclose(stream);
}

// The last words of a run ended from a fault handler are written with
// system calls alone; their lines end as the console's other lines do.
TEST(PlatformWindows, LinesWrittenFromAFaultHandlerEndInCarriageReturnAndLineFeed) {
    TempFolder folder;
    const fs::path file = folder.path() / "out.txt";
    const HANDLE handle =
        ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, handle);
    platform::writeToStandardStreamNow(platform::StandardStream::output, "ResourcePackage : CanNot Read\nNow Exit\n\nlast");
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
    ::CloseHandle(handle);
    EXPECT_EQ(contentOf(file), "ResourcePackage : CanNot Read\r\nNow Exit\r\n\r\nlast");
}

// Paths the user gives (the package, -f, -o) may be longer than MAX_PATH.
TEST(PlatformWindows, UserPathsLongerThanMaxPathWork) {
    const TempFolder temp;
    std::wstring deep = L"\\\\?\\" + temp.path().wstring();
    std::string deepText = utf8(temp.path());
    for (int level = 0; level < 8; ++level) {
        const std::string name = "folder-of-a-long-name-" + std::to_string(level) + std::string(20, 'x');
        deep += L"\\" + fromUtf8(name).wstring();
        deepText += "\\" + name;
        ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr) != 0) << deepText;
    }
    ASSERT_GT(deepText.size(), 300U);
    const HANDLE created = ::CreateFileW((deep + L"\\pkg.rsb").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(created, "12345", 5, &written, nullptr) != 0);
    ::CloseHandle(created);

    platform::NativeHandle file = platform::noHandle();
    std::uint64_t size = 0;
    EXPECT_EQ(platform::openRegularFilePath(deepText + "\\pkg.rsb", file, size), 0);
    platform::closeHandle(file);
    EXPECT_EQ(size, 5U);
    std::string reason;
    EXPECT_EQ(readWholeFile(deepText + "/pkg.rsb", 100, &reason), "12345") << reason;
    // Relative to a long current folder, and an output folder made there.
    EXPECT_EQ(readWholeFile(resolveChosenPath(deepText.substr(utf8(temp.path()).size() + 1) + "\\pkg.rsb",
                                              utf8(temp.path()), std::nullopt),
                            100, &reason),
              "12345")
        << reason;
    Folder out;
    ASSERT_EQ(platform::openFolderPath(deepText + "\\~pkg.rsb\\more", out.handle), 0);
    EXPECT_NE(::GetFileAttributesW((deep + L"\\~pkg.rsb\\more").c_str()), INVALID_FILE_ATTRIBUTES);
    if (!underWine()) {
        // wine gives no handle's full path longer than MAX_PATH, which
        // writing below the folder needs.
        EXPECT_EQ(writeNewFile(out.handle, "Information.json", "{}"), 0);
        EXPECT_NE(::GetFileAttributesW((deep + L"\\~pkg.rsb\\more\\Information.json").c_str()),
                  INVALID_FILE_ATTRIBUTES);
    }
}

// The short (8.3) name the system gives the entry at `path`: its last name
// in the form GetShortPathNameW gives, or "" when it gives none.
std::string shortNameOf(const fs::path& path) {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = ::GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    return length == 0 || length >= buffer.size() ? std::string()
                                                  : utf8(fs::path(std::wstring(buffer.data(), length)).filename());
}

std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

const std::string shortNameRefusal = "a name in the path is the short (8.3) name Windows gives another file or folder";

// A name from the package that is the short (8.3) name Windows gives an entry
// of another long name would reach that entry: a write through it would
// replace another file, a removal remove it, a folder of that name receive
// files meant for another. Every such name is refused, whatever its letter
// case, and what has the long name stays as it was.
// A folder where a file is to go is the reason the file cannot be written,
// as on Linux, not a refused access.
TEST(PlatformWindows, AFolderWhereAFileGoesIsADirectory) {
    const TempFolder temp;
    const fs::path out = temp.path() / "out";
    fs::create_directories(out / "Information.json" / "inside");
    OutputFolder output(utf8(out));
    const std::vector<std::uint8_t> bytes = {'{', '}'};
    EXPECT_EQ(output.writeFile(PathList::fromText("Information.json"), bytes), platform::errorText(EISDIR));
    EXPECT_TRUE(fs::is_directory(out / "Information.json" / "inside"));
}

// A package another program holds open without sharing it (a download or
// a copy still writing it, say) cannot be read, and the reason says why
// rather than "Permission denied".
TEST(PlatformWindows, APackageAnotherProgramHoldsIsInUse) {
    const TempFolder temp;
    const fs::path package = temp.path() / "main.obb";
    std::ofstream(package, std::ios::binary) << "bytes";
    const HANDLE held = ::CreateFileW(package.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    platform::NativeHandle file = platform::noHandle();
    std::uint64_t size = 0;
    EXPECT_EQ(platform::openRegularFilePath(utf8(package), file, size), platform::fileInUseError);
    platform::closeHandle(file);
    ::CloseHandle(held);
    EXPECT_EQ(platform::errorText(platform::fileInUseError), "File in use by another program");
    EXPECT_EQ(platform::openRegularFilePath(utf8(package), file, size), 0);
    EXPECT_EQ(size, 5U);
    platform::closeHandle(file);
}

// In a folder the run made, a name the run has not used is taken to be free
// without asking the system, unless it may be the short name of a file the
// run wrote there: that name is refused as writing at it would be.
TEST(PlatformWindows, AShortNameInAFolderTheRunMadeIsNotTakenToBeFree) {
    const TempFolder temp;
    const fs::path out = temp.path() / "out";
    OutputFolder output(utf8(out));
    const std::vector<std::uint8_t> bytes = {'l', 'o', 'n', 'g'};
    ASSERT_EQ(output.writeFile(PathList::fromText("made/a file of a long name.txt"), bytes), std::nullopt);
    const std::string shortFile = shortNameOf(out / "made" / "a file of a long name.txt");
    if (shortFile.empty() || shortFile == "a file of a long name.txt") {
        GTEST_SKIP() << "this volume makes no short names";
    }
    EXPECT_FALSE(output.prepareFile(PathList::fromText("made/" + shortFile)));
    EXPECT_EQ(output.writeFile(PathList::fromText("made/" + shortFile), bytes), shortNameRefusal);
    EXPECT_TRUE(output.prepareFile(PathList::fromText("made/another.txt")));
    EXPECT_EQ(contentOf(out / "made" / "a file of a long name.txt"), "long");
}

TEST(PlatformWindows, ShortNamesOfOtherEntriesAreRefused) {
    const TempFolder temp;
    const fs::path out = temp.path() / "out";
    fs::create_directories(out / "a folder of a long name");
    std::ofstream(out / "a file of a long name.txt") << "long";
    std::ofstream(out / "a folder of a long name" / "inside.txt") << "kept";
    const std::string shortFile = shortNameOf(out / "a file of a long name.txt");
    const std::string shortFolder = shortNameOf(out / "a folder of a long name");
    if (shortFile.empty() || shortFile == "a file of a long name.txt") {
        GTEST_SKIP() << "this volume makes no short names";
    }
    ASSERT_FALSE(shortFolder.empty());
    ASSERT_NE(shortFolder, "a folder of a long name");
    const std::vector<std::string> before = {"a file of a long name.txt", "a folder of a long name",
                                             "a folder of a long name/inside.txt"};

    Folder folder;
    ASSERT_EQ(platform::openFolderPath(utf8(out), folder.handle), 0);
    ASSERT_EQ(writeNewFile(folder.handle, "partial", "new"), 0);
    struct Call {
        std::string what;
        std::function<int()> call;
    };
    const std::vector<Call> calls = {
        {"entryKind of the file",
         [&] {
             int error = 0;
             const platform::EntryKind kind = platform::entryKind(folder.handle, shortFile, error);
             return kind == platform::EntryKind::other ? error : 0;
         }},
        {"openRegularFileAt",
         [&] {
             platform::NativeHandle file = platform::noHandle();
             std::uint64_t size = 0;
             const int error = platform::openRegularFileAt(folder.handle, shortFile, file, size);
             platform::closeHandle(file);
             return error;
         }},
        {"createNewFileAt",
         [&] {
             platform::NativeHandle file = platform::noHandle();
             const int error = platform::createNewFileAt(folder.handle, shortFile, file);
             platform::closeHandle(file);
             return error;
         }},
        {"replaceAt", [&] { return platform::replaceAt(folder.handle, "partial", shortFile); }},
        {"removeAt", [&] { return platform::removeAt(folder.handle, shortFile); }},
        {"removeAt in other letter case", [&] { return platform::removeAt(folder.handle, lowerCase(shortFile)); }},
        {"openFolderAt",
         [&] {
             Folder sub;
             return platform::openFolderAt(folder.handle, shortFolder, false, sub.handle);
         }},
        {"openFolderAt creating",
         [&] {
             Folder sub;
             return platform::openFolderAt(folder.handle, lowerCase(shortFolder), true, sub.handle);
         }},
    };
    for (const Call& call : calls) {
        EXPECT_EQ(platform::errorText(call.call()), shortNameRefusal) << call.what;
    }
    // The file a refused replacement would have moved is still there.
    EXPECT_EQ(platform::removeAt(folder.handle, "partial"), 0);

    // The same names through the output folder, as packet paths.
    OutputFolder output(utf8(out));
    const std::vector<std::uint8_t> newBytes = {'n', 'e', 'w'};
    const std::span<const std::uint8_t> bytes(newBytes);
    for (const std::string& path : {shortFile, lowerCase(shortFile), shortFolder + "/inside.txt",
                                    shortFolder + "/new.txt", lowerCase(shortFolder) + "/deeper/new.txt"}) {
        EXPECT_EQ(output.writeFile(PathList::fromText(path), bytes), shortNameRefusal) << path;
    }
    EXPECT_EQ(output.makeFolder(PathList::fromText(shortFolder)), shortNameRefusal);
    std::vector<std::uint8_t> read;
    EXPECT_EQ(output.readFile(PathList::fromText(shortFile), 100, read), shortNameRefusal);
    EXPECT_FALSE(output.removeFile(PathList::fromText(shortFile)));

    std::vector<std::string> after;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        after.push_back(entry.path().lexically_relative(out).generic_string());
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(contentOf(out / "a file of a long name.txt"), "long");
    EXPECT_EQ(contentOf(out / "a folder of a long name" / "inside.txt"), "kept");

    // The long names themselves, in any letter case, and a new name of the
    // short form are written as ever.
    EXPECT_EQ(output.writeFile(PathList::fromText("A FILE OF A LONG NAME.TXT"), bytes), std::nullopt);
    EXPECT_EQ(output.writeFile(PathList::fromText("a folder of a long NAME/inside.txt"), bytes), std::nullopt);
    EXPECT_EQ(output.writeFile(PathList::fromText("NEWNAME.TXT"), bytes), std::nullopt);
    EXPECT_EQ(contentOf(out / "a file of a long name.txt"), "new");
    EXPECT_EQ(contentOf(out / "a folder of a long name" / "inside.txt"), "new");
    EXPECT_EQ(contentOf(out / "NEWNAME.TXT"), "new");

    // The user may name the output folder by a short name.
    OutputFolder chosen(utf8(out / fromUtf8(shortFolder)));
    EXPECT_EQ(chosen.writeFile(PathList::fromText("chosen.txt"), bytes), std::nullopt);
    EXPECT_EQ(contentOf(out / "a folder of a long name" / "chosen.txt"), "new");
}

TEST(PlatformWindows, NonAsciiNamesReachTheSystemAsUnicode) {
    const TempFolder temp;
    const std::string folderName = "Pak\xC3\xA9t \xE5\x9B\xBE";
    Folder out;
    ASSERT_EQ(platform::openFolderPath(utf8(temp.path()) + "\\" + folderName + "\\deep", out.handle), 0);
    ASSERT_EQ(writeNewFile(out.handle, "\xE5\x9B\xBE\xE7\x89\x87.png", "utf8"), 0);
    ASSERT_EQ(writeNewFile(out.handle, "caf\xE9.txt", "latin1"), 0);
    const fs::path deep = temp.path() / fromUtf8(folderName) / "deep";
    EXPECT_EQ(contentOf(deep / u8"\u56FE\u7247.png"), "utf8");
    EXPECT_EQ(contentOf(deep / u8"caf\u00E9.txt"), "latin1");

    std::uint64_t size = 0;
    platform::NativeHandle file = platform::noHandle();
    ASSERT_EQ(platform::openRegularFilePath(utf8(deep / u8"\u56FE\u7247.png"), file, size), 0);
    platform::closeHandle(file);
    EXPECT_EQ(size, 4U);
}

TEST(PlatformWindows, NamesWindowsWouldMisreadAreRefused) {
    const TempFolder temp;
    Folder out;
    ASSERT_EQ(platform::openFolderPath(utf8(temp.path() / "out"), out.handle), 0);
    for (const std::string name : {"CON", "nul.png", "COM1.txt", "a:stream", "C:", "end.", "end ", "..", "a*b"}) {
        platform::NativeHandle file = platform::noHandle();
        EXPECT_EQ(platform::createNewFileAt(out.handle, name, file), EINVAL) << name;
        Folder sub;
        EXPECT_EQ(platform::openFolderAt(out.handle, name, true, sub.handle), EINVAL) << name;
    }
    EXPECT_TRUE(fs::is_empty(temp.path() / "out"));
}

// A name is at most 255 UTF-16 units long on every Windows file system; a
// longer one is too long, as on Linux, not missing.
TEST(PlatformWindows, NamesLongerThanAnyFileSystemTakesAreTooLong) {
    const TempFolder temp;
    Folder out;
    ASSERT_EQ(platform::openFolderPath(utf8(temp.path() / "out"), out.handle), 0);
    const std::string e = "\xC3\xA9"; // one unit in UTF-16, two bytes in UTF-8
    std::string longest;
    for (int i = 0; i < 255; ++i) {
        longest += e;
    }
    for (const std::string& name : {std::string(256, 'y'), longest + "y"}) {
        platform::NativeHandle file = platform::noHandle();
        EXPECT_EQ(platform::createNewFileAt(out.handle, name, file), ENAMETOOLONG) << name.size();
        Folder sub;
        EXPECT_EQ(platform::openFolderAt(out.handle, name, true, sub.handle), ENAMETOOLONG) << name.size();
    }
    EXPECT_TRUE(fs::is_empty(temp.path() / "out"));
    platform::NativeHandle file = platform::noHandle();
    ASSERT_EQ(platform::createNewFileAt(out.handle, std::string(255, 'y'), file), 0);
    platform::closeHandle(file);
}

TEST(PlatformWindows, ReplaceTakesTheNameOfAnExistingFile) {
    const TempFolder temp;
    Folder out;
    ASSERT_EQ(platform::openFolderPath(utf8(temp.path()), out.handle), 0);
    ASSERT_EQ(writeNewFile(out.handle, "final.json", "old"), 0);
    EXPECT_EQ(writeNewFile(out.handle, "final.json", "again"), EEXIST);
    ASSERT_EQ(writeNewFile(out.handle, "partial", "new"), 0);
    ASSERT_EQ(platform::replaceAt(out.handle, "partial", "final.json"), 0);
    EXPECT_EQ(contentOf(temp.path() / "final.json"), "new");
    EXPECT_FALSE(fs::exists(temp.path() / "partial"));
    int error = 0;
    EXPECT_EQ(platform::entryKind(out.handle, "final.json", error), platform::EntryKind::file);
    EXPECT_EQ(platform::entryKind(out.handle, "partial", error), platform::EntryKind::missing);
}

TEST(PlatformWindows, AFileBeingWrittenCanBeRemoved) {
    // What an interruption does to the file in progress while a worker
    // still holds it open.
    const TempFolder temp;
    Folder out;
    ASSERT_EQ(platform::openFolderPath(utf8(temp.path()), out.handle), 0);
    platform::NativeHandle file = platform::noHandle();
    ASSERT_EQ(platform::createNewFileAt(out.handle, "in-progress", file), 0);
    EXPECT_EQ(platform::removeAt(out.handle, "in-progress"), 0);
    platform::closeHandle(file);
    EXPECT_FALSE(fs::exists(temp.path() / "in-progress"));
}

TEST(PlatformWindows, FoldersAndFilesAreToldApart) {
    const TempFolder temp;
    fs::create_directory(temp.path() / "folder");
    std::ofstream(temp.path() / "file") << "x";
    Folder out;
    ASSERT_EQ(platform::openFolderPath(utf8(temp.path()), out.handle), 0);
    Folder sub;
    EXPECT_EQ(platform::openFolderAt(out.handle, "file", false, sub.handle), ENOTDIR);
    platform::NativeHandle file = platform::noHandle();
    std::uint64_t size = 0;
    EXPECT_EQ(platform::openRegularFileAt(out.handle, "folder", file, size), EISDIR);
    EXPECT_EQ(platform::openRegularFilePath(utf8(temp.path() / "folder"), file, size), EISDIR);
    // A device named by the user is opened as the device, and refused.
    EXPECT_EQ(platform::openRegularFilePath("NUL", file, size), EINVAL);
    ASSERT_EQ(platform::openRegularFileAt(out.handle, "file", file, size), 0);
    platform::closeHandle(file);
    EXPECT_EQ(size, 1U);
}

TEST(PlatformWindows, ReparsePointsCountAsLinksAndAreNotFollowed) {
    const TempFolder temp;
    fs::create_directory(temp.path() / "outside");
    std::ofstream(temp.path() / "outside" / "victim") << "keep";
    fs::create_directory(temp.path() / "out");
    const TestLink folderLink(temp.path() / "outside", temp.path() / "out" / "Temp", true);
    const TestLink fileLink(temp.path() / "outside" / "victim", temp.path() / "out" / "file", false);
    const TestLink removedLink(temp.path() / "outside" / "victim", temp.path() / "out" / "removed", false);
    const TestLink chosenLink(temp.path() / "outside", temp.path() / "chosen", true);
    for (const TestLink* link : {&folderLink, &fileLink, &removedLink, &chosenLink}) {
        ASSERT_EQ(link->failure(), "");
    }
    Folder out;
    ASSERT_EQ(platform::openFolderPath(utf8(temp.path() / "out"), out.handle), 0);
    int error = 0;
    EXPECT_EQ(platform::entryKind(out.handle, "Temp", error), platform::EntryKind::link);
    EXPECT_EQ(platform::entryKind(out.handle, "file", error), platform::EntryKind::link);
    // Other letter case, the same entries.
    EXPECT_EQ(platform::entryKind(out.handle, "TEMP", error), platform::EntryKind::link);
    EXPECT_EQ(platform::entryKind(out.handle, "FILE", error), platform::EntryKind::link);
    for (const bool create : {false, true}) {
        Folder sub;
        EXPECT_EQ(platform::openFolderAt(out.handle, "Temp", create, sub.handle), ELOOP);
    }
    platform::NativeHandle file = platform::noHandle();
    std::uint64_t size = 0;
    EXPECT_EQ(platform::openRegularFileAt(out.handle, "file", file, size), ELOOP);
    EXPECT_EQ(platform::createNewFileAt(out.handle, "file", file), EEXIST);
    // Replacing and removing act on the links themselves.
    ASSERT_EQ(writeNewFile(out.handle, "partial", "new"), 0);
    ASSERT_EQ(platform::replaceAt(out.handle, "partial", "file"), 0);
    EXPECT_EQ(platform::entryKind(out.handle, "file", error), platform::EntryKind::file);
    EXPECT_EQ(contentOf(temp.path() / "out" / "file"), "new");
    if (underWine()) {
        // wine would delete the link's target instead: the link stays.
        EXPECT_EQ(platform::removeAt(out.handle, "removed"), ELOOP);
    } else {
        EXPECT_EQ(platform::removeAt(out.handle, "removed"), 0);
        EXPECT_EQ(platform::entryKind(out.handle, "removed", error), platform::EntryKind::missing);
    }
    EXPECT_EQ(contentOf(temp.path() / "outside" / "victim"), "keep");
    // A link the user made to the output folder itself is followed.
    Folder chosen;
    ASSERT_EQ(platform::openFolderPath(utf8(temp.path() / "chosen"), chosen.handle), 0);
    ASSERT_EQ(platform::openRegularFileAt(chosen.handle, "victim", file, size), 0);
    platform::closeHandle(file);
    EXPECT_EQ(size, 4U);
}

// A read of a watched mapping that the system cannot serve calls the
// watcher on the faulting thread (which ends the process in the program; here
// it ends only that thread). Reserved memory that holds no pages faults the
// same way a view whose file went away does.
std::atomic<int> faultsSeen {0};

void countFaultAndEndThread() noexcept {
    faultsSeen.fetch_add(1);
    ::ExitThread(0);
}

DWORD WINAPI readFirstByte(LPVOID memory) {
    return *static_cast<volatile const std::uint8_t*>(memory);
}

TEST(PlatformWindows, AFaultInTheWatchedMappingEndsThroughTheWatcher) {
    constexpr std::size_t size = std::size_t {1} << 16U;
    void* reserved = ::VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(reserved, nullptr);
    platform::watchMappedFileFaults(static_cast<const std::uint8_t*>(reserved), size, countFaultAndEndThread);
    const HANDLE thread = ::CreateThread(nullptr, 0, readFirstByte, reserved, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(::WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    ::CloseHandle(thread);
    platform::watchMappedFileFaults(nullptr, 0, nullptr);
    ::VirtualFree(reserved, 0, MEM_RELEASE);
    EXPECT_EQ(faultsSeen.load(), 1);
}

} // namespace
