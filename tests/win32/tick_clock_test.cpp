// Timer1's ticks: 64 a second on average whatever the timer underneath
// does, and no burst of ticks after a stall.
#include <gtest/gtest.h>

#include "platform/win32/tick_clock.h"

namespace deskhunt::win32 {
namespace {

// A clock unit that makes every tick fall on a whole count.
constexpr std::int64_t kCounts = 64'000;
constexpr std::int64_t kPerTick = kCounts / kTicksPerSecond;

TEST(TickClock, TickKIsDueAtStartPlusKSixtyFourths) {
    // The first tick comes one period after the start, not at once.
    TickClock clock(kCounts, 5000);
    EXPECT_EQ(clock.TakeDue(5000), 0);
    EXPECT_EQ(clock.UntilNext(5000), kPerTick);
    EXPECT_EQ(clock.TakeDue(5000 + kPerTick - 1), 0);
    EXPECT_EQ(clock.TakeDue(5000 + kPerTick), 1);
    EXPECT_EQ(clock.TakeDue(5000 + kPerTick), 0);
    EXPECT_EQ(clock.UntilNext(5000 + kPerTick + 10), kPerTick - 10);
    EXPECT_EQ(clock.TakeDue(5000 + 3 * kPerTick + 5), 2);
}

// How often the timer underneath wakes the loop, in clock counts.
class TickClockRate : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(TickClockRate, AveragesSixtyFourPerSecondOverAMinute) {
    // Windows' 15.625 ms, Wine's 10 ms or 1 ms, an odd 7.3 ms: the ticks
    // counted over a minute are 64 x 60, give or take the last one.
    const std::int64_t wake = GetParam();
    TickClock clock(kCounts, 0);
    std::int64_t ticks = 0;
    for (std::int64_t now = 0; now <= 60 * kCounts; now += wake) ticks += clock.TakeDue(now);
    EXPECT_NEAR(double(ticks), 64.0 * 60, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Wakes, TickClockRate,
                         ::testing::Values(kPerTick, 640, 64, 467, kPerTick * 2));

TEST(TickClock, AStallMakesUpAFewTicksThenCarriesOnAtTheRate) {
    // A second without a wake-up gives at most kMaxCatchUpTicks at once;
    // after that the ticks come one a period again.
    TickClock clock(kCounts, 0);
    EXPECT_EQ(clock.TakeDue(kCounts), kMaxCatchUpTicks);
    EXPECT_EQ(clock.TakeDue(kCounts + 1), 0);
    EXPECT_EQ(clock.UntilNext(kCounts), kPerTick);
    EXPECT_EQ(clock.TakeDue(kCounts + kPerTick), 1);
}

TEST(TickClock, CountsOnWithAPerformanceCounterAfterDays) {
    // A 10 MHz counter after a week: tick times still exact, no overflow.
    constexpr std::int64_t kTenMHz = 10'000'000;
    const std::int64_t start = 7LL * 24 * 3600 * kTenMHz;
    TickClock clock(kTenMHz, start);
    std::int64_t ticks = 0;
    for (std::int64_t now = start; now <= start + 3600 * kTenMHz; now += 156'250)
        ticks += clock.TakeDue(now);
    EXPECT_EQ(ticks, 64 * 3600);
}

}  // namespace
}  // namespace deskhunt::win32
