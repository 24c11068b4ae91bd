// The pictures, pointers and icon embedded in the program: each decodes
// with the system's own decoder, at its size, with its transparency.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "forms/form2.h"
#include "platform/win32/picture_store.h"
#include "platform/win32/playfield.h"
#include "platform/win32/resource_ids.h"

namespace deskhunt::win32 {
namespace {

HMODULE Self() { return GetModuleHandleW(nullptr); }

int CountAlpha(const PixelImage& image, std::uint32_t alpha) {
    return static_cast<int>(std::count_if(image.pixels.begin(), image.pixels.end(),
                                          [&](std::uint32_t p) { return (p >> 24) == alpha; }));
}

class PictureStoreTest : public ::testing::Test {
protected:
    // Decoding all 31 pictures once is enough for every test here.
    static void SetUpTestSuite() { store_ = std::make_unique<PictureStore>(Self()); }
    static void TearDownTestSuite() { store_.reset(); }
    static std::unique_ptr<PictureStore> store_;
};
std::unique_ptr<PictureStore> PictureStoreTest::store_;

TEST_F(PictureStoreTest, EveryPictureDecodesAtItsSizeWithTransparentAndOpaquePixels) {
    // GIF89a with a transparent index: GDI+ gives fully transparent and
    // fully opaque pixels, nothing in between, and both kinds occur.
    struct Array { Form2Array store; int count; int pixels; };
    for (const Array a : {Array{Form2Array::Image1, form2::kIconPictureCount, form2::kIconPicturePixels},
                          Array{Form2Array::Image2, form2::kBurstFrameCount, form2::kBurstFramePixels}}) {
        for (int k = 0; k < a.count; ++k) {
            const PixelImage& image = store_->Get(Picture{a.store, k});
            SCOPED_TRACE((a.store == Form2Array::Image1 ? "Image1(" : "Image2(") + std::to_string(k) + ")");
            ASSERT_EQ(image.width, a.pixels);
            ASSERT_EQ(image.height, a.pixels);
            const int clear = CountAlpha(image, 0);
            const int opaque = CountAlpha(image, 255);
            EXPECT_GT(clear, 0);
            EXPECT_GT(opaque, 0);
            EXPECT_EQ(clear + opaque, a.pixels * a.pixels);
            for (std::uint32_t p : image.pixels)
                if ((p >> 24) == 0) {
                    ASSERT_EQ(p, 0u) << "transparent pixels are premultiplied";
                }
        }
    }
}

TEST(PictureSharing, ASpriteShowsTheStoresOwnPictureObject) {
    // The playfield draws every sprite from the store's object itself: the
    // dead-icon picture given to several icons is one object, the store's,
    // for all of them, and the store's pixels stay as they were.
    Form1 playfield(Self());
    const PictureStore* store = playfield.Store();
    ASSERT_NE(store, nullptr);
    const Picture dead{Form2Array::Image1, 0};
    const std::vector<std::uint32_t> before = store->Get(dead).pixels;
    for (int i : {0, 7, 19}) playfield.SetPicture(Sprite::Image1, i, dead);
    for (int i : {0, 7, 19}) EXPECT_EQ(&playfield.SpritePicture(Sprite::Image1, i), &store->Get(dead)) << i;
    playfield.SetPicture(Sprite::Image1, 7, Picture{Form2Array::Image1, 12});
    EXPECT_EQ(&playfield.SpritePicture(Sprite::Image1, 7), &store->Get({Form2Array::Image1, 12}));
    EXPECT_EQ(&playfield.SpritePicture(Sprite::Image1, 0), &store->Get(dead));
    playfield.SetPicture(Sprite::Image2, 0, Picture{Form2Array::Image2, 3});
    EXPECT_EQ(&playfield.SpritePicture(Sprite::Image2, 0), &store->Get({Form2Array::Image2, 3}));
    EXPECT_EQ(store->Get(dead).pixels, before);
}

TEST(PictureSharing, OnAFinerScreenThePicturesAreScaledOnceInTheStore) {
    // At 144 dpi the store holds each picture at 1.5 times its size, by its
    // nearest pixels; the sprites show those objects, not copies of their own.
    const PictureStore at96(Self());
    const PictureStore at144(Self(), 144);
    for (const Picture p : {Picture{Form2Array::Image1, 0}, Picture{Form2Array::Image1, 25},
                            Picture{Form2Array::Image2, 2}}) {
        const PixelImage& small = at96.Get(p);
        const PixelImage& large = at144.Get(p);
        ASSERT_EQ(large.width, small.width * 3 / 2);
        ASSERT_EQ(large.height, small.height * 3 / 2);
        // Every other source pixel doubled: (0, 1, 1, 2, 3, 3, ...).
        for (int y = 0; y < large.height; ++y)
            for (int x = 0; x < large.width; ++x)
                ASSERT_EQ(large.At(x, y), small.At((2 * x + 1) / 3, (2 * y + 1) / 3)) << x << ", " << y;
    }
}

TEST_F(PictureStoreTest, PictureTwentySixIsTheSameImageAsTwentyFive) {
    EXPECT_EQ(store_->Get({Form2Array::Image1, 26}).pixels, store_->Get({Form2Array::Image1, 25}).pixels);
    EXPECT_NE(store_->Get({Form2Array::Image1, 0}).pixels, store_->Get({Form2Array::Image1, 25}).pixels);
}

TEST_F(PictureStoreTest, AnIndexOutsideTheArraysDrawsNothing) {
    EXPECT_TRUE(store_->Get({Form2Array::Image1, 27}).Empty());
    EXPECT_TRUE(store_->Get({Form2Array::Image2, 4}).Empty());
    EXPECT_TRUE(store_->Get({Form2Array::Image2, -1}).Empty());
}

TEST(DecodePicture, BytesThatAreNoPictureGiveAnEmptyImage) {
    const GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Started());
    const std::string junk = "GIF89a but not really";
    EXPECT_TRUE(DecodePicture({}).Empty());
    EXPECT_TRUE(DecodePicture(std::as_bytes(std::span(junk))).Empty());
    EXPECT_TRUE(ResourceBytes(Self(), 4242).empty());
}

// The pointers as the loader picks them from the resources: the small
// sight's one image, and of the large sight's two the 16-colour one with
// its hot spot at the centre of the cross, as the file's directory gives it.
TEST(EmbeddedPointers, TheSightsLoadTheirColourImagesWithTheirHotSpots) {
    struct Case { int id; POINT hotSpot; bool colour; };
    for (const Case& c : {Case{IDC_SMALL_SIGHT, {16, 16}, false},
                          Case{IDC_LARGE_SIGHT, {16, 15}, true}}) {
        SCOPED_TRACE("cursor " + std::to_string(c.id));
        HCURSOR cursor = static_cast<HCURSOR>(
            LoadImageW(Self(), MAKEINTRESOURCEW(c.id), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
        ASSERT_NE(cursor, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        EXPECT_EQ(info.xHotspot, DWORD(c.hotSpot.x));
        EXPECT_EQ(info.yHotspot, DWORD(c.hotSpot.y));
        // A monochrome cursor has no colour bitmap; its mask holds both
        // halves, one above the other.
        EXPECT_EQ(info.hbmColor != nullptr, c.colour);
        BITMAP mask{};
        GetObjectW(info.hbmMask, sizeof(mask), &mask);
        EXPECT_EQ(mask.bmWidth, 32);
        EXPECT_EQ(mask.bmHeight, c.colour ? 32 : 64);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyCursor(cursor);
    }
}

TEST(EmbeddedPointers, TheGroupDirectoryGivesEachImageItsColourDepth) {
    // What the loader chooses by: the large sight's two entries, 1 and 4
    // bits per pixel, as the file's own bitmaps are.
    HRSRC group = FindResourceW(Self(), MAKEINTRESOURCEW(IDC_LARGE_SIGHT), MAKEINTRESOURCEW(12));
    ASSERT_NE(group, nullptr);
    const auto* header = static_cast<const BYTE*>(LockResource(LoadResource(Self(), group)));
    const auto word = [](const BYTE* p) { return WORD(p[0] | p[1] << 8); };
    ASSERT_EQ(word(header + 4), 2) << "images in the large sight";
    std::vector<int> depths;
    for (int i = 0; i < 2; ++i) depths.push_back(word(header + 6 + 14 * i + 6));
    EXPECT_EQ(depths, (std::vector<int>{1, 4}));
}

TEST(EmbeddedIcon, TheProgramIconHasItsThreeSizes) {
    // 16, 32 and 48 pixels, each found as it is rather than scaled.
    for (int size : {16, 32, 48}) {
        HICON icon = static_cast<HICON>(
            LoadImageW(Self(), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour{};
        ASSERT_NE(info.hbmColor, nullptr);
        GetObjectW(info.hbmColor, sizeof(colour), &colour);
        EXPECT_EQ(colour.bmWidth, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    // The icon group itself: exactly the three images.
    HRSRC group = FindResourceW(Self(), MAKEINTRESOURCEW(IDI_PROGRAM), MAKEINTRESOURCEW(14));
    ASSERT_NE(group, nullptr);
    const auto* header = static_cast<const WORD*>(LockResource(LoadResource(Self(), group)));
    EXPECT_EQ(header[2], 3) << "images in the program icon";
}

}  // namespace
}  // namespace deskhunt::win32
