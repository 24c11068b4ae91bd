// The screen grab in bands: every band lands at its device place, a band
// that fails once is asked for again, and one that fails twice ends the
// grab with its rows named, so that no stripe of background is left unsaid.
// Headless: the grab is a fake over a known picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <map>
#include <ostream>
#include <string>

#include "platform/qt/desktop_copy.h"

namespace deskhunt::qt {
namespace {

QImage Pattern(QSize device) {
    QImage image(device, QImage::Format_RGB32);
    for (int y = 0; y < device.height(); ++y)
        for (int x = 0; x < device.width(); ++x) image.setPixel(x, y, qRgb(x & 255, y & 255, (x * y) & 255));
    return image;
}

struct Case {
    const char* name;
    qreal ratio;
    std::map<int, int> failures;  // logical top of a band -> how many times it fails
    bool whole;                   // every band came
    const char* problem;          // what the grab says otherwise
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GrabInBandsTest : public ::testing::TestWithParam<Case> {};

TEST_P(GrabInBandsTest, BandsLandOrTheFailureIsNamed) {
    const Case& c = GetParam();
    const QSize logical(200, 300);
    const QSize device(static_cast<int>(std::ceil(logical.width() * c.ratio)),
                       static_cast<int>(std::ceil(logical.height() * c.ratio)));
    const QImage screen = Pattern(device);
    std::map<int, int> failures = c.failures;
    int asked = 0;
    const BandGrab grab = [&](const QRect& r) {
        ++asked;
        if (failures[r.top()] > 0) {
            --failures[r.top()];
            return QImage();
        }
        // Whole device pixels outwards, as the server grabs them.
        const QRect d(QPoint(static_cast<int>(std::floor(r.x() * c.ratio)), static_cast<int>(std::floor(r.y() * c.ratio))),
                      QPoint(static_cast<int>(std::ceil((r.right() + 1) * c.ratio)) - 1,
                             static_cast<int>(std::ceil((r.bottom() + 1) * c.ratio)) - 1));
        return screen.copy(d);
    };
    QImage surface(device, QImage::Format_RGB32);
    surface.fill(Qt::magenta);
    const QString problem = GrabInBands(surface, logical, c.ratio, grab);
    EXPECT_EQ(problem.toStdString(), c.problem);
    if (c.whole) {
        EXPECT_EQ(surface, screen);
    }
    EXPECT_GT(asked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrabInBandsTest,
    ::testing::Values(
        Case{"AllBandsCome", 1.0, {}, true, ""},
        Case{"AllBandsComeAtOneAndAHalf", 1.5, {}, true, ""},
        Case{"ABandFailingOnceIsAskedAgain", 1.0, {{128, 1}}, true, ""},
        Case{"TheFirstBandFailingOnceIsAskedAgain", 2.0, {{0, 1}}, true, ""},
        Case{"ABandFailingTwiceEndsTheGrab", 1.0, {{128, 2}}, false,
             "the screen grab of rows 128 to 255 brought nothing, twice"},
        Case{"TheLastBandFailingTwiceIsNamed", 1.5, {{256, 2}}, false,
             "the screen grab of rows 256 to 299 brought nothing, twice"},
        // No band of 128 to 255 rows is whole device pixels at 513/512:
        // the screen at once.
        Case{"AtOnceFailingOnceIsAskedAgain", 513.0 / 512.0, {{0, 1}}, true, ""},
        Case{"AtOnceFailingTwice", 513.0 / 512.0, {{0, 2}}, false, "the screen grab brought nothing"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace deskhunt::qt
