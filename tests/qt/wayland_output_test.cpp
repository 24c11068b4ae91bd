// The playfield's screen from what the compositor says of its output: the
// scales laptop users run, mutter's logical size at 200 %, and Qt's own
// factor on top.
#include <gtest/gtest.h>

#include "platform/qt/wayland/wayland_output.h"

namespace deskhunt::qt {
namespace {

struct Case {
    const char* name;
    OutputFacts output;
    qreal qtRatio;
    QSize logical;
    qreal ratio;
};

constexpr QSize kMode(1920, 1080);

const Case kCases[] = {
    {"scale 1", {kMode, 1, QRect(0, 0, 1920, 1080), true}, 1.0, QSize(1920, 1080), 1.0},
    {"scale 2", {kMode, 2, QRect(0, 0, 960, 540), true}, 2.0, QSize(960, 540), 2.0},
    // Qt 6.4 takes the rounded-up integer scale; the output's is the mode's
    // over the logical size.
    {"scale 1.5", {kMode, 2, QRect(0, 0, 1280, 720), true}, 2.0, QSize(1280, 720), 1.5},
    {"scale 1.25, a side rounded", {QSize(1366, 768), 2, QRect(0, 0, 1093, 614), true}, 2.0, QSize(1093, 614),
     1366.0 / 1093},
    {"scale 1.5 without a viewporter", {kMode, 2, QRect(0, 0, 1280, 720), false}, 2.0, QSize(1280, 720), 2.0},
    // mutter at 200 %: the logical size is the mode's.
    {"mutter at 2", {kMode, 2, QRect(0, 0, 1920, 1080), true}, 2.0, QSize(960, 540), 2.0},
    {"mutter at 2 without a viewporter", {kMode, 2, QRect(0, 0, 1920, 1080), false}, 2.0, QSize(960, 540), 2.0},
    {"no xdg_output", {kMode, 2, QRect(), true}, 2.0, QSize(960, 540), 2.0},
    // QT_SCALE_FACTOR=2 at scale 1: Qt's logical pixels are two of the
    // compositor's.
    {"Qt's factor 2 at scale 1", {kMode, 1, QRect(0, 0, 1920, 1080), true}, 2.0, QSize(960, 540), 2.0},
    {"Qt's factor 1.5 at scale 2", {kMode, 2, QRect(0, 0, 960, 540), true}, 3.0, QSize(640, 360), 3.0},
    // Turned on its side: the mode is the output's unturned size.
    {"turned", {kMode, 2, QRect(0, 0, 720, 1280), true}, 2.0, QSize(720, 1280), 2.0},
};

class ScaleOnTest : public testing::TestWithParam<Case> {};

TEST_P(ScaleOnTest, GivesTheScreensLogicalSizeAndRatio) {
    const Case& c = GetParam();
    const ScreenScale got = ScaleOn(c.output, c.qtRatio);
    EXPECT_EQ(got.logical, c.logical);
    EXPECT_NEAR(got.ratio, c.ratio, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ScaleOnTest, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

}  // namespace
}  // namespace deskhunt::qt
