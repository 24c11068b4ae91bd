/*
 * Runs a single-threaded loop that sleeps until a message or a tick is due, using either a
 * waitable timer or the wait's own timeout. TickClock decides when ticks fall due and how many;
 * the timer only wakes the thread. A null timer handle is what selects the timeout, so a failure
 * at any point can switch over without losing the clock's count.
 */
#include "platform/win32/message_loop.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/tick_clock.h"

namespace deskhunt::win32 {

int RunMessageLoop(TickWait wait, std::chrono::nanoseconds period, const std::function<void(int due)>& tick,
                   const std::function<bool(const MSG&)>& take) {
    HANDLE timer = wait == TickWait::WaitableTimer ? CreateWaitableTimerW(nullptr, FALSE, nullptr) : nullptr;
    TickClock clock(TickClock::Clock::now(), period);
    // The error is printed before CloseHandle, which could overwrite it.
    const auto fallBack = [&timer](const char* what) {
        std::fprintf(stderr, "deskhunt: Timer1 waits in the message loop instead: %s failed (error %lu)\n",
                     what, GetLastError());
        if (timer != nullptr) CloseHandle(timer);
        timer = nullptr;
    };
    if (wait == TickWait::WaitableTimer && timer == nullptr) fallBack("CreateWaitableTimerW");
    const auto arm = [&] {
        if (timer == nullptr) return;
        // 10 ms left gives -100000. The minimum of 1 keeps the value negative, so still relative,
        // when less than 100 ns remains.
        LARGE_INTEGER due{};
        // Relative times are negative, in units of 100 ns.
        due.QuadPart = -std::max<std::int64_t>(1, clock.UntilNext(TickClock::Clock::now()).count() / 100);
        if (!SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) fallBack("SetWaitableTimer");
    };
    arm();

    int exitCode = 0;
    for (bool running = true; running;) {
        // MWMO_INPUTAVAILABLE also wakes for input already seen but still queued, which would
        // otherwise wait for the next event.
        const DWORD woken =
            timer != nullptr
                ? MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE)
                : MsgWaitForMultipleObjectsEx(0, nullptr,
                                              static_cast<DWORD>(clock.MillisecondsUntilNext(TickClock::Clock::now())),
                                              QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_FAILED && timer != nullptr) {
            fallBack("MsgWaitForMultipleObjectsEx on the timer");
            continue;
        }
        // With the timer as the one handle, WAIT_OBJECT_0 means the timer and a message gives
        // WAIT_OBJECT_0 + 1. With no handles, WAIT_OBJECT_0 means a message, so a tick shows as
        // WAIT_TIMEOUT.
        if (woken == (timer != nullptr ? WAIT_OBJECT_0 : WAIT_TIMEOUT)) {
            const int due = clock.TakeDue(TickClock::Clock::now());
            if (due > 0) tick(due);
            // The timer is one-shot (period 0), so it is set again even if the clock found no tick
            // due yet.
            arm();
        }
        MSG msg{};
        while (running && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                exitCode = static_cast<int>(msg.wParam);
                running = false;
            } else if (!take(msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    if (timer != nullptr) CloseHandle(timer);
    return exitCode;
}

}  // namespace deskhunt::win32
