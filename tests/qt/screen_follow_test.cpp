// The copy kept for a screen that moved or changed size where none can be
// taken anew: what the old copy showed of the new area stays where it was on
// the screen, the rest is the background; at another pixel ratio nothing is
// kept. Headless: plain images.
#include <gtest/gtest.h>

#include <QImage>

#include <ostream>

#include "platform/qt/screen_follow.h"

namespace deskhunt::qt {
namespace {

// A pixel that tells where on the screen (in device pixels) it was copied.
QRgb At(int x, int y) { return qRgb(x & 255, y & 255, ((x >> 8) << 4) | (y >> 8)); }

QImage CopyOf(const CopiedArea& area) {
    const QSize device = (QSizeF(area.logical.size()) * area.ratio).toSize();
    QImage image(device, QImage::Format_RGB32);
    const QPoint origin = (QPointF(area.logical.topLeft()) * area.ratio).toPoint();
    for (int y = 0; y < device.height(); ++y)
        for (int x = 0; x < device.width(); ++x) image.setPixel(x, y, At(origin.x() + x, origin.y() + y));
    return image;
}

constexpr QRgb kFace = 0xffefefef;

struct KeptCase {
    const char* name;
    CopiedArea old;
    CopiedArea now;
    QRect known;  // device pixels of the new copy that the old one knew
};
void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }
class KeptCopyTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptCopyTest, KeepsWhatTheOldCopyShowedWhereItWasOnTheScreen) {
    const KeptCase& c = GetParam();
    const QImage kept = KeptCopy(CopyOf(c.old), c.old, c.now, QColor(kFace));
    const QSize device = (QSizeF(c.now.logical.size()) * c.now.ratio).toSize();
    ASSERT_EQ(kept.size(), device);
    const QPoint origin = (QPointF(c.now.logical.topLeft()) * c.now.ratio).toPoint();
    int wrong = 0;
    for (int y = 0; y < device.height(); ++y)
        for (int x = 0; x < device.width(); ++x) {
            const QRgb want = c.known.contains(x, y) ? At(origin.x() + x, origin.y() + y) : kFace;
            wrong += kept.pixel(x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptCopyTest,
    ::testing::Values(
        KeptCase{"Shrink", {{0, 0, 640, 360}, 1}, {{0, 0, 320, 180}, 1}, {0, 0, 320, 180}},
        KeptCase{"Grow", {{0, 0, 320, 180}, 1}, {{0, 0, 640, 360}, 1}, {0, 0, 320, 180}},
        KeptCase{"MovedToTheRightHalf", {{0, 0, 640, 360}, 1}, {{320, 0, 320, 360}, 1},
                 {0, 0, 320, 360}},
        KeptCase{"MovedPastTheOldOne", {{0, 0, 320, 180}, 1}, {{320, 0, 320, 180}, 1}, {}},
        KeptCase{"MovedLeftOfTheOldOne", {{200, 100, 320, 180}, 1}, {{0, 0, 320, 180}, 1},
                 {200, 100, 120, 80}},
        KeptCase{"ShrinkAtRatioTwo", {{0, 0, 320, 180}, 2}, {{0, 0, 160, 90}, 2}, {0, 0, 320, 180}},
        KeptCase{"OtherRatio", {{0, 0, 320, 180}, 1}, {{0, 0, 320, 180}, 2}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeptCopyBackgroundTest, NothingKnownGivesTheBackgroundAlone) {
    const CopiedArea area{{0, 0, 64, 32}, 1};
    const QImage kept = KeptCopy(QImage(), area, area, QColor(kFace));
    ASSERT_EQ(kept.size(), QSize(64, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(kept.pixel(x, y), kFace);
}

}  // namespace
}  // namespace deskhunt::qt
