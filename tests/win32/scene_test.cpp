// The playfield's windowless controls: stacking, hit testing, pointers and
// what a change asks to repaint, straight from Form1's design table.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/scene.h"

namespace deskhunt::win32 {
namespace {

std::string NameOf(const Element* element) {
    if (element == nullptr) return "surface";
    std::string name(element->design->name);
    if (element->design->index >= 0)
        name.append("(").append(std::to_string(element->design->index)).append(")");
    return name;
}

void Place(Scene& scene, Sprite sprite, int index, int leftPx, int topPx) {
    scene.SetLeft(sprite, index, leftPx * 15.0);
    scene.SetTop(sprite, index, topPx * 15.0);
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
        EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
        EXPECT_EQ(TwipsToPixels(PixelsToTwips(c.pixels, c.dpi), c.dpi), c.pixels)
            << c.pixels << " px at " << c.dpi;
    }
    EXPECT_DOUBLE_EQ(PixelsToTwips(1280, 144), 12800);
    EXPECT_DOUBLE_EQ(PixelsToTwips(1280, 96), 19200);
}

TEST(SceneDesign, HoldsTheWindowlessControlsFrontMostFirst) {
    // The button and the timer are no windowless controls; the rest keep
    // the design's stored order.
    Scene scene;
    std::vector<std::string> names;
    for (const Element& element : scene.FrontToBack()) names.push_back(NameOf(&element));
    ASSERT_EQ(names.size(), 23u);
    EXPECT_EQ(names[0], "Label2");
    EXPECT_EQ(names[1], "Image2");
    EXPECT_EQ(names[2], "Label1");
    EXPECT_EQ(names[3], "Image1(19)");
    EXPECT_EQ(names[22], "Image1(0)");
}

TEST(SceneDesign, PlacesControlsAtTheirDesignPixels) {
    // The design's twips, at 15 to a pixel: the labels in the top row, the
    // icon grid below.
    Scene scene;
    const auto bounds = [&](int slot) { return scene.FrontToBack()[slot].Bounds(); };
    EXPECT_EQ(bounds(0), (PixelRect{208, 8, 208 + 393, 8 + 25}));   // Label2
    EXPECT_EQ(bounds(1), (PixelRect{40, 56, 40 + 64, 56 + 64}));    // Image2
    EXPECT_EQ(bounds(2), (PixelRect{120, 8, 120 + 81, 8 + 25}));    // Label1
    EXPECT_EQ(scene.SpriteElement(Sprite::Image1, 0).Bounds(), (PixelRect{136, 64, 168, 96}));
    EXPECT_EQ(scene.SpriteElement(Sprite::Image1, 19).Bounds(), (PixelRect{296, 160, 328, 192}));
}

TEST(SceneDesign, AtAHigherResolutionEveryControlGrowsByDpiOver96) {
    // 144 dpi: 10 twips to a pixel, so every place and size is 1.5 times
    // the design's pixels; the hit test works in those pixels.
    Scene scene(144);
    const auto bounds = [&](int slot) { return scene.FrontToBack()[slot].Bounds(); };
    EXPECT_EQ(bounds(0), (PixelRect{312, 12, 312 + 590, 12 + 38}));  // Label2
    EXPECT_EQ(bounds(2), (PixelRect{180, 12, 180 + 122, 12 + 38}));  // Label1
    EXPECT_EQ(scene.SpriteElement(Sprite::Image1, 0).Bounds(), (PixelRect{204, 96, 252, 144}));
    scene.SetLeft(Sprite::Image1, 0, 5000);
    scene.SetTop(Sprite::Image1, 0, 5000);
    EXPECT_EQ(NameOf(scene.HitTest(500, 500)), "Image1(0)");
    EXPECT_EQ(NameOf(scene.HitTest(547, 547)), "Image1(0)");
    EXPECT_EQ(NameOf(scene.HitTest(548, 500)), "surface");
    EXPECT_EQ(NameOf(scene.HitTest(499, 500)), "surface");
}

// Where the pointer is, and which control must get it.
struct HitCase {
    const char* what;
    int x, y;
    const char* expected;
};

class SceneHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(SceneHitTest, GivesTheFrontMostControlUnderThePointer) {
    // A fixture where sprites overlap each other and the labels:
    // Image1(3) and Image1(7) on the same spot, Image1(5) under Label1,
    // Image1(9) under the burst sprite, Image1(12) under Label2.
    Scene scene;
    Place(scene, Sprite::Image1, 3, 500, 300);
    Place(scene, Sprite::Image1, 7, 510, 310);
    Place(scene, Sprite::Image1, 5, 130, 10);
    Place(scene, Sprite::Image1, 9, 700, 400);
    Place(scene, Sprite::Image2, 0, 690, 390);
    Place(scene, Sprite::Image1, 11, 1000, 600);
    Place(scene, Sprite::Image1, 12, 290, 10);
    const HitCase& c = GetParam();
    EXPECT_EQ(NameOf(scene.HitTest(c.x, c.y)), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneHitTest,
    ::testing::Values(
        HitCase{"the higher index lies in front where two overlap", 515, 315, "Image1(7)"},
        HitCase{"the lower index where only it lies", 502, 302, "Image1(3)"},
        HitCase{"a sprite is hit in its transparent top-left corner", 1000, 600, "Image1(11)"},
        HitCase{"and in its bottom-right corner", 1031, 631, "Image1(11)"},
        HitCase{"but not one pixel beyond", 1032, 632, "surface"},
        HitCase{"an icon behind the score label cannot be hit", 140, 20, "Label1"},
        HitCase{"below the label the same icon can", 140, 38, "Image1(5)"},
        HitCase{"an icon behind the burst cannot be hit", 710, 410, "Image2"},
        HitCase{"the bare surface", 900, 100, "surface"},
        HitCase{"an icon behind Label2 cannot be hit", 300, 20, "Label2"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ScenePointer, SmallSightOverIconsLargeElsewhere) {
    // Icon sprites carry the small sight, dead or alive; labels and the
    // burst have none of their own and show the window's large sight.
    Scene scene;
    Place(scene, Sprite::Image1, 4, 400, 400);
    scene.SetPicture(Sprite::Image1, 4, Picture{Store::Image1, 0});  // the dead icon
    Place(scene, Sprite::Image2, 0, 600, 400);
    EXPECT_EQ(scene.PointerAt(410, 410), form1::Pointer::SmallSight);
    EXPECT_EQ(scene.PointerAt(610, 410), form1::Pointer::LargeSight);
    EXPECT_EQ(scene.PointerAt(150, 20), form1::Pointer::LargeSight);
    EXPECT_EQ(scene.PointerAt(1200, 700), form1::Pointer::LargeSight);
}

TEST(SceneRepaint, AMoveAsksForTheOldAndTheNewPlace) {
    // Where a sprite was must be repainted too, or it leaves a trail.
    Scene scene;
    scene.TakeDirtyRects();
    Place(scene, Sprite::Image1, 2, 100, 200);
    const auto first = scene.TakeDirtyRects();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (PixelRect{216, 64, 248, 96}));  // its design place
    EXPECT_EQ(first[1], (PixelRect{100, 200, 132, 232}));
    Place(scene, Sprite::Image1, 2, 107, 207);
    const auto second = scene.TakeDirtyRects();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], (PixelRect{100, 200, 132, 232}));
    EXPECT_EQ(second[1], (PixelRect{107, 207, 139, 239}));
}

TEST(SceneRepaint, NothingChangedAsksForNothing) {
    // Setting what is already there repaints nothing.
    Scene scene;
    Place(scene, Sprite::Image1, 2, 100, 200);
    scene.SetPicture(Sprite::Image1, 2, Picture{Store::Image1, 4});
    scene.SetLabel1Caption("<  0 >");
    scene.TakeDirtyRects();
    Place(scene, Sprite::Image1, 2, 100, 200);
    scene.SetPicture(Sprite::Image1, 2, Picture{Store::Image1, 4});
    scene.SetLabel1Caption("<  0 >");
    EXPECT_TRUE(scene.TakeDirtyRects().empty());
}

TEST(SceneRepaint, ANewPictureOrCaptionRepaintsInPlace) {
    // A picture or caption change repaints the control where it stands.
    Scene scene;
    scene.TakeDirtyRects();
    scene.SetPicture(Sprite::Image1, 0, Picture{Store::Image1, 0});
    EXPECT_EQ(scene.TakeDirtyRects(), (std::vector<PixelRect>{{136, 64, 168, 96}}));
    scene.SetLabel1Caption("<  15 >");
    EXPECT_EQ(scene.TakeDirtyRects(), (std::vector<PixelRect>{{120, 8, 201, 33}}));
}

}  // namespace
}  // namespace deskhunt::win32
