// Timer1's ticks on Windows, and the message loop they run in: one thread,
// the window's, sleeps until a message comes or a tick is due (tick_clock.h
// says when), then runs the ticks due and the messages waiting.
#ifndef DESKHUNT_PLATFORM_WIN32_MESSAGE_LOOP_H
#define DESKHUNT_PLATFORM_WIN32_MESSAGE_LOOP_H

#include <windows.h>

#include <chrono>
#include <functional>

namespace deskhunt::win32 {

// How the loop waits for the next tick: a waitable timer, re-armed for each
// due tick; or, where the system gives none (and for the tests), the
// timeout of its wait for messages, coarser but never a spin.
enum class TickWait { WaitableTimer, MessageTimeout };

// Pumps messages and runs `tick` with the number of ticks due (1 to
// kMaxCatchUpTicks), every `period`, until WM_QUIT; returns its exit code.
// `take` sees each message first and returns true for one it has dealt with,
// which is then not dispatched.
int RunMessageLoop(TickWait wait, std::chrono::nanoseconds period, const std::function<void(int due)>& tick,
                   const std::function<bool(const MSG&)>& take);

}  // namespace deskhunt::win32

#endif
