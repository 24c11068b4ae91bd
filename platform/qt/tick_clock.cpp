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
    if (behind.count() < 0) return;
    // Ticks next_ .. next_ + dueNow - 1 are all due already.
    const std::int64_t dueNow = behind.count() / kTickNanoseconds + 1;
    if (dueNow > kMaxCatchUpTicks) next_ += dueNow - kMaxCatchUpTicks;
}

int TickClock::MillisecondsUntilNext(Clock::time_point now) const {
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(NextDue() - now);
    if (wait.count() <= 0) return 0;
    return static_cast<int>((wait.count() + 999'999) / 1'000'000);
}

}  // namespace deskhunt::qt
