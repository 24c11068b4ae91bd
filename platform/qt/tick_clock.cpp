#include "platform/qt/tick_clock.h"

namespace deskhunt::qt {

// 1/64 s is exactly 15625000 ns, so no rounding creeps in.
constexpr std::int64_t kTickNanoseconds = 1'000'000'000 / kTicksPerSecond;

TickClock::Clock::time_point TickClock::DueAt(std::int64_t tick) const {
    return origin_ + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::nanoseconds(tick * kTickNanoseconds));
}

void TickClock::TickDone(Clock::time_point now) {
    ++next_;
    const auto behind = std::chrono::duration_cast<std::chrono::nanoseconds>(now - DueAt(next_));
    const std::int64_t missed = behind.count() / kTickNanoseconds;
    if (missed > kMaxCatchUpTicks) next_ += missed - kMaxCatchUpTicks;
}

int TickClock::MillisecondsUntilNext(Clock::time_point now) const {
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(NextDue() - now);
    if (wait.count() <= 0) return 0;
    return static_cast<int>((wait.count() + 999'999) / 1'000'000);
}

}  // namespace deskhunt::qt
