// How much of two cores the machine gives at this moment, for reading the
// figures of runs at two jobs beside it: the load average does not show a
// host that shares a virtual machine's cores with other guests.
//
//   bench_cores
//
// Times a fixed piece of arithmetic on one thread, then the same piece on
// two threads at once, three times each in turn, and prints the median wall
// time of each and their ratio (two at once over one). On two free cores the
// ratio is close to 1; at 2 the two threads shared one core.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace {

std::atomic<std::uint64_t> sink {0};

// About 50 ms on a current core; the result goes to `sink` so that the loop
// is not left out.
void work() {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::uint32_t i = 0; i < 30'000'000U; ++i) {
        state ^= state << 13U;
        state ^= state >> 7U;
        state ^= state << 17U;
    }
    sink.fetch_add(state, std::memory_order_relaxed);
}

double timed(unsigned threads) {
    const auto start = std::chrono::steady_clock::now();
    if (threads == 1) {
        work();
    } else {
        std::thread other(work);
        work();
        other.join();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::array<double, 3> values) {
    std::sort(values.begin(), values.end());
    return values[1];
}

} // namespace

int main() {
    std::array<double, 3> one {};
    std::array<double, 3> two {};
    for (std::size_t i = 0; i < one.size(); ++i) {
        one[i] = timed(1);
        two[i] = timed(2);
    }
    const double oneMedian = median(one);
    const double twoMedian = median(two);
    std::printf("one thread %.3f s, two at once %.3f s, ratio %.2f\n", oneMedian, twoMedian, twoMedian / oneMedian);
    return 0;
}
