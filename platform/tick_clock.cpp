/*
 * Counts due ticks and the wait for the next one, with TakeDue the one method here that moves the
 * clock on.
 */
#include "platform/tick_clock.h"

#include <algorithm>

namespace deskhunt {

std::chrono::nanoseconds TimerPeriod(int intervalMs) {
    return std::max<std::chrono::nanoseconds>(std::chrono::milliseconds(intervalMs),
                                              kSmallestTimerPeriod);
}

TickClock::Clock::time_point TickClock::DueAt(std::int64_t tick) const {
    return origin_ + std::chrono::duration_cast<Clock::duration>(period_ * tick);
}

int TickClock::TakeDue(Clock::time_point now) {
    const auto behind = std::chrono::duration_cast<std::chrono::nanoseconds>(now - NextDue());
    if (behind.count() < 0) return 0;
    // Ticks next_ .. next_ + due - 1 are all due.
    const std::int64_t due = behind / period_ + 1;
    // Just the returned count is capped; next_ still passes each due tick. Woken 20 periods after
    // tick 1 was due, 21 are due, 8 are returned and next_ becomes 22.
    const std::int64_t taken = std::min<std::int64_t>(due, kMaxCatchUpTicks);
    next_ += due;
    return static_cast<int>(taken);
}

std::chrono::nanoseconds TickClock::UntilNext(Clock::time_point now) const {
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(NextDue() - now);
    return std::max(wait, std::chrono::nanoseconds::zero());
}

int TickClock::MillisecondsUntilNext(Clock::time_point now) const {
    // One nanosecond left gives 1 ms; zero stays 0.
    return static_cast<int>((UntilNext(now).count() + 999'999) / 1'000'000);
}

}  // namespace deskhunt
