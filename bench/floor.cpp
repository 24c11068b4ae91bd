// The floor of any program that wakes 64 times a second: it sleeps until
// each tick is due on a steady clock and does nothing else. The benchmark
// measures it beside the playfield, so the playfield's cost can be read
// against what its wakeups alone must cost on the same machine.
#include <chrono>
#include <thread>

int main() {
    using Clock = std::chrono::steady_clock;
    constexpr auto kTick = std::chrono::nanoseconds(1'000'000'000 / 64);
    auto due = Clock::now();
    for (;;) {
        due += kTick;
        std::this_thread::sleep_until(due);
    }
}
