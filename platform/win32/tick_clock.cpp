#include "platform/win32/tick_clock.h"

namespace deskhunt::win32 {

std::int64_t TickClock::DueAt(std::int64_t tick) const {
    // Split to keep tick x countsPerSecond from overflowing on long runs.
    const std::int64_t seconds = tick / kTicksPerSecond;
    const std::int64_t rest = tick % kTicksPerSecond;
    return start_ + seconds * countsPerSecond_ + rest * countsPerSecond_ / kTicksPerSecond;
}

int TickClock::TakeDue(std::int64_t now) {
    int due = 0;
    while (DueAt(next_) <= now) {
        ++next_;
        ++due;
    }
    if (due > kMaxCatchUpTicks) {
        // Start counting afresh from the last due tick, so the rate after a
        // stall is again 64 per second from here.
        start_ = DueAt(next_ - 1);
        next_ = 1;
        due = kMaxCatchUpTicks;
    }
    return due;
}

std::int64_t TickClock::UntilNext(std::int64_t now) const {
    const std::int64_t wait = DueAt(next_) - now;
    return wait > 0 ? wait : 0;
}

}  // namespace deskhunt::win32
