/*
 * Seeds a Mersenne Twister from the bits of a time of day and scales the top bits of its output to
 * floats.
 */
#include "platform/random_source.h"

#include <chrono>
#include <cstring>
#include <ctime>

namespace deskhunt {

void RandomSource::Randomize() { Seed(SecondsSinceMidnight()); }

// Both halves of the double go into the seed, so times that differ only in their fraction still
// seed differently.
void RandomSource::Seed(double secondsSinceMidnight) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof secondsSinceMidnight);
    std::memcpy(&bits, &secondsSinceMidnight, sizeof bits);
    std::seed_seq seq{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
    engine_.seed(seq);
}

float RandomSource::Rnd() {
    // 24 random bits fill a float's mantissa exactly; no rounding can reach 1.
    constexpr float kScale = 1.0f / 16777216.0f;
    // An output of 0x80000000 becomes 8388608 after the shift, and so exactly 0.5.
    return static_cast<float>(engine_() >> 8) * kScale;
}

double RandomSource::SecondsSinceMidnight() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    // Taken from the same clock reading as the whole seconds, so the two always belong together:
    // 01:02:03.5 gives 3600 + 120 + 3 + 0.5 = 3723.5.
    const double fraction =
        duration<double>(now - system_clock::from_time_t(t)).count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

}  // namespace deskhunt
