#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/LargeBlock.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t mebibyte = std::size_t {1} << 20U;

// Sizes below, at and around the point where blocks come straight from the
// system, and a size that is not a whole number of its pages.
const std::vector<std::size_t> blockSizes = {0, 1, 4095, 2 * mebibyte - 1, 2 * mebibyte, 2 * mebibyte + 1,
                                             5 * mebibyte + 3};

TEST(LargeBlock, EveryByteIsZeroAndWritable) {
    for (const std::size_t size : blockSizes) {
        SCOPED_TRACE(size);
        LargeBlock block(size);
        ASSERT_NE(block.data(), nullptr);
        EXPECT_EQ(block.size(), size);
        std::uint8_t* bytes = block.data();
        EXPECT_TRUE(std::all_of(bytes, bytes + size, [](std::uint8_t byte) { return byte == 0; }));
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 13U);
        }
        for (std::size_t i = 0; i < size; i += 4093) {
            ASSERT_EQ(bytes[i], static_cast<std::uint8_t>(i * 13U));
        }
        if (size > 0) {
            EXPECT_EQ(bytes[size - 1], static_cast<std::uint8_t>((size - 1) * 13U));
        }
    }
}

TEST(LargeBlock, MovingHandsTheBytesOver) {
    LargeBlock first(3 * mebibyte);
    first.data()[3 * mebibyte - 1] = 7;
    std::uint8_t* const bytes = first.data();
    LargeBlock second(std::move(first));
    EXPECT_EQ(second.data(), bytes);
    EXPECT_EQ(second.size(), 3 * mebibyte);
    EXPECT_EQ(second.data()[3 * mebibyte - 1], 7);
    second = LargeBlock(10);
    EXPECT_EQ(second.size(), 10U);
    EXPECT_EQ(second.data()[9], 0);
}

#ifdef __linux__
// The process's mapped address space in KiB (VmSize).
std::size_t addressSpaceKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::stoul(line.substr(7));
        }
    }
    return 0;
}

// A block handed back must give back all it mapped, the alignment's spare
// included; otherwise a run of many images would keep growing.
TEST(LargeBlock, BlocksGiveBackAllTheyMapped) {
    const std::size_t before = addressSpaceKiB();
    ASSERT_GT(before, 0U);
    for (int i = 0; i < 200; ++i) {
        LargeBlock block(4 * mebibyte + static_cast<std::size_t>(i) * 4096U);
        block.data()[block.size() - 1] = 1;
    }
    const std::size_t after = addressSpaceKiB();
    // Room for the heap's own bookkeeping, far below the 800 MiB a leak would leave.
    EXPECT_LT(after, before + 16 * 1024);
}

// How many of the pages of `size` bytes at the page-aligned `begin` are in
// memory.
std::size_t residentPages(const std::uint8_t* begin, std::size_t size) {
    const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> flags((size + pageSize - 1) / pageSize);
    if (::mincore(const_cast<std::uint8_t*>(begin), size, flags.data()) != 0) {
        ADD_FAILURE() << "mincore failed";
        return 0;
    }
    return static_cast<std::size_t>(std::count_if(flags.begin(), flags.end(), [](unsigned char f) { return (f & 1U) != 0; }));
}

// Whether the system running the test faults pages in on request: an older
// kernel refuses the advice, and an emulator (qemu-user) may accept it and
// do nothing.
bool systemFaultsPagesInOnRequest() {
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* page = ::mmap(nullptr, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        return false;
    }
    const bool populated = ::madvise(page, pageSize, MADV_POPULATE_WRITE) == 0 &&
                           residentPages(static_cast<const std::uint8_t*>(page), pageSize) == 1;
    (void)::munmap(page, pageSize);
    return populated;
}

TEST(LargeBlock, PagesAreFaultedInWithoutBeingChangedUnlessStopped) {
    if (!systemFaultsPagesInOnRequest()) {
        GTEST_SKIP() << "this system cannot fault pages in for writing on request";
    }
    const LargeBlock stopped(8 * mebibyte);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(faultInPages(stopped.data(), stopped.size(), stop.get_token()));
    EXPECT_EQ(residentPages(stopped.data(), stopped.size()), 0U);

    const LargeBlock block(8 * mebibyte);
    ASSERT_EQ(residentPages(block.data(), block.size()), 0U);
    EXPECT_TRUE(faultInPages(block.data(), block.size(), std::stop_token {}));
    const std::size_t pages = (block.size() + static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) - 1) /
                              static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(residentPages(block.data(), block.size()), pages);
    EXPECT_TRUE(std::all_of(block.data(), block.data() + block.size(), [](std::uint8_t byte) { return byte == 0; }));
}
#endif

// The thread that asks for the pages must leave every byte written meanwhile
// as it was written, wherever the two meet.
TEST(LargeBlock, BytesWrittenWhilePagesAreAskedForStayWritten) {
    for (const std::size_t size : {std::size_t {3} * mebibyte, std::size_t {16} * mebibyte + 5}) {
        SCOPED_TRACE(size);
        LargeBlock block(size);
        {
            const LargeBlock::PagesAhead ahead(block);
            for (std::size_t i = 0; i < size; ++i) {
                block.data()[i] = static_cast<std::uint8_t>(i * 7U + 1U);
            }
        }
        for (std::size_t i = 0; i < size; ++i) {
            ASSERT_EQ(block.data()[i], static_cast<std::uint8_t>(i * 7U + 1U)) << i;
        }
    }
}

} // namespace
