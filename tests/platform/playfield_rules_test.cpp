// What both front ends' playfields share: MouseMove's argument bits, the
// playfield's own Click (pressed and released on the bare surface) and the
// window's first place, centred.
#include <gtest/gtest.h>

#include "platform/playfield_rules.h"

namespace deskhunt {
namespace {

TEST(MouseMoveArguments, EachButtonAndKeyHasItsBit) {
    // Button: 1 left, 2 right, 4 middle; Shift: 1 shift, 2 control, 4 alt.
    EXPECT_EQ(MouseButtonBits(false, false, false), 0);
    EXPECT_EQ(MouseButtonBits(true, false, false), 1);
    EXPECT_EQ(MouseButtonBits(false, true, false), 2);
    EXPECT_EQ(MouseButtonBits(false, false, true), 4);
    EXPECT_EQ(MouseButtonBits(true, true, true), 7);
    EXPECT_EQ(ShiftBits(false, false, false), 0);
    EXPECT_EQ(ShiftBits(true, false, false), 1);
    EXPECT_EQ(ShiftBits(false, true, false), 2);
    EXPECT_EQ(ShiftBits(false, false, true), 4);
    EXPECT_EQ(ShiftBits(true, false, true), 5);
}

struct ClickCase {
    const char* what;
    bool pressLeft, pressOnSurface, releaseLeft, releaseOnSurface;
    bool clicks;
};

class SurfaceClickTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(SurfaceClickTest, OnlyALeftPressAndReleaseOnTheBareSurfaceClick) {
    const ClickCase& c = GetParam();
    SurfaceClick click;
    click.Press(c.pressLeft, c.pressOnSurface);
    EXPECT_EQ(click.Release(c.releaseLeft, c.releaseOnSurface), c.clicks) << c.what;
    // A release ends the press: a second one clicks nothing.
    EXPECT_FALSE(click.Release(c.releaseLeft, c.releaseOnSurface)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceClickTest,
    ::testing::Values(ClickCase{"left, on the surface both times", true, true, true, true, true},
                      ClickCase{"pressed on a control", true, false, true, true, false},
                      ClickCase{"released on a control", true, true, true, false, false},
                      ClickCase{"the right button", false, true, false, true, false},
                      ClickCase{"pressed right, released left", false, true, true, true, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(StartUpPosition, CentresOnTheScreenAndCoversItWhenAsLarge) {
    EXPECT_EQ(CentredStart(0, 1920, 1920), 0);
    EXPECT_EQ(CentredStart(0, 1920, 660), 630);
    EXPECT_EQ(CentredStart(1920, 1280, 1280), 1920);  // a second screen to the right
    EXPECT_EQ(CentredStart(0, 1080, 1081), 0);        // one pixel larger: rounds towards it
}

}  // namespace
}  // namespace deskhunt
