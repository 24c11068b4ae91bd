// The game logic alone: one GameTick, and one kill, against a platform that
// does nothing but draw random numbers.
#include <benchmark/benchmark.h>

#include "game/module1.h"
#include "platform/random_source.h"

namespace {

using deskhunt::Picture;
using deskhunt::Sprite;

class NullPlatform : public deskhunt::Platform {
public:
    NullPlatform() { random_.Seed(1234.5); }
    void SetLeft(Sprite, int, float x) override { benchmark::DoNotOptimize(x); }
    void SetTop(Sprite, int, float y) override { benchmark::DoNotOptimize(y); }
    void SetPicture(Sprite, int, Picture p) override { benchmark::DoNotOptimize(p); }
    float IconWidth() override { return 480; }
    float IconHeight() override { return 480; }
    void SetScoreCaption(const std::string& c) override { benchmark::DoNotOptimize(c.data()); }
    void SetFormSize(float, float) override {}
    void CopyDesktop() override {}
    void Show() override {}
    double ScreenWidthTwips() override { return 1920 * 15; }
    double ScreenHeightTwips() override { return 1080 * 15; }
    void Randomize() override {}
    float Rnd() override { return random_.Rnd(); }
    std::string CurrentDirectory() override { return "/home/player/games"; }
    void PlaySound(const std::string& path) override { benchmark::DoNotOptimize(path.data()); }
    void UnloadForm1() override {}
    void UnloadForm2() override {}
    void End() override {}

private:
    deskhunt::RandomSource random_;
};

void BM_GameTick(benchmark::State& state) {
    NullPlatform platform;
    deskhunt::Module1 module(platform);
    module.Main();
    for (auto _ : state) module.GameTick();
}
BENCHMARK(BM_GameTick);

// A kill of an alive icon. Each round first revives the icon (two stores,
// next to nothing beside the hit), so every hit does the full work.
void BM_Hit(benchmark::State& state) {
    NullPlatform platform;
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
