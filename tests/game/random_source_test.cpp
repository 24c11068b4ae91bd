// The random source and the draw scaling: every draw lies in [0, 1), and no
// scaled draw reaches its bound.
#include <gtest/gtest.h>

#include "game/module1.h"
#include "platform/random_source.h"
#include "tests/support/recording_platform.h"

namespace deskhunt {
namespace {

TEST(RandomSourceTest, DrawsLieInZeroToOneAndSpreadEvenly) {
    RandomSource random;
    random.Seed(43210.125);
    std::array<int, 20> buckets{};
    double sum = 0;
    constexpr int kDraws = 200000;
    for (int n = 0; n < kDraws; ++n) {
        const float r = random.Rnd();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        sum += r;
        // The fatal asserts above guard this index: a draw under 1 scales to less than 20, so 0.97
        // lands in bucket 19, while a draw of 1 would write past the array.
        ++buckets[static_cast<int>(r * 20)];
    }
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
    // Each bucket expects 10000 draws, give or take 1000. The seed is fixed, so the counts repeat
    // from run to run.
    for (int count : buckets) EXPECT_NEAR(count, kDraws / 20, kDraws / 20 / 10);
}

TEST(RandomSourceTest, SameTimeOfDayGivesTheSameDrawsAnotherGivesOthers) {
    RandomSource a, b, c;
    a.Seed(3600.5);
    b.Seed(3600.5);
    c.Seed(3600.75);
    int differing = 0;
    for (int n = 0; n < 100; ++n) {
        const float ra = a.Rnd();
        // Each source must draw exactly once a round, so a's draw is kept in ra for both
        // comparisons; a second call would put a one draw ahead of b.
        EXPECT_EQ(ra, b.Rnd());
        if (ra != c.Rnd()) ++differing;
    }
    EXPECT_GT(differing, 90);
}

TEST(RandomSourceTest, TimeOfDayLiesWithinOneDay) {
    const double s = RandomSource::SecondsSinceMidnight();
    EXPECT_GE(s, 0);
    // The bound leaves one second beyond the 86400 of a day, so a clock showing 23:59:60 still
    // passes.
    EXPECT_LT(s, 86401);
}

struct ScaleCase {
    std::int32_t n;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "n = " << c.n; }
class ScaledDrawTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledDrawTest, LargestDrawStaysBelowTheBound) {
    // floor(r x n) < n for the largest draw, and exactly n - 1 while n has
    // no more bits than a draw.
    const std::int32_t n = GetParam().n;
    const std::int32_t top = ScaledDraw(testing::kJustBelowOne, n);
    EXPECT_LT(top, n);
    // A float below 1 is at most 1 - 2^-24. Times 20 that still floors to 19, but times 100000000
    // it falls almost 6 short, so n - 1 is out of reach there.
    if (n <= (1 << 24)) {
        EXPECT_EQ(top, n - 1);
    }
    EXPECT_EQ(ScaledDraw(0.0f, n), 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, ScaledDrawTest,
                         ::testing::Values(ScaleCase{20}, ScaleCase{25}, ScaleCase{9600},
                                           ScaleCase{16200}, ScaleCase{28800}, ScaleCase{115200},
                                           ScaleCase{16777216}, ScaleCase{100000000}),
                         [](const auto& info) { return "N" + std::to_string(info.param.n); });

}  // namespace
}  // namespace deskhunt
