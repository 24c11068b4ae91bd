// When Timer1's ticks are due. Timer1 asks for 1 ms, and the game's speed is
// counted in ticks at the rate Windows gives such a timer: 64 per second
// (its 15.625 ms clock interrupt). Wine and other timers fire at other
// rates, so ticks are scheduled against a steady clock instead: tick k is
// due at start + k / 64 s, whatever the timer's own period.
#ifndef DESKHUNT_PLATFORM_WIN32_TICK_CLOCK_H
#define DESKHUNT_PLATFORM_WIN32_TICK_CLOCK_H

#include <cstdint>

namespace deskhunt::win32 {

constexpr int kTicksPerSecond = 64;
// After a stall (the machine busy, the debugger), at most this many missed
// ticks are made up at once; the rest are dropped rather than played in a
// burst.
constexpr int kMaxCatchUpTicks = 8;

class TickClock {
public:
    // countsPerSecond: the clock's unit (QueryPerformanceFrequency).
    TickClock(std::int64_t countsPerSecond, std::int64_t now)
        : countsPerSecond_(countsPerSecond), start_(now) {}

    // The number of ticks due at `now` (0 or more), which count as done.
    int TakeDue(std::int64_t now);
    // Clock counts from `now` until the next tick is due; 0 if it is due.
    std::int64_t UntilNext(std::int64_t now) const;

private:
    std::int64_t DueAt(std::int64_t tick) const;

    std::int64_t countsPerSecond_ = 1;
    std::int64_t start_ = 0;
    std::int64_t next_ = 1;  // the next tick's number since start_
};

}  // namespace deskhunt::win32

#endif
