// The playfield's windowless controls as every front end hit-tests and
// repaints them: the design's stacking order, the pointers, and what a
// change asks to repaint, in whole pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "forms/form1.h"
#include "platform/scene.h"

namespace deskhunt {
namespace {

std::string NameOf(const Element* element) {
    if (element == nullptr) return "surface";
    std::string name(element->design->name);
    if (element->design->index >= 0) name += "(" + std::to_string(element->design->index) + ")";
    return name;
}

// Places a sprite at a pixel position, given as the game gives it: in twips.
void Place(Scene& scene, Sprite sprite, int index, int x, int y) {
    scene.SetLeft(sprite, index, form1::PixelsToTwips(x));
    scene.SetTop(sprite, index, form1::PixelsToTwips(y));
}

TEST(TwipsToPixels, RoundsToTheNearestPixelAtTheScreensResolution) {
    // Every place the game writes is a whole number of twips; the screen
    // shows it at the nearest pixel, negative places included, with
    // 1440 / dpi twips to a pixel; and back.
    struct Case { double twips; int dpi; int pixels; };
    for (const Case c : {Case{0, 96, 0}, {15, 96, 1}, {480, 96, 32}, {100, 96, 7}, {-100, 96, -7},
                         {-1000, 96, -67}, {19200, 96, 1280}, {7, 96, 0}, {8, 96, 1},
                         {480, 120, 40}, {1575, 120, 131}, {-1000, 120, -83}, {6, 120, 1},
                         {480, 144, 48}, {1575, 144, 158}, {375, 144, 38}, {-1000, 144, -100},
                         {4, 144, 0}, {5, 144, 1}, {480, 192, 64}}) {
        EXPECT_EQ(form1::TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
        EXPECT_EQ(form1::TwipsToPixels(form1::PixelsToTwips(c.pixels, c.dpi), c.dpi), c.pixels)
            << c.pixels << " px at " << c.dpi;
        if (c.dpi == form1::kDesignDpi) {
            EXPECT_EQ(form1::TwipsToPixels(c.twips), c.pixels);
        }
    }
    EXPECT_DOUBLE_EQ(form1::PixelsToTwips(1280, 144), 12800);
    EXPECT_DOUBLE_EQ(form1::PixelsToTwips(1280, 96), 19200);
}

TEST(SceneDesign, HoldsTheWindowlessControlsFrontMostFirst) {
    // The button and the timer are no windowless controls; the rest keep
    // the design's stored order.
    const Scene scene;
    std::vector<std::string> names;
    for (const Element& element : scene.FrontToBack()) names.push_back(NameOf(&element));
    std::vector<std::string> expected{"Label2", "Image2", "Label1"};
    for (int i = form1::kIconCount - 1; i >= 0; --i) expected.push_back("Image1(" + std::to_string(i) + ")");
    EXPECT_EQ(names, expected);
}

TEST(SceneDesign, PlacesControlsAtTheirDesignPixels) {
    // The design's twips at 15 to a pixel: the labels and the button in the
    // top row, 7 pixels apart, the icon grid below.
    const Scene scene;
    EXPECT_EQ(DesignRect(form1::kCommand1), (PixelRect{8, 8, 113, 33}));
    EXPECT_EQ(DesignRect(form1::kLabel1), (PixelRect{120, 8, 201, 33}));
    EXPECT_EQ(DesignRect(form1::kLabel2), (PixelRect{208, 8, 601, 33}));
    EXPECT_EQ(scene.SpriteElement(Sprite::Image2, 0).rect, (PixelRect{40, 56, 104, 120}));
    EXPECT_EQ(scene.SpriteElement(Sprite::Image1, 0).rect, (PixelRect{136, 64, 168, 96}));
    EXPECT_EQ(scene.SpriteElement(Sprite::Image1, 4).rect, (PixelRect{296, 64, 328, 96}));
    EXPECT_EQ(scene.SpriteElement(Sprite::Image1, 19).rect, (PixelRect{296, 160, 328, 192}));
    EXPECT_EQ(scene.Label1().caption, "< 30000 >");
}

TEST(SceneDesign, AtAHigherResolutionEveryControlGrowsByDpiOver96) {
    // 144 dpi: 10 twips to a pixel, so every place and size is 1.5 times
    // the design's pixels, the pictures' boxes too until the front end
    // hands over its own; the hit test works in those pixels.
    Scene scene(144);
    const auto rect = [&](int slot) { return scene.FrontToBack()[slot].rect; };
    EXPECT_EQ(rect(0), (PixelRect{312, 12, 312 + 590, 12 + 38}));  // Label2
    EXPECT_EQ(rect(2), (PixelRect{180, 12, 180 + 122, 12 + 38}));  // Label1
    EXPECT_EQ(DesignRect(form1::kCommand1, 144), (PixelRect{12, 12, 170, 50}));
    EXPECT_EQ(scene.SpriteElement(Sprite::Image1, 0).rect, (PixelRect{204, 96, 252, 144}));
    EXPECT_EQ(scene.SpriteElement(Sprite::Image1, 0).box, (PixelRect{0, 0, 48, 48}));
    EXPECT_EQ(scene.SpriteElement(Sprite::Image2, 0).box, (PixelRect{0, 0, 96, 96}));
    scene.SetLeft(Sprite::Image1, 0, 5000);
    scene.SetTop(Sprite::Image1, 0, 5000);
    EXPECT_EQ(NameOf(scene.HitTest(500, 500)), "Image1(0)");
    EXPECT_EQ(NameOf(scene.HitTest(547, 547)), "Image1(0)");
    EXPECT_EQ(NameOf(scene.HitTest(548, 500)), "surface");
    EXPECT_EQ(NameOf(scene.HitTest(499, 500)), "surface");
}

// Where the sprites stand, where the pointer is, and which control must get
// it and which pointer shows.
struct HitCase {
    const char* what;
    std::vector<std::pair<int, std::pair<int, int>>> icons;  // Image1(i) at (x, y); the rest far off
    std::pair<int, int> burst;                               // Image2 at (x, y)
    int x, y;
    const char* hit;
    form1::Pointer pointer;
};

class SceneHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(SceneHitTest, GivesTheFrontMostControlAndItsPointer) {
    const HitCase& c = GetParam();
    Scene scene;
    if (!c.icons.empty()) {
        for (int i = 0; i < form1::kIconCount; ++i) Place(scene, Sprite::Image1, i, 2000, 2000);
        for (const auto& [i, at] : c.icons) Place(scene, Sprite::Image1, i, at.first, at.second);
    }
    Place(scene, Sprite::Image2, 0, c.burst.first, c.burst.second);
    EXPECT_EQ(NameOf(scene.HitTest(c.x, c.y)), c.hit);
    EXPECT_EQ(scene.PointerAt(c.x, c.y), c.pointer);
}

using P = form1::Pointer;
const std::pair<int, int> kParked{-67, -67};
const std::pair<int, int> kBurstAt{600, 400};
// Empty: the icons at their design places.
const std::vector<std::pair<int, std::pair<int, int>>> kGrid{};

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneHitTest,
    ::testing::Values(
        HitCase{"icon, transparent top-left corner", kGrid, kParked, 136, 64, "Image1(0)", P::SmallSight},
        HitCase{"icon, bottom-right corner", kGrid, kParked, 167, 95, "Image1(0)", P::SmallSight},
        HitCase{"one pixel beyond the corner", kGrid, kParked, 168, 96, "surface", P::LargeSight},
        HitCase{"between two icons", kGrid, kParked, 170, 64, "surface", P::LargeSight},
        HitCase{"the bare surface", kGrid, kParked, 900, 600, "surface", P::LargeSight},
        HitCase{"Label1", kGrid, kParked, 130, 20, "Label1", P::LargeSight},
        HitCase{"Label2", kGrid, kParked, 400, 20, "Label2", P::LargeSight},
        HitCase{"the burst at its design place", kGrid, {40, 56}, 41, 57, "Image2", P::LargeSight},
        HitCase{"icon behind Label1", {{0, {150, 10}}}, kParked, 160, 20, "Label1", P::LargeSight},
        HitCase{"the same icon below the label", {{0, {150, 10}}}, kParked, 160, 38, "Image1(0)", P::SmallSight},
        HitCase{"icon behind Label2", {{0, {300, 10}}}, kParked, 310, 20, "Label2", P::LargeSight},
        HitCase{"icon behind the burst", {{0, {620, 420}}}, kBurstAt, 630, 430, "Image2", P::LargeSight},
        HitCase{"icon beside the burst", {{0, {660, 420}}}, kBurstAt, 670, 430, "Image1(0)", P::SmallSight},
        HitCase{"burst in front of Label1", kGrid, {150, 10}, 160, 20, "Image2", P::LargeSight},
        HitCase{"burst behind Label2", kGrid, {210, 10}, 220, 20, "Label2", P::LargeSight},
        HitCase{"the higher index in front", {{3, {300, 300}}, {7, {310, 300}}}, kParked, 315, 305, "Image1(7)", P::SmallSight},
        HitCase{"the lower index where alone", {{3, {300, 300}}, {7, {310, 300}}}, kParked, 305, 305, "Image1(3)", P::SmallSight}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ScenePointer, TheSmallSightShowsOverADeadIconToo) {
    // A falling icon shows the dead picture and still carries the small sight.
    Scene scene;
    Place(scene, Sprite::Image1, 4, 400, 400);
    scene.SetPicture(Sprite::Image1, 4, Picture{Form2Array::Image1, 0});
    EXPECT_EQ(scene.PointerAt(410, 410), form1::Pointer::SmallSight);
}

// The boxes of the real pictures the cases below use, as the front ends
// work them out: picture 10 (the design icon) leaves column 0, column 31,
// rows 0-2 and rows 29-31 clear; picture 5 shows rows 6-28 only.
constexpr PixelRect kBox10{1, 3, 31, 29};
constexpr PixelRect kBox5{1, 6, 31, 29};

void SetBoxes(Scene& scene) {
    scene.SetOpaqueBox({Form2Array::Image1, 10}, kBox10);
    scene.SetOpaqueBox({Form2Array::Image1, 5}, kBox5);
    scene.TakeDirtyRects();
}

TEST(SceneRepaint, AMoveAsksForWhereItShowedAndWhereItShows) {
    // Where a sprite was must be repainted too, or it leaves a trail: one
    // rectangle when the two overlap, two when it jumped; only its box,
    // where the picture is not fully transparent.
    Scene scene;
    SetBoxes(scene);
    Place(scene, Sprite::Image1, 0, 143, 71);  // from (136, 64)
    EXPECT_EQ(scene.TakeDirtyRects(), (std::vector<PixelRect>{{137, 67, 174, 100}}));
    EXPECT_TRUE(scene.TakeDirtyRects().empty());
    Place(scene, Sprite::Image1, 0, 600, 71);
    EXPECT_EQ(scene.TakeDirtyRects(), (std::vector<PixelRect>{{601, 74, 631, 100}, {144, 74, 174, 100}}));
}

TEST(SceneRepaint, APictureOrCaptionRepaintsInPlace) {
    Scene scene;
    SetBoxes(scene);
    Place(scene, Sprite::Image1, 0, 600, 64);
    scene.TakeDirtyRects();
    scene.SetPicture(Sprite::Image1, 0, {Form2Array::Image1, 5});
    EXPECT_EQ(scene.TakeDirtyRects(), (std::vector<PixelRect>{{601, 67, 631, 93}}));
    Place(scene, Sprite::Image1, 0, 600, 200);
    EXPECT_EQ(scene.TakeDirtyRects(), (std::vector<PixelRect>{{601, 206, 631, 229}, {601, 70, 631, 93}}));
    scene.SetLabel1Caption("<  14 >");
    EXPECT_EQ(scene.TakeDirtyRects(), (std::vector<PixelRect>{{120, 8, 201, 33}}));
}

TEST(SceneRepaint, SettingWhatIsThereAsksForNothing) {
    Scene scene;
    Place(scene, Sprite::Image1, 2, 100, 200);
    scene.SetPicture(Sprite::Image1, 2, Picture{Form2Array::Image1, 4});
    scene.SetLabel1Caption("<  0 >");
    scene.TakeDirtyRects();
    Place(scene, Sprite::Image1, 2, 100, 200);
    scene.SetPicture(Sprite::Image1, 2, Picture{Form2Array::Image1, 4});
    scene.SetLabel1Caption("<  0 >");
    EXPECT_TRUE(scene.TakeDirtyRects().empty());
}

TEST(SceneRepaint, OverlappingChangesMergeSoNoPixelIsComposedTwice) {
    // Three icons in a chain of overlaps, and one apart: the chain becomes
    // one rectangle, however the merging order falls.
    Scene scene;
    for (int i = 0; i < form1::kIconCount; ++i) Place(scene, Sprite::Image1, i, 2000 + 40 * i, 2000);
    scene.TakeDirtyRects();
    Place(scene, Sprite::Image1, 0, 100, 100);
    Place(scene, Sprite::Image1, 1, 500, 500);
    Place(scene, Sprite::Image1, 2, 160, 100);
    Place(scene, Sprite::Image1, 3, 130, 110);
    std::vector<PixelRect> dirty = scene.TakeDirtyRects();
    std::vector<PixelRect> near;
    for (const PixelRect& r : dirty)
        if (r.top < 1000) near.push_back(r);
    std::sort(near.begin(), near.end(), [](const PixelRect& a, const PixelRect& b) { return a.left < b.left; });
    EXPECT_EQ(near, (std::vector<PixelRect>{{100, 100, 192, 142}, {500, 500, 532, 532}}));
    for (std::size_t a = 0; a < dirty.size(); ++a)
        for (std::size_t b = a + 1; b < dirty.size(); ++b)
            EXPECT_FALSE(dirty[a].Intersects(dirty[b])) << a << " and " << b;
}

TEST(SceneRepaint, APictureThatDrawsNothingDirtiesNothingWhereItGoes) {
    // A picture outside the store's arrays shows nothing: moving a sprite
    // that shows it asks only for where it showed before.
    Scene scene;
    SetBoxes(scene);
    scene.SetPicture(Sprite::Image1, 0, {Form2Array::Image1, 27});
    EXPECT_EQ(scene.TakeDirtyRects(), (std::vector<PixelRect>{{137, 67, 167, 93}}));
    Place(scene, Sprite::Image1, 0, 600, 600);
    EXPECT_TRUE(scene.TakeDirtyRects().empty());
}

}  // namespace
}  // namespace deskhunt
