// When the desktop copy brings nothing (the grab failed or came back empty,
// which leaves the surface as it was), the playfield shows the button-face
// colour wherever no control lies, with the icons and labels drawn over it
// as usual, and the game runs on.
#include <QApplication>
#include <QScreen>
#include <QTest>

#include <cmath>

#include "forms/form1.h"
#include "tests/support/qt_game.h"
#include "tests/support/x_display.h"

using namespace deskhunt;
using namespace deskhunt::qt;

namespace {

QRect ToDevice(const QRect& r, int margin) {
    const qreal k = QGuiApplication::primaryScreen()->devicePixelRatio();
    return QRect(static_cast<int>(std::floor((r.x() - margin) * k)),
                 static_cast<int>(std::floor((r.y() - margin) * k)),
                 static_cast<int>(std::ceil((r.width() + 2 * margin) * k)),
                 static_cast<int>(std::ceil((r.height() + 2 * margin) * k)));
}

}  // namespace

class NoDesktopCopyTest : public QObject {
    Q_OBJECT

private slots:
    void playfieldShowsTheButtonFaceBehindTheSprites() {
        deskhunt::test::XDisplay x;
        QVERIFY(x.IsOpen());
        // The harness detaches the handlers before the game goes, so no
        // tick reaches a game that a failed check has left behind.
        deskhunt::testing::QtGame game({.copyDesktop = false});
        game.Module().Main();
        QVERIFY(QTest::qWaitForWindowExposed(&game.Form1()));
        // Ticks go on: the sprites leave their design places.
        QTRY_VERIFY(game.Hooks().TicksDelivered() > 5);
        game.Hooks().StopTimer1();
        const QImage shown = x.SettledScreen();
        const QRgb face = game.Form1().palette().color(QPalette::Button).rgb();

        QImage covered(shown.size(), QImage::Format_Mono);
        covered.fill(0);
        auto cover = [&](const QRect& device) {
            const QRect r = device.intersected(covered.rect());
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int px = r.left(); px <= r.right(); ++px) covered.setPixel(px, y, 1);
        };
        for (const Element& e : game.Hooks().Controls().FrontToBack()) cover(ToDevice(ToQRect(e.rect), 1));
        cover(ToDevice(game.Hooks().Command1().geometry(), 1));
        qint64 free = 0, other = 0, insideSprites = 0, spritePixels = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int px = 0; px < shown.width(); ++px) {
                const bool face_here = qRgb(qRed(shown.pixel(px, y)), qGreen(shown.pixel(px, y)),
                                            qBlue(shown.pixel(px, y))) == (face | 0xFF000000u);
                if (covered.pixelIndex(px, y)) {
                    ++spritePixels;
                    insideSprites += face_here ? 0 : 1;
                    continue;
                }
                ++free;
                other += face_here ? 0 : 1;
            }
        }
        QVERIFY(free > shown.width() * shown.height() / 2);
        QCOMPARE(other, qint64{0});
        // The controls are still drawn over the background.
        QVERIFY2(insideSprites * 4 > spritePixels,
                 qPrintable(QString("%1 of %2").arg(insideSprites).arg(spritePixels)));
        QVERIFY(!game.ended);
    }
};

QTEST_MAIN(NoDesktopCopyTest)
#include "no_desktop_copy_test.moc"
