// The Wayland layer's buffers: a free buffer lacks exactly what changed
// since it was last composed, the frame takes the free one that lacks the
// least, and one that lacks too much, or everything, is composed whole.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/buffer_ages.h"

namespace deskhunt {
namespace {

PixelRect Rect(int n) { return {n, n, n + 1, n + 1}; }

TEST(BufferAges, EveryBufferIsWholeUntilOneIsTheNewest) {
    BufferAges ages(2, 8);
    EXPECT_EQ(ages.Newest(), -1);
    EXPECT_TRUE(ages.Whole(0));
    EXPECT_TRUE(ages.Whole(1));
    ages.Composed(0, {Rect(1)});
    EXPECT_EQ(ages.Newest(), 0);
    EXPECT_FALSE(ages.Whole(0));
    // Never composed: still whole, whatever changed since.
    EXPECT_TRUE(ages.Whole(1));
    ages.Composed(1, {Rect(2)});
    EXPECT_FALSE(ages.Whole(0));
    EXPECT_EQ(ages.Lacks(0), std::vector<PixelRect>{Rect(2)});
    EXPECT_TRUE(ages.Lacks(1).empty());
}

TEST(BufferAges, PicksTheFreeBufferThatLacksTheLeast) {
    // Buffer 3 is the newest, 1 lacks one change, 0 two, 2 everything.
    BufferAges ages(4, 8);
    ages.Composed(0, {});
    ages.Composed(1, {Rect(1)});
    ages.Composed(3, {Rect(2)});
    ASSERT_EQ(ages.Lacks(0).size(), 2u);
    ASSERT_EQ(ages.Lacks(1).size(), 1u);
    struct Case {
        const char* name;
        std::array<bool, 4> busy;
        int picked;
    };
    const Case cases[] = {
        {"the newest free too", {false, false, false, false}, 3},
        {"the newest busy", {false, false, false, true}, 1},
        {"the best busy", {false, true, false, true}, 0},
        {"only the whole one free", {true, true, false, true}, 2},
        {"none free", {true, true, true, true}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ages.Pick(c.busy), c.picked) << c.name;
}

TEST(BufferAges, AFreeBufferLacksWhatChangedSinceItWasComposed) {
    // Two buffers taken in turns, as a compositor releases them, against the
    // frames' history.
    BufferAges ages(2, 1000);
    std::vector<std::vector<PixelRect>> history;
    std::array<int, 2> composedAt{-1, -1};
    std::uint32_t seed = 7;
    for (int frame = 0; frame < 300; ++frame) {
        seed = seed * 1103515245u + 12345u;
        const std::array<bool, 2> busy{ages.Newest() == 0 && seed % 5 != 0, ages.Newest() == 1 && seed % 5 != 0};
        const int k = ages.Pick(busy);
        ASSERT_GE(k, 0);
        if (composedAt[k] >= 0) {
            ASSERT_FALSE(ages.Whole(k));
            std::vector<PixelRect> lacks;
            for (int f = composedAt[k] + 1; f < frame; ++f)
                lacks.insert(lacks.end(), history[f].begin(), history[f].end());
            ASSERT_EQ(ages.Lacks(k), lacks) << "frame " << frame;
        } else {
            ASSERT_TRUE(ages.Whole(k));
        }
        std::vector<PixelRect> changed;
        for (std::uint32_t n = 0; n < seed % 4; ++n) changed.push_back(Rect(frame * 4 + static_cast<int>(n)));
        history.push_back(changed);
        ages.Composed(k, changed);
        composedAt[k] = frame;
    }
}

TEST(BufferAges, ABufferThatLacksTooMuchIsComposedWhole) {
    BufferAges ages(2, 3);
    ages.Composed(0, {});
    ages.Composed(1, {});
    ages.Composed(1, {Rect(1), Rect(2)});
    EXPECT_FALSE(ages.Whole(0));
    ages.Composed(1, {Rect(3)});
    EXPECT_FALSE(ages.Whole(0));
    ages.Composed(1, {Rect(4)});
    EXPECT_TRUE(ages.Whole(0));
    // Whole until it is composed again.
    ages.Composed(1, {});
    EXPECT_TRUE(ages.Whole(0));
    ages.Composed(0, {});
    EXPECT_FALSE(ages.Whole(0));
}

TEST(BufferAges, ForgettingMakesEveryBufferWhole) {
    BufferAges ages(2, 8);
    ages.Composed(0, {});
    ages.Composed(1, {Rect(1)});
    ages.Forget();
    EXPECT_EQ(ages.Newest(), -1);
    EXPECT_TRUE(ages.Whole(0));
    EXPECT_TRUE(ages.Whole(1));
    EXPECT_TRUE(ages.Lacks(0).empty());
}

}  // namespace
}  // namespace deskhunt
