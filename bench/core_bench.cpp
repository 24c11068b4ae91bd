// The game logic alone: one GameTick, and one kill, against a platform that
// does nothing but draw random numbers.
#include <benchmark/benchmark.h>

#include "game/module1.h"
#include "tests/support/silent_platform.h"

namespace {

// Screen 1920 x 1080; a fixed seed, so that every run ticks the same game.
deskhunt::testing::SilentPlatform NewPlatform() { return {1920 * 15, 1080 * 15, 1234.5}; }

void BM_GameTick(benchmark::State& state) {
    deskhunt::testing::SilentPlatform platform = NewPlatform();
    deskhunt::Module1 module(platform);
    module.Main();
    for (auto _ : state) module.GameTick();
}
BENCHMARK(BM_GameTick);

// A kill of an alive icon. Each round first revives the icon (two stores,
// next to nothing beside the hit), so every hit does the full work.
void BM_Hit(benchmark::State& state) {
    deskhunt::testing::SilentPlatform platform = NewPlatform();
    deskhunt::Module1 module(platform);
    module.Main();
    for (auto _ : state) {
        module.IconTable[7].DX = 100;
        module.IconTable[7].DY = 100;
        module.Image1_MouseMove(7, 0, 0, 0, 0);
    }
}
BENCHMARK(BM_Hit);

}  // namespace

BENCHMARK_MAIN();
