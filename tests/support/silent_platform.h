// A Platform that does nothing but draw from a real random source: for runs
// of many ticks in the tests and the benchmark.
#ifndef DESKHUNT_TESTS_SUPPORT_SILENT_PLATFORM_H
#define DESKHUNT_TESTS_SUPPORT_SILENT_PLATFORM_H

#include <string>

#include "platform/platform.h"
#include "platform/random_source.h"

namespace deskhunt::testing {

// Does nothing but draw from a real random source; for runs of many ticks.
class SilentPlatform : public Platform {
public:
    SilentPlatform(double widthTwips, double heightTwips, double seed)
        : width_(widthTwips), height_(heightTwips) {
        random_.Seed(seed);
    }
    int sounds = 0;

    void SetLeft(Sprite, int, float) override {}
    void SetTop(Sprite, int, float) override {}
    void SetPicture(Sprite, int, Picture) override {}
    float IconWidth() override { return 480; }
    float IconHeight() override { return 480; }
    void SetLabel1Caption(const std::string&) override {}
    void SetFormSize(float, float) override {}
    void CopyDesktop() override {}
    void Show() override {}
    double ScreenWidthTwips() override { return width_; }
    double ScreenHeightTwips() override { return height_; }
    void Randomize() override {}
    float Rnd() override { return random_.Rnd(); }
    std::string CurrentDirectory() override { return "/tmp"; }
    void PlaySound(const std::string&) override { ++sounds; }
    void UnloadForm1() override {}
    void UnloadForm2() override {}
    void End() override {}

private:
    double width_ = 0;
    double height_ = 0;
    RandomSource random_{};
};

}  // namespace deskhunt::testing

#endif
