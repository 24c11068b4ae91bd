// The pure part of taking the root window's background picture: a grab is
// "one colour" only if every pixel is, and the picture is repeated from its
// origin exactly as the X server repeats a background pixmap, inside the
// open region and nowhere else.
#include "platform/qt/x11/root_background.h"

#include <gtest/gtest.h>

#include <QImage>

namespace deskhunt::qt {
namespace {

QImage Filled(QSize size, QRgb colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, format);
    image.fill(colour);
    return image;
}

TEST(OneColour, IsTheColourOfEveryPixel) {
    EXPECT_EQ(OneColour(Filled({1, 1}, 0xff123456u)), std::optional<QRgb>(0x123456u));
    EXPECT_EQ(OneColour(Filled({640, 480}, 0xff000000u)), std::optional<QRgb>(0u));
    // Another layout of the same pixels.
    EXPECT_EQ(OneColour(Filled({5, 3}, 0xff808080u, QImage::Format_RGB888)), std::optional<QRgb>(0x808080u));
}

TEST(OneColour, IgnoresTheAlphaByte) {
    QImage image = Filled({4, 4}, 0xff102030u);
    reinterpret_cast<std::uint32_t*>(image.scanLine(2))[1] = 0x00102030u;
    EXPECT_EQ(OneColour(image), std::optional<QRgb>(0x102030u));
}

TEST(OneColour, NoneWhereOnePixelDiffers) {
    // The first and the last pixel: where a scan that stops early would miss it.
    for (const QPoint at : {QPoint(0, 0), QPoint(639, 479), QPoint(320, 0)}) {
        QImage image = Filled({640, 480}, 0xff000000u);
        image.setPixel(at, 0xff000001u);
        EXPECT_EQ(OneColour(image), std::nullopt) << at.x() << "," << at.y();
    }
}

TEST(OneColour, NoneForNoPixels) {
    EXPECT_EQ(OneColour(QImage()), std::nullopt);
    EXPECT_EQ(OneColour(QImage(QSize(0, 5), QImage::Format_RGB32)), std::nullopt);
}

TEST(TileInto, RepeatsThePictureFromItsOriginInsideTheRegionOnly) {
    QImage tile(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) tile.setPixel(x, y, qRgb(10 * x, 100 + y, 7));
    const QRgb untouched = qRgb(1, 2, 3);
    const QPoint origin(-4, 5);  // left of and below the area's top: repeats both ways
    const QRegion open = QRegion(1, 1, 9, 6) - QRegion(4, 2, 2, 2);
    QImage surface = Filled({12, 8}, untouched);
    TileInto(surface, tile, origin, open);
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const int tx = ((x - origin.x()) % 3 + 3) % 3, ty = ((y - origin.y()) % 2 + 2) % 2;
            const QRgb want = open.contains(QPoint(x, y)) ? tile.pixel(tx, ty) : untouched;
            ASSERT_EQ(surface.pixel(x, y), want) << "at " << x << "," << y;
        }
    }
}

TEST(TileInto, PictureAsLargeAsTheSurfaceLandsPixelForPixel) {
    QImage picture(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) picture.setPixel(x, y, qRgb(x, y, x * y));
    QImage surface = Filled({6, 4}, 0xff000000u);
    TileInto(surface, picture, QPoint(0, 0), QRegion(0, 0, 6, 4));
    EXPECT_EQ(surface, picture);
}

}  // namespace
}  // namespace deskhunt::qt
