// The game's random source: seeded once from the time of day, uniform draws
// in [0, 1). Shared by every front end; no toolkit.
#ifndef DESKHUNT_PLATFORM_RANDOM_SOURCE_H
#define DESKHUNT_PLATFORM_RANDOM_SOURCE_H

#include <cstdint>
#include <random>

namespace deskhunt {

class RandomSource {
public:
    // Seeds from the local time of day: seconds since midnight, with fractions.
    void Randomize();
    // Seeds from a given time of day; the same seconds give the same draws.
    void Seed(double secondsSinceMidnight);
    // A uniform draw: a multiple of 2^-24, so 0 <= r <= 1 - 2^-24 exactly.
    float Rnd();

    static double SecondsSinceMidnight();

private:
    std::mt19937 engine_{0};
};

}  // namespace deskhunt

#endif
