// Timer1's ticks, for every front end: 64 a second on average whatever the
// timer underneath does, no drift however late each tick runs, and no
// burst of ticks after a stall.
#include <gtest/gtest.h>

#include <chrono>

#include "forms/form1.h"
#include "platform/tick_clock.h"

namespace deskhunt {
namespace {

using namespace std::chrono_literals;
using Time = TickClock::Clock::time_point;
constexpr std::chrono::nanoseconds kPeriod = 15625us;

TEST(TickClock, TheFirstTickIsDueOnePeriodAfterTheOrigin) {
    const Time t0 = Time{} + 5s;
    TickClock clock(t0);
    EXPECT_EQ(clock.NextDue(), t0 + kPeriod);
    EXPECT_EQ(clock.TakeDue(t0), 0);
    EXPECT_EQ(clock.UntilNext(t0), kPeriod);
    EXPECT_EQ(clock.TakeDue(t0 + kPeriod - 1ns), 0);
    EXPECT_EQ(clock.TakeDue(t0 + kPeriod), 1);
    EXPECT_EQ(clock.TakeDue(t0 + kPeriod), 0);
    EXPECT_EQ(clock.UntilNext(t0 + kPeriod + 10us), kPeriod - 10us);
    EXPECT_EQ(clock.TakeDue(t0 + 3 * kPeriod + 5ns), 2);
}

TEST(TickClock, LateTicksDoNotDrift) {
    // Tick n is due at origin + n/64 s however late each one ran.
    const Time t0{};
    TickClock clock(t0);
    for (int n = 1; n <= 64; ++n) ASSERT_EQ(clock.TakeDue(clock.NextDue() + 3ms), 1) << n;
    EXPECT_EQ(clock.NextDue(), t0 + 1s + kPeriod);
}

// How often the timer underneath wakes the loop.
class TickClockRate : public ::testing::TestWithParam<std::chrono::nanoseconds> {};

TEST_P(TickClockRate, AveragesSixtyFourPerSecondOverAMinute) {
    // Windows' 15.625 ms, Wine's 10 ms or 1 ms, an odd 7.3 ms, a slow 31.25
    // ms: the ticks counted over a minute are 64 x 60, give or take the last.
    const std::chrono::nanoseconds wake = GetParam();
    const Time t0{};
    TickClock clock(t0);
    long ticks = 0;
    for (Time now = t0; now <= t0 + 60s; now += wake) ticks += clock.TakeDue(now);
    EXPECT_NEAR(double(ticks), 64.0 * 60, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Wakes, TickClockRate,
                         ::testing::Values(kPeriod, 10ms, 1ms, 7300us, 2 * kPeriod));

TEST(TickClock, AStallMakesUpAFewTicksThenCarriesOnOnTheGrid) {
    // A second without a wake-up gives at most kMaxCatchUpTicks at once;
    // after that the ticks come one a period again, on the origin's grid.
    const Time t0{};
    TickClock clock(t0);
    EXPECT_EQ(clock.TakeDue(t0 + 1s), kMaxCatchUpTicks);
    EXPECT_EQ(clock.TakeDue(t0 + 1s + 1ns), 0);
    EXPECT_EQ(clock.NextDue(), t0 + 1s + kPeriod);
    EXPECT_EQ(clock.TakeDue(t0 + 1s + kPeriod), 1);
    // Behind by less than the limit, every missed tick is made up.
    EXPECT_EQ(clock.TakeDue(t0 + 1s + 4 * kPeriod), 3);
}

TEST(TickClock, CountsExactlyAfterAWeek) {
    // A steady clock a week after its epoch: tick times still exact.
    const Time t0 = Time{} + 7 * 24h;
    TickClock clock(t0);
    long ticks = 0;
    for (Time now = t0; now <= t0 + 1h; now += kPeriod) ticks += clock.TakeDue(now);
    EXPECT_EQ(ticks, 64 * 3600);
}

// Timer1's 1 ms is raised to the smallest period the game was tuned for.
struct PeriodCase {
    int intervalMs;
    std::chrono::nanoseconds period;
};
class TimerPeriodTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(TimerPeriodTest, IsNeverBelowOneSixtyFourthSecond) {
    const PeriodCase c = GetParam();
    EXPECT_EQ(TimerPeriod(c.intervalMs), c.period);
    const Time t0{};
    TickClock clock(t0, TimerPeriod(c.intervalMs));
    for (int n = 0; n < 10; ++n) clock.TakeDue(clock.NextDue());
    EXPECT_EQ(clock.NextDue(), t0 + 11 * c.period);
}

INSTANTIATE_TEST_SUITE_P(Intervals, TimerPeriodTest,
                         ::testing::Values(PeriodCase{form1::kTimer1.intervalMs, kPeriod},
                                           PeriodCase{0, kPeriod}, PeriodCase{50, 50ms}));

// A timer that counts in whole milliseconds must never fire early.
struct WaitCase {
    std::chrono::nanoseconds beforeDue;
    int milliseconds;
};
class WaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitTest, IsRoundedUpToWholeMilliseconds) {
    const TickClock clock(Time{});
    EXPECT_EQ(clock.MillisecondsUntilNext(clock.NextDue() - GetParam().beforeDue), GetParam().milliseconds);
}

INSTANTIATE_TEST_SUITE_P(Waits, WaitTest,
                         ::testing::Values(WaitCase{kPeriod, 16}, WaitCase{500us, 1}, WaitCase{1ns, 1},
                                           WaitCase{0ns, 0}, WaitCase{-4ms, 0}));

}  // namespace
}  // namespace deskhunt
