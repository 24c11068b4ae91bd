// The veil over the pointer for the moment of a screenshot, on a real X
// server: the pointer over it shows nothing, and its wait for the pointer
// lets no timer fire (the game's first tick comes only after Main, within
// which the copy is taken).
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "platform/qt/pointer_veil.h"
#include "tests/support/x_display.h"

using namespace deskhunt::qt;
using namespace std::chrono_literals;

class PointerVeilTest : public QObject {
    Q_OBJECT

    deskhunt::test::XDisplay x_;

private slots:
    void initTestCase() { QVERIFY(x_.IsOpen()); }

    // The pointer resting where the veil comes is seen over it, and shows
    // no pixel: the cursor the server shows is transparent throughout.
    void pointerOverTheVeilShowsNothing() {
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        x_.MovePointer(screen->geometry().center());
        PointerVeil veil(*screen);
        QVERIFY(veil.WaitForPointer(30s, 10s));
        const deskhunt::test::ShownCursor shown = x_.Cursor();
        QVERIFY(!shown.image.isNull());
        for (int y = 0; y < shown.image.height(); ++y)
            for (int x = 0; x < shown.image.width(); ++x)
                QVERIFY2(qAlpha(shown.image.pixel(x, y)) == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    // While it waits, timers wait too.
    void waitFiresNoTimer() {
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        int fired = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&fired] { ++fired; });
        tick.start(1);
        {
            PointerVeil veil(*screen);
            veil.WaitForPointer(30s, 10s);
        }
        QCOMPARE(fired, 0);
        // The timer still runs once the event loop does.
        QTRY_VERIFY(fired > 0);
    }
};

QTEST_MAIN(PointerVeilTest)
#include "pointer_veil_test.moc"
