// Laying a picture over the playfield: transparent pixels show what lies
// behind, opaque ones cover it, and nothing outside the clip changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/pixels.h"

namespace deskhunt::win32 {
namespace {

constexpr std::uint32_t kBack = 0xFF102030;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kClear = 0x00000000;

// A picture from rows of characters: 'R' opaque red, '.' transparent.
PixelImage FromRows(std::vector<const char*> rows) {
    PixelImage image;
    image.height = static_cast<int>(rows.size());
    image.width = static_cast<int>(std::strlen(rows[0]));
    for (const char* row : rows)
        for (const char* c = row; *c; ++c) image.pixels.push_back(*c == 'R' ? kRed : kClear);
    return image;
}

struct Target {
    explicit Target(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h, kBack) {}
    PixelView View() { return {pixels.data(), width, height}; }
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    int width, height;
    std::vector<std::uint32_t> pixels;
};

const PixelImage kPlus = FromRows({".R.", "RRR", ".R."});

TEST(Compose, TransparentPixelsLeaveWhatLiesBehind) {
    // The corners of the plus are transparent: the background stays there.
    Target target(5, 5);
    Compose(target.View(), kPlus, 1, 1, {0, 0, 5, 5});
    EXPECT_EQ(target.At(1, 1), kBack);
    EXPECT_EQ(target.At(2, 1), kRed);
    EXPECT_EQ(target.At(1, 2), kRed);
    EXPECT_EQ(target.At(3, 3), kBack);
    EXPECT_EQ(target.At(0, 0), kBack);
}

TEST(Compose, PaintsOnlyInsideTheClip) {
    // A repaint of one rectangle touches no pixel beyond it.
    Target target(5, 5);
    Compose(target.View(), kPlus, 1, 1, {0, 0, 5, 2});
    EXPECT_EQ(target.At(2, 1), kRed);
    EXPECT_EQ(target.At(2, 2), kBack);
    EXPECT_EQ(target.At(2, 3), kBack);
}

TEST(Compose, ASpritePartlyOffTheSurfaceShowsItsVisiblePart) {
    // Places beyond the screen are allowed; only the visible part is drawn.
    Target target(4, 4);
    Compose(target.View(), kPlus, -1, -1, {-100, -100, 100, 100});
    EXPECT_EQ(target.At(0, 0), kRed);  // the plus' centre
    EXPECT_EQ(target.At(1, 0), kRed);
    EXPECT_EQ(target.At(1, 1), kBack);  // its bottom-right corner
    EXPECT_EQ(target.At(2, 0), kBack);
    Compose(target.View(), kPlus, 3, 3, {0, 0, 4, 4});
    EXPECT_EQ(target.At(3, 3), kBack);  // the plus' transparent corner
    Compose(target.View(), kPlus, -67, -67, {0, 0, 4, 4});  // parked: nothing to see
}

TEST(Compose, PartlyTransparentPixelsBlendPremultiplied) {
    // Half-covered white over black gives mid grey.
    Target target(1, 1);
    target.pixels[0] = 0xFF000000;
    PixelImage half{1, 1, {0x80808080}};
    Compose(target.View(), half, 0, 0, {0, 0, 1, 1});
    EXPECT_EQ(target.At(0, 0), 0xFF808080u);
}

TEST(CopyArea, RestoresOneRectangleFromTheSurface) {
    // Repainting copies the persistent surface back where a sprite was.
    Target surface(4, 3), frame(4, 3);
    for (std::size_t i = 0; i < surface.pixels.size(); ++i) surface.pixels[i] = 0xFF000000 | i;
    CopyArea(frame.View(), surface.View(), {1, 1, 3, 3});
    EXPECT_EQ(frame.At(1, 1), surface.At(1, 1));
    EXPECT_EQ(frame.At(2, 2), surface.At(2, 2));
    EXPECT_EQ(frame.At(0, 1), kBack);
    EXPECT_EQ(frame.At(3, 2), kBack);
    EXPECT_EQ(frame.At(1, 0), kBack);
}

// What the scene is handed for each picture: where it is not fully
// transparent. A pixel with any alpha at all shows.
struct BoxCase {
    const char* what;
    std::vector<const char*> rows;
    PixelRect box;
};

class OpaqueBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(OpaqueBoxTest, IsWhereThePictureShows) {
    const BoxCase& c = GetParam();
    EXPECT_EQ(OpaqueBox(FromRows(c.rows)), c.box) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, OpaqueBoxTest,
    ::testing::Values(BoxCase{"the plus fills its square", {".R.", "RRR", ".R."}, {0, 0, 3, 3}},
                      BoxCase{"a clear border is left out", {"....", ".R..", "..R.", "...."}, {1, 1, 3, 3}},
                      BoxCase{"one pixel in a corner", {"...", "...", "..R"}, {2, 2, 3, 3}},
                      BoxCase{"nothing shows", {"...", "..."}, {}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(OpaqueBox, AFaintPixelShowsAndAnEmptyPictureHasNoBox) {
    PixelImage faint = FromRows({"...", "..."});
    faint.pixels[4] = 0x01010101;  // (1, 1), alpha 1
    EXPECT_EQ(OpaqueBox(faint), (PixelRect{1, 1, 2, 2}));
    EXPECT_EQ(OpaqueBox(PixelImage{}), PixelRect{});
}

TEST(ScaleNearest, EachPixelTakesTheSourcePixelUnderItsCentre) {
    // As a picture is drawn at 1.25, 1.5 or 2 times its size without
    // smoothing: whole pixels repeated, transparency exactly kept.
    struct Case { std::vector<const char*> from; int width, height; std::vector<const char*> to; };
    const Case cases[] = {
        {{"R."}, 3, 1, {"R.."}},
        {{"R."}, 4, 1, {"RR.."}},
        {{"R.R."}, 5, 1, {"R.RR."}},
        {{"R.", ".R"}, 3, 3, {"R..", ".RR", ".RR"}},
        {{"R.", ".R"}, 2, 2, {"R.", ".R"}},
        {{"RR..", "RR..", "..RR", "..RR"}, 2, 2, {"R.", ".R"}},
    };
    for (const Case& c : cases) {
        const PixelImage scaled = ScaleNearest(FromRows(c.from), c.width, c.height);
        const PixelImage expected = FromRows(c.to);
        EXPECT_EQ(scaled.width, expected.width);
        EXPECT_EQ(scaled.height, expected.height);
        EXPECT_EQ(scaled.pixels, expected.pixels) << c.from[0] << " to " << c.width << " x " << c.height;
    }
    EXPECT_TRUE(ScaleNearest(PixelImage{}, 4, 4).Empty());
    EXPECT_TRUE(ScaleNearest(kPlus, 0, 3).Empty());
}

}  // namespace
}  // namespace deskhunt::win32
