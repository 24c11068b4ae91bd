/*
 * Places ticks on a fixed grid counted from one origin, so a late tick does not delay those after
 * it, and skips ticks when too many are overdue.
 */
#include "platform/qt/tick_clock.h"

#include <algorithm>

namespace deskhunt::qt {

std::chrono::nanoseconds TimerPeriod(int intervalMs) {
    return std::max<std::chrono::nanoseconds>(std::chrono::milliseconds(intervalMs),
                                              kSmallestTimerPeriod);
}

TickClock::Clock::time_point TickClock::DueAt(std::int64_t tick) const {
    return origin_ + std::chrono::duration_cast<Clock::duration>(period_ * tick);
}

void TickClock::TickDone(Clock::time_point now) {
    ++next_;
    const auto behind = std::chrono::duration_cast<std::chrono::nanoseconds>(now - DueAt(next_));
    // Zero counts as due: with a 10 ms period, 25 ms behind gives 25 / 10 + 1 = 3.
    if (behind.count() < 0) return;
    // Ticks next_ .. next_ + dueNow - 1 are all due already.
    const std::int64_t dueNow = behind / period_ + 1;
    if (dueNow > kMaxCatchUpTicks) next_ += dueNow - kMaxCatchUpTicks;
}

int TickClock::MillisecondsUntilNext(Clock::time_point now) const {
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(NextDue() - now);
    if (wait.count() <= 0) return 0;
    // Rounded up, so a timer does not wake before the tick is due: 1 ns left gives 1 ms.
    return static_cast<int>((wait.count() + 999'999) / 1'000'000);
}

}  // namespace deskhunt::qt
