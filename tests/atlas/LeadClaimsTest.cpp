/*
 * Tests LeadClaims: atlases are claimed strictly in turn from 0, each at most once, until close()
 * ends claiming and reports the first index left unclaimed, a value that repeated closes keep
 * giving.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

#include "atlas/LeadClaims.h"

namespace {

TEST(LeadClaims, TakesAtlasesInTurnUntilClosed) {
    LeadClaims claims;
    EXPECT_EQ(claims.next(), 0U);
    EXPECT_FALSE(claims.claim(1)) << "an atlas out of turn";
    EXPECT_TRUE(claims.claim(0));
    EXPECT_FALSE(claims.claim(0)) << "an atlas taken twice";
    EXPECT_TRUE(claims.claim(1));
    EXPECT_EQ(claims.next(), 2U);
    EXPECT_EQ(claims.close(), 2U);
    // Once closed, next() gives no index, which is what ends the lead's claiming loop below.
    EXPECT_EQ(claims.next(), std::nullopt);
    EXPECT_FALSE(claims.claim(2)) << "an atlas taken after closing";
    EXPECT_EQ(claims.close(), 2U);
}

// The lead claims as fast as it can while another thread closes: every atlas
// goes to exactly one of them, whenever the closing comes.
TEST(LeadClaims, EachAtlasGoesToOneSideWhateverTheTiming) {
    for (int round = 0; round < 200; ++round) {
        LeadClaims claims;
        std::atomic<bool> go {false};
        std::vector<std::size_t> taken;
        std::thread lead([&] {
            // Spins until the main thread stores go, so claiming and closing begin close together
            // and the 200 rounds meet varied timings.
            while (!go.load()) {
            }
            for (std::optional<std::size_t> next = claims.next(); next; next = claims.next()) {
                if (claims.claim(*next)) {
                    taken.push_back(*next);
                }
            }
        });
        go.store(true);
        std::this_thread::yield();
        const std::size_t firstOwn = claims.close();
        lead.join();
        // Reading taken without a lock is sound only after join, which orders the lead's pushes
        // before these reads.
        ASSERT_EQ(taken.size(), firstOwn) << "round " << round;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            ASSERT_EQ(taken[i], i);
        }
    }
}

} // namespace
