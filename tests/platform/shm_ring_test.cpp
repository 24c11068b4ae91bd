// The X11 layer's shared ring: a slice never wraps round the ring's end and
// never lands on bytes the server may still read, and room comes back only
// through an answered fence.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/shm_ring.h"

namespace deskhunt {
namespace {

TEST(ShmRing, SlicesFollowOneAnotherAndSkipToTheStartRatherThanWrap) {
    ShmRing ring(100);
    EXPECT_EQ(ring.Take(30), 0u);
    EXPECT_EQ(ring.Take(30), 30u);
    // Exactly to the end: no skip.
    EXPECT_EQ(ring.Take(40), 60u);
    ring.Released(ring.Fence());
    EXPECT_EQ(ring.Take(70), 0u);
    // 70 + 40 would pass the end: the slice starts at the ring's start, the
    // 30 bytes skipped counted as used.
    ring.Released(ring.Fence());
    EXPECT_EQ(ring.Take(40), 0u);
    EXPECT_EQ(ring.Head(), 240u);
}

TEST(ShmRing, ASliceWaitsUntilTheFenceBeforeItsBytesIsAnswered) {
    ShmRing ring(100);
    ring.Take(40);
    const std::uint64_t first = ring.Fence();
    ring.Take(40);
    // 20 bytes left at the end, and the start is still the server's.
    EXPECT_TRUE(ring.Fits(20));
    EXPECT_FALSE(ring.Fits(21));
    EXPECT_FALSE(ring.Fits(40));
    ring.Released(first);
    // The skip to the start is 20 bytes, then 40 are free again there.
    EXPECT_TRUE(ring.Fits(40));
    EXPECT_FALSE(ring.Fits(41));
    EXPECT_EQ(ring.Tail(), 40u);
}

TEST(ShmRing, TakesWithoutWaitingLeavesRoomForASkip) {
    ShmRing ring(100);
    ring.Take(20);
    EXPECT_TRUE(ring.TakesWithoutWaiting(40));
    EXPECT_FALSE(ring.TakesWithoutWaiting(41));
    ring.Released(ring.Fence());
    EXPECT_TRUE(ring.TakesWithoutWaiting(50));
}

TEST(ShmRing, AFenceIsDueEveryQuarterOfTheRing) {
    ShmRing ring(100);
    ring.Take(24);
    EXPECT_FALSE(ring.WantsFence());
    ring.Take(1);
    EXPECT_TRUE(ring.WantsFence());
    EXPECT_EQ(ring.Fence(), 25u);
    EXPECT_FALSE(ring.WantsFence());
    ring.Take(25);
    EXPECT_TRUE(ring.WantsFence());
}

// A long run of slices of many sizes against a server that answers fences
// late: every byte of a slice is one the server has finished with.
TEST(ShmRing, NoSliceOverwritesWhatTheServerMayStillRead) {
    constexpr std::uint64_t kBytes = 1000;
    ShmRing ring(kBytes);
    // Who may still read each byte: the fence head it was written before.
    std::vector<std::uint64_t> readUntil(kBytes, 0);
    std::deque<std::uint64_t> fences;
    std::uint64_t released = 0;
    std::uint32_t seed = 12345;
    for (int slice = 0; slice < 20000; ++slice) {
        seed = seed * 1103515245u + 12345u;
        const std::uint64_t n = 1 + (seed >> 8) % 250;
        // The server answers the oldest fence only now and then.
        while (!ring.Fits(n)) {
            if (fences.empty()) fences.push_back(ring.Fence());
            released = fences.front();
            ring.Released(released);
            fences.pop_front();
        }
        const std::uint64_t at = ring.Take(n);
        ASSERT_LE(at + n, kBytes) << "slice " << slice << " wraps";
        for (std::uint64_t b = at; b < at + n; ++b) {
            ASSERT_LE(readUntil[b], released) << "slice " << slice << " overwrites byte " << b;
            readUntil[b] = ring.Head();
        }
        if (ring.WantsFence()) fences.push_back(ring.Fence());
        if (seed % 7 == 0 && !fences.empty()) {
            released = fences.front();
            ring.Released(released);
            fences.pop_front();
        }
    }
}

}  // namespace
}  // namespace deskhunt
