#include "platform/qt/ticker.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace deskhunt::qt {

Ticker::Ticker(std::chrono::nanoseconds period, Run run, MayLeave mayLeave)
    : clock_(TickClock::Clock::now(), period), run_(std::move(run)), mayLeave_(std::move(mayLeave)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Fired(); });
    Arm();
}

void Ticker::Arm() { timer_.start(clock_.MillisecondsUntilNext(TickClock::Clock::now())); }

void Ticker::Fired() {
    if (stop_) return;
    const int due = clock_.TakeDue(TickClock::Clock::now());
    if (due > 0) run_(due, false);
    // Re-armed only now, so a tick never starts while one is running.
    if (stop_) return;
    if (mayLeave_ && mayLeave_())
        thread_ = std::thread([this] { Loop(); });
    else
        Arm();
}

void Ticker::Loop() {
    for (;;) {
        bool nudged = false;
        {
            std::unique_lock wait(wait_);
            wake_.wait_until(wait, clock_.NextDue(), [this] { return stop_.load() || nudged_; });
            if (stop_) return;
            nudged = std::exchange(nudged_, false);
        }
        const int due = clock_.TakeDue(TickClock::Clock::now());
        if (due > 0 || nudged) run_(due, true);
    }
}

void Ticker::Nudge() {
    {
        const std::lock_guard wait(wait_);
        nudged_ = true;
    }
    wake_.notify_all();
}

void Ticker::Stop() {
    timer_.stop();
    {
        const std::lock_guard wait(wait_);
        stop_ = true;
    }
    wake_.notify_all();
}

void Ticker::StopAndWait() {
    // A programming error, caught where it is made: the join would never
    // return, and skipping it would leave a joinable thread to the
    // destructor, which ends the process with no word of why.
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
        std::fputs("deskhunt: Ticker::StopAndWait called on the tick thread\n", stderr);
        std::abort();
    }
    Stop();
    if (thread_.joinable()) thread_.join();
}

bool Ticker::Running() const {
    return !stop_.load() && (timer_.isActive() || thread_.joinable());
}

}  // namespace deskhunt::qt
