// The game logic against a recording double of the platform, with scripted
// draws: every draw the logic makes must be in the script, and the script
// must be used up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "game/module1.h"
#include "forms/form1_events.h"
#include "tests/support/recording_platform.h"
#include "tests/support/silent_platform.h"

namespace deskhunt {
namespace {

using testing::Call;
using testing::kJustBelowOne;
using testing::kNoTurn;
using testing::kTurn;
using testing::RecordingPlatform;
using testing::SilentPlatform;

constexpr double kWidth = 1920 * 15;   // 28800 twips
constexpr double kHeight = 1080 * 15;  // 16200 twips

// Starts a game on a 1920 x 1080 screen with every draw at 0.5.
void Start(Module1& m, RecordingPlatform& p) {
    p.Script(60, 0.5f);
    m.Main();
    p.calls.clear();
}

// Leaves icon i as the only alive one, with the given row; the others fall
// from the top and use no draws for the next ticks.
void OnlyIcon(Module1& m, int i, IconRow row) {
    for (int j = 0; j < IconCount; ++j) m.IconTable[j] = {0, 0, 0, 300};
    m.IconTable[i] = row;
}

TEST(MainTest, DrawsSixtyTimesInTheOrderXYPicture) {
    // Each icon takes its X, its Y and its picture from three draws in turn.
    RecordingPlatform p(kWidth, kHeight);
    for (int i = 0; i < IconCount; ++i) p.Script({0.0f, kJustBelowOne, i % 2 ? kJustBelowOne : 0.0f});
    Module1 m(p);
    m.Main();

    EXPECT_EQ(p.drawsMade, 60);
    const auto pictures = p.CallsOf("Picture");
    ASSERT_EQ(pictures.size(), 20u);
    for (int i = 0; i < IconCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.IconTable[i].X, 100);                 // r = 0
        EXPECT_EQ(m.IconTable[i].Y, kHeight + 99);        // r just below 1
        EXPECT_EQ(m.IconTable[i].DX, 100);
        EXPECT_EQ(m.IconTable[i].DY, 100);
        EXPECT_EQ(pictures[i].index, i);
        EXPECT_EQ(pictures[i].sprite, Sprite::Image1);
        EXPECT_EQ(pictures[i].picture, (Picture{Form2Array::Image1, i % 2 ? 25 : 1}));
    }
}

TEST(MainTest, DrawJustBelowOnePlacesAnIconJustBeyondTheRightEdge) {
    // The largest draw gives ScreenWidth + 99 and picture 25, never 26.
    RecordingPlatform p(kWidth, kHeight);
    p.Script(60, kJustBelowOne);
    Module1 m(p);
    m.Main();
    EXPECT_EQ(m.IconTable[0].X, kWidth + 99);
    for (const Call& c : p.CallsOf("Picture")) EXPECT_EQ(c.picture.index, 25);
}

TEST(MainTest, SetsUpTheStateAndShowsTheCopyOnlyAfterItIsTaken) {
    // Burst parked, playfield sized to the screen, desktop copied while
    // hidden, then shown; Score 0; the steady values set.
    RecordingPlatform p(kWidth, kHeight);
    p.Script(60, 0.3f);
    Module1 m(p);
    m.Score = 77;
    m.Main();

    EXPECT_EQ(m.IconSpeed, 100);
    EXPECT_EQ(m.TurnOdds, 20);
    EXPECT_EQ(m.ScreenWidth, 28800);
    EXPECT_EQ(m.ScreenHeight, 16200);
    EXPECT_EQ(m.BurstStep, 0);
    EXPECT_EQ(m.ParkLeft, -1000);
    EXPECT_EQ(m.ParkTop, -1000);
    EXPECT_EQ(m.Score, 0);

    std::vector<std::string> order;
    for (const Call& c : p.calls)
        if (c.what != "Picture") order.push_back(c.what);
    const std::vector<std::string> expected{"Randomize", "Left",        "Top",
                                            "FormSize",  "CopyDesktop", "Show"};
    EXPECT_EQ(order, expected);
    const auto left = p.CallsOf("Left");
    EXPECT_EQ(left[0].sprite, Sprite::Image2);
    EXPECT_EQ(left[0].value, -1000);
    EXPECT_EQ(p.CallsOf("Top")[0].value, -1000);
    EXPECT_EQ(p.CallsOf("FormSize")[0].value, kWidth);
    EXPECT_EQ(p.CallsOf("FormSize")[0].value2, kHeight);
    // The pictures are all given before the playfield is sized.
    EXPECT_EQ(p.calls[1].what, "Picture");
    EXPECT_EQ(p.calls[20].what, "Picture");
}

struct RoundingCase {
    double twips;
    std::int32_t expected;
};
void PrintTo(const RoundingCase& c, std::ostream* os) { *os << c.twips << " twips"; }
class ScreenSizeRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(ScreenSizeRounding, RoundsHalfToEven) {
    // The screen size is converted to whole twips, halves to the even one.
    RecordingPlatform p(GetParam().twips, GetParam().twips);
    p.Script(60, 0.0f);
    Module1 m(p);
    m.Main();
    EXPECT_EQ(m.ScreenWidth, GetParam().expected);
    EXPECT_EQ(m.ScreenHeight, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, ScreenSizeRounding,
                         ::testing::Values(RoundingCase{100.5, 100}, RoundingCase{101.5, 102},
                                           RoundingCase{1919.4, 1919}, RoundingCase{1919.6, 1920},
                                           RoundingCase{28800, 28800}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(GameTickTest, DrawsEverySpriteWhereItWasThenSteps) {
    // A sprite is drawn at its X and Y first; X and Y then move on by DX, DY.
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    for (int i = 0; i < IconCount; ++i) m.IconTable[i] = {1000.0 + i, 2000.0 + i, 100, -100};
    p.Script(40, kNoTurn);
    m.GameTick();

    const auto left = p.CallsOf("Left");
    const auto top = p.CallsOf("Top");
    ASSERT_EQ(left.size(), 20u);
    for (int i = 0; i < IconCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(left[i].index, i);
        EXPECT_EQ(left[i].value, 1000 + i);
        EXPECT_EQ(top[i].value, 2000 + i);
        EXPECT_EQ(m.IconTable[i].X, 1100 + i);
        EXPECT_EQ(m.IconTable[i].Y, 1900 + i);
    }
    EXPECT_EQ(p.drawsMade, 60 + 40);
}

TEST(GameTickTest, DrawsTwicePerAliveIconNoneForAFallingOneThreeForARebirth) {
    // Icons 0..9 alive (two draws each), 10..18 falling high up (none),
    // icon 19 falling past the threshold (three, for its rebirth).
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    for (int i = 0; i < 10; ++i) m.IconTable[i] = {5000, 5000, 100, 100};
    for (int i = 10; i < 19; ++i) m.IconTable[i] = {5000, 100, 0, 300};
    m.IconTable[19] = {5000, kWidth - 299, 0, 300};
    p.Script(20, kNoTurn);
    p.Script({0.25f, 0.5f, 0.0f});
    m.GameTick();

    EXPECT_EQ(p.DrawsLeft(), 0u);
    EXPECT_EQ(m.IconTable[19].X, std::floor(0.25 * kWidth) + 100);
    EXPECT_EQ(m.IconTable[19].Y, std::floor(0.5 * kHeight) + 100);
    EXPECT_EQ(m.IconTable[19].DX, 100);
    EXPECT_EQ(m.IconTable[19].DY, 100);
    const auto pictures = p.CallsOf("Picture");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].index, 19);
    EXPECT_EQ(pictures[0].picture, (Picture{Form2Array::Image1, 1}));
}

struct TurnCase {
    const char* name;
    IconRow before;     // X, Y, DX, DY before the tick
    float horizontal;   // the two draws
    float vertical;
    std::int32_t dx;    // the steps after the tick
    std::int32_t dy;
};
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }
class TurnTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnTest, ReversesEachAxisOnceWhenItsDrawOrItsEdgeSaysSo) {
    // An axis reverses on a one-in-twenty draw or beyond its edge; equal to
    // the edge does not count; a draw and an edge together reverse it once.
    const TurnCase& c = GetParam();
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    OnlyIcon(m, 7, c.before);
    p.Script({c.horizontal, c.vertical});
    m.GameTick();
    EXPECT_EQ(m.IconTable[7].DX, c.dx);
    EXPECT_EQ(m.IconTable[7].DY, c.dy);
}

constexpr float kLastTurningDraw = 0.0499999f;  // floor(r x 20) = 0
constexpr float kFirstStraightDraw = 0.05f;      // floor(r x 20) = 1

INSTANTIATE_TEST_SUITE_P(
    Cases, TurnTest,
    ::testing::Values(
        TurnCase{"Straight", {5000, 5000, 100, 100}, kNoTurn, kNoTurn, 100, 100},
        TurnCase{"RandomHorizontal", {5000, 5000, 100, 100}, kTurn, kNoTurn, -100, 100},
        TurnCase{"RandomVertical", {5000, 5000, -100, 100}, kNoTurn, kTurn, -100, -100},
        TurnCase{"LastTurningDraw", {5000, 5000, 100, 100}, kLastTurningDraw, kFirstStraightDraw,
                 -100, 100},
        TurnCase{"AtRightEdgeEqualDoesNotCount", {kWidth - 100, 5000, 100, 100}, kNoTurn, kNoTurn,
                 100, 100},
        TurnCase{"PastRightEdge", {kWidth - 99, 5000, 100, 100}, kNoTurn, kNoTurn, -100, 100},
        TurnCase{"AtBottomEqualDoesNotCount", {5000, kHeight - 100, 100, 100}, kNoTurn, kNoTurn,
                 100, 100},
        TurnCase{"PastBottom", {5000, kHeight - 99, 100, 100}, kNoTurn, kNoTurn, 100, -100},
        TurnCase{"AtLeftLimitEqualDoesNotCount", {-400, 5000, -100, 100}, kNoTurn, kNoTurn, -100,
                 100},
        TurnCase{"PastLeftLimit", {-401, 5000, -100, 100}, kNoTurn, kNoTurn, 100, 100},
        TurnCase{"PastTopLimit", {5000, -401, 100, -100}, kNoTurn, kNoTurn, 100, 100},
        TurnCase{"RandomAndEdgeReverseOnce", {kWidth - 50, kHeight - 50, 100, 100}, kTurn, kTurn,
                 -100, -100},
        // Still beyond the edge after a reversal: it heads back, not out.
        TurnCase{"BeyondRightMovingLeftKeepsLeft", {kWidth + 250, 5000, -100, 100}, kNoTurn,
                 kNoTurn, -100, 100},
        TurnCase{"BeyondRightRandomTurnKeepsLeft", {kWidth + 250, 5000, -100, 100}, kTurn, kNoTurn,
                 -100, 100},
        TurnCase{"BeyondBottomMovingUpKeepsUp", {5000, kHeight + 250, 100, -100}, kNoTurn, kNoTurn,
                 100, -100},
        TurnCase{"BeyondLeftMovingRightKeepsRight", {-700, 5000, 100, 100}, kNoTurn, kNoTurn, 100,
                 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameTickTest, IconStartedJustBeyondTheRightEdgeComesBack) {
    // An icon that starts at ScreenWidth + 50 must not swing outside the
    // screen for good: within a few ticks it is back on screen.
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    OnlyIcon(m, 3, {kWidth + 50, kHeight + 50, 100, 100});
    for (int tick = 0; tick < 5; ++tick) {
        p.Script({kNoTurn, kNoTurn});
        m.GameTick();
    }
    EXPECT_LT(m.IconTable[3].X, kWidth);
    EXPECT_LT(m.IconTable[3].Y, kHeight);
    EXPECT_EQ(m.IconTable[3].DX, -100);
    EXPECT_EQ(m.IconTable[3].DY, -100);
}

TEST(GameTickTest, IconRebornJustBeyondTheEdgeComesBack) {
    // The same holds for an icon reborn at ScreenWidth + 50.
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    OnlyIcon(m, 0, {5000, kWidth, 0, 300});
    m.IconTable[1] = {0, -1e6, 0, 300};  // the others stay far up, falling
    for (int j = 1; j < IconCount; ++j) m.IconTable[j] = {0, -1e6, 0, 300};
    const float rebornX = static_cast<float>((kWidth - 50) / kWidth);
    p.Script({rebornX, 0.99f, 0.5f});
    m.GameTick();
    ASSERT_EQ(m.IconTable[0].X, kWidth + 50);
    for (int tick = 0; tick < 5; ++tick) {
        p.Script({kNoTurn, kNoTurn});
        m.GameTick();
    }
    EXPECT_LT(m.IconTable[0].X, kWidth);
    EXPECT_LT(m.IconTable[0].Y, kHeight);
}

struct RebirthCase {
    const char* name;
    double width, height;  // the screen in twips
    double y;              // the falling icon's Y after the tick's step
    bool reborn;
};
void PrintTo(const RebirthCase& c, std::ostream* os) { *os << c.name; }
class RebirthTest : public ::testing::TestWithParam<RebirthCase> {};

TEST_P(RebirthTest, FallingIconIsRebornOnlyPastTheLargerSideOfTheScreen) {
    // Landscape: past the width, as the game has always done. Portrait:
    // past the height, so no icon vanishes in the middle of the screen.
    const RebirthCase& c = GetParam();
    RecordingPlatform p(c.width, c.height);
    Module1 m(p);
    p.Script(60, 0.5f);
    m.Main();
    for (int j = 0; j < IconCount; ++j) m.IconTable[j] = {0, -1e6, 0, 300};
    m.IconTable[5] = {1000, c.y - 300, 0, 300};
    if (c.reborn) p.Script({0.1f, 0.1f, 0.1f});
    m.GameTick();
    EXPECT_EQ(m.IconTable[5].DX != 0, c.reborn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebirthTest,
    ::testing::Values(RebirthCase{"LandscapeAtWidth", kWidth, kHeight, kWidth, false},
                      RebirthCase{"LandscapePastHeightNotYet", kWidth, kHeight, kHeight + 1, false},
                      RebirthCase{"LandscapePastWidth", kWidth, kHeight, kWidth + 1, true},
                      RebirthCase{"PortraitPastWidthStillOnScreen", 1080 * 15, 1920 * 15,
                                  1080 * 15 + 1, false},
                      RebirthCase{"PortraitAtHeight", 1080 * 15, 1920 * 15, 1920 * 15, false},
                      RebirthCase{"PortraitPastHeight", 1080 * 15, 1920 * 15, 1920 * 15 + 1, true},
                      RebirthCase{"SquarePastSide", 15000, 15000, 15001, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScoreCase {
    std::int32_t before;
    std::int32_t after;
    const char* caption;
};
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << "score " << c.before; }
class ScoreTickTest : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreTickTest, DrainsByOneNeverBelowZeroAndWritesTheCaption) {
    // The caption holds two blanks before the digits: the sign place.
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    OnlyIcon(m, 0, {5000, 5000, 100, 100});
    p.Script({kNoTurn, kNoTurn});
    m.Score = GetParam().before;
    m.GameTick();
    EXPECT_EQ(m.Score, GetParam().after);
    const auto captions = p.CallsOf("Caption");
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0].text, GetParam().caption);
}
INSTANTIATE_TEST_SUITE_P(Cases, ScoreTickTest,
                         ::testing::Values(ScoreCase{0, 0, "<  0 >"}, ScoreCase{1, 0, "<  0 >"},
                                           ScoreCase{2, 1, "<  1 >"},
                                           ScoreCase{1235, 1234, "<  1234 >"},
                                           ScoreCase{30000, 29999, "<  29999 >"},
                                           ScoreCase{200000, 100000, "<  100000 >"}),
                         [](const auto& info) { return "From" + std::to_string(info.param.before); });

TEST(GameTickTest, CaptionIsRewrittenEveryTickEvenWhenTheScoreStays) {
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    OnlyIcon(m, 0, {5000, 5000, 100, 100});
    for (int tick = 0; tick < 3; ++tick) {
        p.Script({kNoTurn, kNoTurn});
        m.GameTick();
    }
    const auto captions = p.CallsOf("Caption");
    ASSERT_EQ(captions.size(), 3u);
    for (const Call& c : captions) EXPECT_EQ(c.text, "<  0 >");
}

TEST(GameTickTest, BurstShowsFourFramesThenParksThenIdles) {
    // Frames 0, 1, 2, 3 on four ticks, parked at (-1000, -1000) on the fifth,
    // nothing on the sixth.
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    OnlyIcon(m, 0, {5000, 5000, 100, 100});
    m.BurstStep = 1;
    for (int tick = 0; tick < 6; ++tick) {
        SCOPED_TRACE(tick);
        p.calls.clear();
        p.Script({kNoTurn, kNoTurn});
        m.GameTick();
        std::vector<Call> burst;
        for (const Call& c : p.calls)
            if (c.sprite == Sprite::Image2 && c.what != "Caption") burst.push_back(c);
        if (tick < 4) {
            ASSERT_EQ(burst.size(), 1u);
            EXPECT_EQ(burst[0].what, "Picture");
            EXPECT_EQ(burst[0].picture, (Picture{Form2Array::Image2, tick}));
            EXPECT_EQ(m.BurstStep, tick + 2);
        } else if (tick == 4) {
            ASSERT_EQ(burst.size(), 2u);
            EXPECT_EQ(burst[0].what, "Left");
            EXPECT_EQ(burst[0].value, -1000);
            EXPECT_EQ(burst[1].what, "Top");
            EXPECT_EQ(burst[1].value, -1000);
            EXPECT_EQ(m.BurstStep, 0);
        } else {
            EXPECT_TRUE(burst.empty());
            EXPECT_EQ(m.BurstStep, 0);
        }
    }
}

TEST(HitTest, KillsAnAliveIcon) {
    // +15, the glass sound, the dead picture, DX 0 and DY 300, the burst
    // centred on the icon's next place, BurstStep 1.
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    m.IconTable[7] = {3000, 4000, -100, 100};
    m.Score = 100;
    m.Image1_MouseMove(7, 0, 0, 12, 13);

    EXPECT_EQ(m.Score, 115);
    EXPECT_EQ(m.IconTable[7].DX, 0);
    EXPECT_EQ(m.IconTable[7].DY, 300);
    EXPECT_EQ(m.BurstStep, 1);
    ASSERT_EQ(p.calls.size(), 4u);
    EXPECT_EQ(p.calls[0].what, "Sound");
    EXPECT_EQ(p.calls[0].text, std::string("/home/player") + kPathSeparator + "Glass3.wav");
    EXPECT_EQ(p.calls[1].what, "Picture");
    EXPECT_EQ(p.calls[1].index, 7);
    EXPECT_EQ(p.calls[1].picture, (Picture{Form2Array::Image1, 0}));
    EXPECT_EQ(p.calls[2].what, "Left");
    EXPECT_EQ(p.calls[2].sprite, Sprite::Image2);
    EXPECT_EQ(p.calls[2].value, 3000 - 240);
    EXPECT_EQ(p.calls[3].what, "Top");
    EXPECT_EQ(p.calls[3].value, 4000 - 240);
}

TEST(HitTest, FallingIconIsIgnored) {
    // No score, no sound, no burst for an icon that is already dead.
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    m.IconTable[2] = {3000, 4000, 0, 300};
    m.Score = 50;
    m.Image1_MouseMove(2, 0, 0, 0, 0);
    EXPECT_EQ(m.Score, 50);
    EXPECT_EQ(m.BurstStep, 0);
    EXPECT_TRUE(p.calls.empty());
}

TEST(HitTest, ManyMovesOverOneIconScoreOnce) {
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    for (int move = 0; move < 10; ++move) m.Image1_MouseMove(4, 0, 0, move, move);
    EXPECT_EQ(m.Score, 15);
    EXPECT_EQ(p.CallsOf("Sound").size(), 1u);
}

TEST(HitTest, ScoreStopsAtThirtyThousand) {
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    m.Score = 29990;
    m.Image1_MouseMove(0, 0, 0, 0, 0);
    EXPECT_EQ(m.Score, 30000);
    m.Image1_MouseMove(1, 0, 0, 0, 0);
    EXPECT_EQ(m.Score, 30000);
}

TEST(HitTest, OneKillBetweenTwoTicksRaisesTheShownScoreByFourteen) {
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    OnlyIcon(m, 9, {5000, 5000, 100, 100});
    m.Score = 1000;
    p.Script({kNoTurn, kNoTurn});
    m.GameTick();
    m.Image1_MouseMove(9, 0, 0, 0, 0);
    m.GameTick();  // icon 9 is now falling: no draws
    const auto captions = p.CallsOf("Caption");
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0].text, "<  999 >");
    EXPECT_EQ(captions[1].text, "<  1013 >");
}

TEST(HitTest, HitDuringABurstMovesItAndRestartsIt) {
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    OnlyIcon(m, 1, {2000, 2000, 100, 100});
    m.IconTable[2] = {8000, 9000, 100, 100};
    m.Image1_MouseMove(1, 0, 0, 0, 0);
    p.Script(4, kNoTurn);  // icon 2 alone is alive on these two ticks
    m.GameTick();
    m.GameTick();
    ASSERT_EQ(m.BurstStep, 3);
    p.calls.clear();
    const IconRow second = m.IconTable[2];
    m.Image1_MouseMove(2, 0, 0, 0, 0);
    EXPECT_EQ(m.BurstStep, 1);
    EXPECT_EQ(p.CallsOf("Left").back().value, second.X - 240);
    EXPECT_EQ(p.CallsOf("Top").back().value, second.Y - 240);
    m.GameTick();
    const auto pictures = p.CallsOf("Picture");
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.back().picture, (Picture{Form2Array::Image2, 0}));
}

TEST(HitTest, RebornIconCanBeKilledAgain) {
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    for (int j = 0; j < IconCount; ++j) m.IconTable[j] = {0, -1e6, 0, 300};
    m.IconTable[6] = {5000, kWidth - 200, 100, 100};
    m.Image1_MouseMove(6, 0, 0, 0, 0);
    p.Script({0.5f, 0.5f, 0.5f});  // its rebirth on the first tick
    m.GameTick();
    ASSERT_EQ(m.IconTable[6].DX, 100);
    m.Image1_MouseMove(6, 0, 0, 0, 0);
    EXPECT_EQ(m.Score, 0 + 15 - 1 + 15);
    EXPECT_EQ(m.IconTable[6].DX, 0);
    EXPECT_EQ(p.CallsOf("Sound").size(), 2u);
}

TEST(HitTest, IndexOutsideTheArrayIsIgnored) {
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Start(m, p);
    m.Image1_MouseMove(20, 0, 0, 0, 0);
    m.Image1_MouseMove(-1, 0, 0, 0, 0);
    EXPECT_EQ(m.Score, 0);
    EXPECT_TRUE(p.calls.empty());
}

struct PathCase {
    const char* directory;
    char separator;
    const char* expected;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.directory << '"'; }
class SoundPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SoundPathTest, JoinsTheDirectoryAndTheFileWithOneSeparator) {
    // A root directory already ends in its separator; none is doubled.
    const PathCase& c = GetParam();
    EXPECT_EQ(JoinPath(c.directory, "Glass3.wav", c.separator), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, SoundPathTest,
                         ::testing::Values(PathCase{"/home/player", '/', "/home/player/Glass3.wav"},
                                           PathCase{"/", '/', "/Glass3.wav"},
                                           PathCase{"C:\\Games", '\\', "C:\\Games\\Glass3.wav"},
                                           PathCase{"C:\\", '\\', "C:\\Glass3.wav"},
                                           PathCase{"\\\\server\\share\\", '\\',
                                                    "\\\\server\\share\\Glass3.wav"},
                                           PathCase{"C:/Games/", '\\', "C:/Games/Glass3.wav"},
                                           PathCase{"", '/', "Glass3.wav"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(HitTest, SoundFromARootDirectoryHasOneSeparator) {
    RecordingPlatform p(kWidth, kHeight);
    p.directory = std::string(1, kPathSeparator);
    Module1 m(p);
    Start(m, p);
    m.Image1_MouseMove(0, 0, 0, 0, 0);
    EXPECT_EQ(p.CallsOf("Sound")[0].text, std::string(1, kPathSeparator) + "Glass3.wav");
}

TEST(Form1EventsTest, ButtonUnloadsThePlayfieldThenTheStoreThenEnds) {
    RecordingPlatform p(kWidth, kHeight);
    Module1 m(p);
    Form1Events events(m, p);
    events.Form_Click();
    events.Command1_Click();
    ASSERT_EQ(p.calls.size(), 3u);
    EXPECT_EQ(p.calls[0].what, "UnloadForm1");
    EXPECT_EQ(p.calls[1].what, "UnloadForm2");
    EXPECT_EQ(p.calls[2].what, "End");
}

struct NewSizeCase {
    const char* name;
    double width, height;        // the screen the game started on, twips
    double newWidth, newHeight;  // the size it is told of
    IconRow before;
    bool reborn;
};
void PrintTo(const NewSizeCase& c, std::ostream* os) { *os << c.name; }
class NewScreenSizeTest : public ::testing::TestWithParam<NewSizeCase> {};

constexpr double kQhdWidth = 2560 * 15;
constexpr double kQhdHeight = 1440 * 15;
constexpr double kHdWidth = 1280 * 15;   // 19200 twips
constexpr double kHdHeight = 720 * 15;   // 10800 twips

TEST_P(NewScreenSizeTest, TakesTheSizeAndRebirthsOnlyAliveIconsWhollyBeyondIt) {
    // The new size replaces the old; an alive icon whose sprite lies wholly
    // beyond the new right or bottom edge is reborn by the rebirth rule
    // (three draws, steps IconSpeed); every other icon keeps its row.
    const NewSizeCase& c = GetParam();
    RecordingPlatform p(c.width, c.height);
    Module1 m(p);
    Start(m, p);
    for (int j = 0; j < IconCount; ++j) m.IconTable[j] = {1000, 1000, 100, 100};
    m.IconTable[9] = c.before;
    if (c.reborn) p.Script({0.25f, 0.5f, 0.0f});
    m.NewScreenSize(c.newWidth, c.newHeight);

    EXPECT_EQ(m.ScreenWidth, c.newWidth);
    EXPECT_EQ(m.ScreenHeight, c.newHeight);
    for (int j = 0; j < IconCount; ++j) {
        if (j == 9) continue;
        EXPECT_EQ(m.IconTable[j].X, 1000) << "icon " << j;
    }
    const IconRow& after = m.IconTable[9];
    if (c.reborn) {
        EXPECT_EQ(after.X, std::floor(0.25 * c.newWidth) + 100);
        EXPECT_EQ(after.Y, std::floor(0.5 * c.newHeight) + 100);
        EXPECT_EQ(after.DX, 100);
        EXPECT_EQ(after.DY, 100);
        const auto pictures = p.CallsOf("Picture");
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].index, 9);
        EXPECT_EQ(pictures[0].picture, (Picture{Form2Array::Image1, 1}));
    } else {
        EXPECT_EQ(after.X, c.before.X);
        EXPECT_EQ(after.Y, c.before.Y);
        EXPECT_EQ(after.DX, c.before.DX);
        EXPECT_EQ(after.DY, c.before.DY);
        EXPECT_TRUE(p.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewScreenSizeTest,
    ::testing::Values(
        NewSizeCase{"ShrinkKeepsAnIconInside", kQhdWidth, kQhdHeight, kHdWidth, kHdHeight,
                    {5000, 5000, 100, -100}, false},
        NewSizeCase{"ShrinkKeepsAnIconPartlyInside", kQhdWidth, kQhdHeight, kHdWidth, kHdHeight,
                    {kHdWidth - 1, kHdHeight - 1, 100, 100}, false},
        NewSizeCase{"ShrinkRebirthsAnIconAtTheNewRightEdge", kQhdWidth, kQhdHeight, kHdWidth,
                    kHdHeight, {kHdWidth, 5000, 100, 100}, true},
        NewSizeCase{"ShrinkRebirthsAnIconFarBeyondTheRightEdge", kQhdWidth, kQhdHeight, kHdWidth,
                    kHdHeight, {2000 * 15, 5000, -100, 100}, true},
        NewSizeCase{"ShrinkRebirthsAnIconBelowTheNewBottom", kQhdWidth, kQhdHeight, kHdWidth,
                    kHdHeight, {5000, 1000 * 15, 100, -100}, true},
        NewSizeCase{"ShrinkLetsAFallingIconFallOn", kQhdWidth, kQhdHeight, kHdWidth, kHdHeight,
                    {2000 * 15, 1000 * 15, 0, 300}, false},
        NewSizeCase{"ShrinkKeepsAnIconOffTheLeftEdge", kQhdWidth, kQhdHeight, kHdWidth, kHdHeight,
                    {-490, -490, -100, -100}, false},
        NewSizeCase{"GrowKeepsAnIconJustBeyondTheOldEdge", kHdWidth, kHdHeight, kQhdWidth,
                    kQhdHeight, {kHdWidth + 50, kHdHeight + 50, -100, -100}, false},
        NewSizeCase{"SameSizeKeepsAnIconJustBeyondTheEdge", kHdWidth, kHdHeight, kHdWidth,
                    kHdHeight, {kHdWidth + 50, 5000, -100, 100}, false},
        NewSizeCase{"PortraitToLandscapeRebirthsBelowTheNewBottom", 1080 * 15, 1920 * 15,
                    1920 * 15, 1080 * 15, {5000, 1500 * 15, 100, 100}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NewScreenSizePlayTest, EdgeTurnsAndTheFallUseTheNewSize) {
    // After a shrink an icon turns at the new right edge, and a falling one
    // is reborn once past the new screen's larger side.
    RecordingPlatform p(kQhdWidth, kQhdHeight);
    Module1 m(p);
    Start(m, p);
    for (int j = 0; j < IconCount; ++j) m.IconTable[j] = {0, -1e6, 0, 300};
    m.IconTable[2] = {kHdWidth - 99, 5000, 100, 100};
    m.IconTable[4] = {1000, kHdWidth - 299, 0, 300};
    m.NewScreenSize(kHdWidth, kHdHeight);
    p.Script({kNoTurn, kNoTurn, 0.5f, 0.5f, 0.5f});
    m.GameTick();
    EXPECT_EQ(m.IconTable[2].DX, -100);
    EXPECT_EQ(m.IconTable[4].DX, 100);
    EXPECT_EQ(m.IconTable[4].X, std::floor(0.5 * kHdWidth) + 100);
}

TEST(NewScreenSizePlayTest, AfterAShrinkEveryAliveIconIsBackOnScreenWithinAFewTicks) {
    // Play on 2560 x 1440, then the screen shrinks to 1280 x 720 at many
    // moments: every icon alive then shows on the new screen within a few
    // ticks, not after the many it would take to walk back from afar.
    constexpr int kBound = 20;
    SilentPlatform p(kQhdWidth, kQhdHeight, 4321.5);
    std::mt19937 hits(7);
    int shrinks = 0;
    int farOut = 0;
    for (int trial = 0; trial < 200; ++trial) {
        Module1 m(p);
        m.Main();
        const int ticks = 50 + static_cast<int>(hits() % 2000);
        for (int tick = 0; tick < ticks; ++tick) {
            m.GameTick();
            if (hits() % 8 == 0) m.Image1_MouseMove(static_cast<std::int16_t>(hits() % 20), 0, 0, 0, 0);
        }
        std::array<bool, IconCount> alive{};
        for (int i = 0; i < IconCount; ++i) {
            alive[i] = m.IconTable[i].DX != 0;
            if (alive[i] && m.IconTable[i].X > kHdWidth + 100 * kBound) ++farOut;
        }
        m.NewScreenSize(kHdWidth, kHdHeight);
        ++shrinks;
        std::array<bool, IconCount> seen{};
        for (int tick = 0; tick <= kBound; ++tick) {
            for (int i = 0; i < IconCount; ++i) {
                const IconRow& icon = m.IconTable[i];
                if (icon.X > -480 && icon.X < kHdWidth && icon.Y > -480 && icon.Y < kHdHeight)
                    seen[i] = true;
            }
            m.GameTick();
        }
        for (int i = 0; i < IconCount; ++i) EXPECT_TRUE(seen[i] || !alive[i]) << "trial " << trial << " icon " << i;
    }
    EXPECT_EQ(shrinks, 200);
    // The walk back alone would not do: many icons were further out than
    // the bound's ticks could bring them.
    EXPECT_GT(farOut, 200);
}

struct LongRunCase {
    const char* name;
    double width, height;
};
void PrintTo(const LongRunCase& c, std::ostream* os) { *os << c.name; }
class LongRunTest : public ::testing::TestWithParam<LongRunCase> {};

TEST_P(LongRunTest, MillionTicksWithHitsKeepEveryIconInPlay) {
    // A million ticks with a hit on a random icon every few ticks: the steps
    // stay +-100 or 0 and 300, the places within a few screen sizes, the
    // score within 0..30000, and every icon keeps coming back on screen.
    const LongRunCase& c = GetParam();
    SilentPlatform p(c.width, c.height, 12345.678);
    Module1 m(p);
    m.Main();
    std::mt19937 hits(99);
    std::array<long, IconCount> lastSeen{};
    long longestAway = 0;
    const double side = std::max(c.width, c.height);
    for (long tick = 0; tick < 1'000'000; ++tick) {
        m.GameTick();
        if (hits() % 4 == 0) m.Image1_MouseMove(static_cast<std::int16_t>(hits() % 20), 0, 0, 0, 0);
        for (int i = 0; i < IconCount; ++i) {
            const IconRow& icon = m.IconTable[i];
            const bool alive = icon.DX != 0;
            if (alive) {
                ASSERT_TRUE(std::abs(icon.DX) == 100 && std::abs(icon.DY) == 100)
                    << "tick " << tick << " icon " << i;
            } else {
                ASSERT_EQ(icon.DY, 300) << "tick " << tick << " icon " << i;
            }
            ASSERT_GT(icon.X, -1000);
            ASSERT_LT(icon.X, c.width + 1000);
            ASSERT_GT(icon.Y, -1000);
            ASSERT_LT(icon.Y, side + 1000);
            const bool onScreen = icon.X > -480 && icon.X < c.width && icon.Y > -480 &&
                                  icon.Y < c.height;
            if (onScreen) lastSeen[i] = tick;
            longestAway = std::max(longestAway, tick - lastSeen[i]);
        }
        ASSERT_GE(m.Score, 0);
        ASSERT_LE(m.Score, 30000);
    }
    EXPECT_GT(p.sounds, 100000);
    // The longest a live icon can wander off is one turn beyond an edge; a
    // dead one falls at most a screen's side at 300 twips a tick.
    EXPECT_LT(longestAway, static_cast<long>(side / 300) + 100);
}
INSTANTIATE_TEST_SUITE_P(Cases, LongRunTest,
                         ::testing::Values(LongRunCase{"Landscape", kWidth, kHeight},
                                           LongRunCase{"Portrait", 1080 * 15, 1920 * 15},
                                           LongRunCase{"Small", 640 * 15, 480 * 15}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace deskhunt
