// When Timer1's ticks are due, for every front end. Timer1 asks for 1 ms;
// the game was tuned for a toolkit whose smallest timer period is the 1/64 s
// system clock, so its speed is counted in ticks at 64 per second, whatever
// the timer underneath does (Windows' 15.625 ms, Wine's 10 ms, a Linux
// timer's 1 ms). Tick n is due at origin + n x period on a steady clock, so
// late wake-ups never add up to drift.
//
// Plain arithmetic on the time given; it reads no clock itself, so a test
// steps it by hand. Used by one thread at a time.
#ifndef DESKHUNT_PLATFORM_TICK_CLOCK_H
#define DESKHUNT_PLATFORM_TICK_CLOCK_H

#include <chrono>
#include <cstdint>

namespace deskhunt {

constexpr int kTicksPerSecond = 64;
// 1/64 s is exactly 15625000 ns, so no rounding creeps in.
constexpr std::chrono::nanoseconds kSmallestTimerPeriod{1'000'000'000 / kTicksPerSecond};

// The period a timer asking for `intervalMs` gets: never below the smallest.
std::chrono::nanoseconds TimerPeriod(int intervalMs);

// After a stall (a busy machine, a debugger) at most this many missed ticks
// are made up one after another; older ones are dropped rather than played
// as a long burst, and the ticks go on on the origin's grid.
constexpr int kMaxCatchUpTicks = 8;

class TickClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit TickClock(Clock::time_point origin,
                       std::chrono::nanoseconds period = kSmallestTimerPeriod)
        : origin_(origin), period_(period) {}

    // The deadline of the next tick.
    Clock::time_point NextDue() const { return DueAt(next_); }
    // The ticks due at `now` (0 to kMaxCatchUpTicks), which count as done.
    int TakeDue(Clock::time_point now);
    // How long from `now` until the next tick is due; zero when it is due.
    std::chrono::nanoseconds UntilNext(Clock::time_point now) const;
    // The same in whole milliseconds, rounded up, so that a timer never
    // fires before the deadline.
    int MillisecondsUntilNext(Clock::time_point now) const;

private:
    Clock::time_point DueAt(std::int64_t tick) const;

    Clock::time_point origin_{};
    std::chrono::nanoseconds period_ = kSmallestTimerPeriod;
    std::int64_t next_ = 1;  // the next tick's number, counted from origin_
};

}  // namespace deskhunt

#endif
