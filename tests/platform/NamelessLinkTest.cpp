// A file written without a name gets its name by a link from its descriptor,
// or, where the kernel refuses that (older kernels, for a caller without
// CAP_DAC_READ_SEARCH), through its /proc/self/fd link. This program stands
// in for the C library's linkat so that the refusal can be had on any kernel
// and as any user; every other call goes to the system unchanged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/OutputFolder.h"
#include "platform/Platform.h"
#include "support/RunBinary.h"
#include "support/TempFolder.h"

namespace {

std::atomic<bool> refuseLinksFromDescriptors {false};
std::atomic<int> linksFromDescriptors {0}; // asked for, refused or not
std::atomic<int> otherLinks {0};

} // namespace

extern "C" int linkat(int oldFolder, const char* oldPath, int newFolder, const char* newPath, int flags) noexcept {
    if ((flags & AT_EMPTY_PATH) != 0) {
        ++linksFromDescriptors;
        if (refuseLinksFromDescriptors) {
            errno = ENOENT;
            return -1;
        }
    } else {
        ++otherLinks;
    }
    return static_cast<int>(::syscall(SYS_linkat, oldFolder, oldPath, newFolder, newPath, flags));
}

namespace {

namespace fs = std::filesystem;

// Whether the system makes nameless files in `folder` (the tests have
// nothing to check where it does not).
bool namelessFilesIn(const fs::path& folder) {
    platform::NativeHandle handle = platform::noHandle();
    platform::NativeHandle file = platform::noHandle();
    const bool made = platform::openFolderPath(folder.string(), handle) == 0 &&
                      platform::createNamelessFileAt(handle, file) == 0;
    platform::closeHandle(file);
    platform::closeHandle(handle);
    return made;
}

// Writes files "0.bin" to "<count - 1>.bin", each holding its own name:
// true when each is there whole and the links from a descriptor were asked
// for as they should: for each file, or, when refused, once in all.
bool writeAndCheck(bool refuse, int count) {
    refuseLinksFromDescriptors = refuse;
    const TempFolder folder;
    OutputFolder output(folder.path().string());
    bool whole = true;
    for (int i = 0; i < count; ++i) {
        const std::string name = std::to_string(i) + ".bin";
        const std::vector<std::uint8_t> bytes(name.begin(), name.end());
        whole = whole && output.writeFile(PathList::fromText(name), bytes) == std::nullopt &&
                readFileText(folder.path() / name) == name;
    }
    return whole && (refuse ? linksFromDescriptors == 1 && otherLinks >= count
                            : linksFromDescriptors >= count && otherLinks == 0);
}

// Each case runs in a child process, as a refusal is remembered for the
// rest of the process. Where the system makes no nameless files, files are
// written under a temporary name and renamed, and there is nothing to link.
[[noreturn]] void exitWith(bool passed) { std::_Exit(passed ? 0 : 1); }

bool namelessFilesHere() {
    const TempFolder folder;
    return namelessFilesIn(folder.path());
}

TEST(NamelessLink, IsMadeFromTheDescriptor) {
    if (!namelessFilesHere()) {
        GTEST_SKIP() << "this file system makes no nameless files";
    }
    EXPECT_EXIT(exitWith(writeAndCheck(false, 3)), testing::ExitedWithCode(0), "");
}

// Refused once (here by the folder's first check of what it may do), the
// link is made through /proc, for that file and every later one, without
// asking again.
TEST(NamelessLink, RefusedFromTheDescriptorIsMadeThroughProc) {
    if (!namelessFilesHere()) {
        GTEST_SKIP() << "this file system makes no nameless files";
    }
    EXPECT_EXIT(exitWith(writeAndCheck(true, 3)), testing::ExitedWithCode(0), "");
}

} // namespace
