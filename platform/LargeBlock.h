#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <thread>

// How a LargeBlock gives its bytes back: to the system or to the heap.
struct LargeBlockRelease {
    std::size_t size = 0;
    std::size_t mappedSize = 0; // nonzero: the system's pages, mapped at the block's start
    void operator()(std::uint8_t* bytes) const noexcept;
};

// Zero-filled memory for the large buffers of a run: inflated packet data,
// decoded images and compressed PNG data. Blocks of 2 MiB and more are
// taken straight from the system and, where it offers them, in huge pages:
// a run touches each such buffer once from end to end, and faulting them in
// 4 KiB pages took a fifth of a one-job run's CPU time on a virtual machine.
// Pages that are never written take no memory either way. Smaller blocks
// come from the heap.
class LargeBlock {
public:
    LargeBlock() = default;
    // Allocates `size` zero bytes; throws std::bad_alloc when they cannot be had.
    explicit LargeBlock(std::size_t size);

    std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return bytes_.get_deleter().size; }

    // While it lives, a thread of its own asks the system for the block's
    // pages, front to back, as a write would, so that the thread filling the
    // block from its start finds them ready. On a virtual machine a fresh
    // page can cost far more than the bytes written to it (the host backs
    // the guest's memory on first use): inflating a 33 MiB packet took about
    // twice as long in fresh memory as in memory used before, all of it on
    // the one thread that inflates while the others wait for its atlases.
    // Only blocks of at least two huge pages taken from the system are
    // handled, and only on Linux; elsewhere, or when no thread can be
    // started, nothing happens and the pages come as they are first written.
    // Going, it stops the thread after the piece at hand and waits for it.
    class PagesAhead {
    public:
        explicit PagesAhead(const LargeBlock& block);
        PagesAhead(const PagesAhead&) = delete;
        PagesAhead& operator=(const PagesAhead&) = delete;

    private:
        std::jthread thread_;
    };

private:
    std::unique_ptr<std::uint8_t, LargeBlockRelease> bytes_;
};

// Asks the system for the pages of the `size` bytes at `begin` (memory
// mapped for writing) as a write would, without changing what they hold, a
// huge page at a time while `stop` is not requested. True when every page
// was asked for; false when stopped, or where the system cannot do it.
bool faultInPages(std::uint8_t* begin, std::size_t size, const std::stop_token& stop) noexcept;
