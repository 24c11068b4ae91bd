// Timer1's ticks: where each one runs, when it sleeps, how it stops.
//
// From the moment the playfield loads, the ticks come through the event
// loop on the GUI thread (a single-shot QTimer re-armed for each next due
// tick), so the first one comes only after Main has returned. Once the
// playfield may take them elsewhere (it shows on a drawing layer of its
// own), they move to a thread of their own, which sleeps until each tick is
// due, or until nudged: the event loop then wakes only for input. A tick is
// one call of the `run` callback with the number of ticks due (after a
// stall, up to kMaxCatchUpTicks at once; none when nudged) and whether it
// runs on the tick thread. The ticker itself touches nothing but its clock
// and its own state.
//
// The threading rules of the Qt front end are in frame_route.h.
#ifndef DESKHUNT_PLATFORM_QT_TICKER_H
#define DESKHUNT_PLATFORM_QT_TICKER_H

#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/tick_clock.h"

namespace deskhunt::qt {

class Ticker {
public:
    // Runs `due` ticks. Whether there is a game to tick yet is the
    // callback's affair: the ticks stop only when Stop is called.
    using Run = std::function<void(int due, bool onTickThread)>;
    // Asked on the GUI thread after each tick there: may the ticks move to
    // their own thread now?
    using MayLeave = std::function<bool()>;

    // Starts at once, on the GUI thread, whose event loop must then run.
    Ticker(std::chrono::nanoseconds period, Run run, MayLeave mayLeave);
    ~Ticker() { StopAndWait(); }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // No tick starts after this returns; one running goes on to its end.
    // Does not wait, so it may be called under the lock a tick waits for.
    // GUI thread only.
    void Stop();
    // Stop, and no tick is running when this returns. GUI thread, not
    // under the playfield's lock; called on the tick thread it would wait
    // for itself, and it ends the process with a line saying so.
    void StopAndWait();
    // Once the ticks run on their own thread: it wakes at once and calls
    // `run` with no tick due (unless one is), for a frame that waits to be
    // shown. Any thread.
    void Nudge();
    // GUI thread only.
    bool Running() const;
    bool OnOwnThread() const { return thread_.joinable(); }

private:
    void Fired();
    void Arm();
    void Loop();

    TickClock clock_{TickClock::Clock::now()};
    Run run_{};
    MayLeave mayLeave_{};
    QTimer timer_{};
    std::thread thread_{};
    std::mutex wait_;
    std::condition_variable wake_;
    std::atomic<bool> stop_{false};
    bool nudged_ = false;  // under wait_
};

}  // namespace deskhunt::qt

#endif
