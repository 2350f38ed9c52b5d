#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

// Which of a packet's first atlases a lead encodes. While one thread inflates
// a packet's whole block, a lead reads the same stream on its own and takes
// the packet's atlases one at a time from the front. Once the block is
// inflated, its thread closes the claims and learns how many the lead took:
// the atlases from there on are its own to hand out. Each atlas so goes to
// exactly one of the two, whatever the threads' timing.
class LeadClaims {
public:
    // The atlas the lead may claim next; none once the claims are closed.
    std::optional<std::size_t> next() const {
        const std::uint64_t state = state_.load(std::memory_order_acquire);
        if ((state & closedBit) != 0) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(state);
    }
    // Takes atlas `index` for the lead: true when it is the next one and the
    // claims are still open.
    bool claim(std::size_t index) {
        std::uint64_t expected = index;
        return index < closedBit && state_.compare_exchange_strong(expected, std::uint64_t {index} + 1U,
                                                                   std::memory_order_acq_rel);
    }
    // Closes the claims; the number of atlases the lead took. Closing again
    // gives the same number.
    std::size_t close() {
        return static_cast<std::size_t>(state_.fetch_or(closedBit, std::memory_order_acq_rel) & ~closedBit);
    }

private:
    static constexpr std::uint64_t closedBit = std::uint64_t {1} << 63U;
    std::atomic<std::uint64_t> state_ {0};
};
