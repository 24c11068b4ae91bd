// The playfield as a user meets it, on a real X server with a known picture
// on its desktop: what the screen shows, which control the pointer hits and
// which cursor shows, the keys that end the game, the clock.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include <xcb/xcb.h>

#include "forms/form1.h"
#include "forms/form1_events.h"
#include "game/module1.h"
#include "platform/qt/cursor_file.h"
#include "platform/qt/qt_platform.h"
#include "platform/tick_clock.h"
#include "tests/support/qt_game.h"
#include "tests/support/x_display.h"

using namespace deskhunt;
using namespace deskhunt::qt;
using deskhunt::test::XDisplay;

namespace {

// How long a test waits for what must come before it can look (the window
// exposed, the ticks begun): on a loaded two-core machine that can take 30 s.
constexpr int kPreconditionMs = 60000;

// The whole game as main() puts it together, with an End that only takes
// note, and the moves a test makes in it.
struct GameUnderTest : deskhunt::testing::QtGame {
    QtPlatform& platform = Platform();
    Module1& module = Module();
    Form1Events& events = Events();

    bool Start() {
        module.Main();
        return QTest::qWaitForWindowExposed(&Form1(), kPreconditionMs);
    }
    // Timer1 stops; the test steps the game by hand from here on.
    void HoldClock() { Hooks().StopTimer1(); }
    void Tick() {
        events.Timer1_Timer();
        Form1().FlushChanges();
    }
    // Puts icon i at a pixel position, alive or dead, as the game would.
    void PlaceIcon(int i, QPoint pixels, bool alive = true) {
        IconRow& row = module.IconTable[i];
        row.X = pixels.x() * form1::kTwipsPerPixel;
        row.Y = pixels.y() * form1::kTwipsPerPixel;
        row.DX = alive ? 100 : 0;
        row.DY = alive ? 100 : 300;
        platform.SetLeft(Sprite::Image1, i, static_cast<float>(row.X));
        platform.SetTop(Sprite::Image1, i, static_cast<float>(row.Y));
        if (!alive) platform.SetPicture(Sprite::Image1, i, {Form2Array::Image1, 0});
    }
    void PlaceBurst(QPoint pixels) {
        platform.SetLeft(Sprite::Image2, 0, static_cast<float>(pixels.x() * form1::kTwipsPerPixel));
        platform.SetTop(Sprite::Image2, 0, static_cast<float>(pixels.y() * form1::kTwipsPerPixel));
    }
    int Dead() const {
        int dead = 0;
        for (const IconRow& row : module.IconTable) dead += row.DX == 0 ? 1 : 0;
        return dead;
    }
    QString Caption() {
        const std::string& caption = Hooks().Controls().Label1().caption;
        return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    }
    QRect Rect(Sprite sprite, int index) { return ToQRect(Hooks().Controls().SpriteElement(sprite, index).rect); }
    CommandButton& Command1() { return Hooks().Command1(); }
};

// Counts the events of the kinds asked for that reach any object of the
// application, so that a test waits for input to have arrived rather than
// for a fixed time.
class EventCounter : public QObject {
public:
    explicit EventCounter(std::initializer_list<QEvent::Type> types) : types_(types) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Count() const { return count_; }
    // The global place of the last pointer move seen, logical pixels.
    QPoint LastMove() const { return lastMove_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // Input comes to a window first, once, before its widgets see it.
        if (object->isWindowType() && types_.contains(event->type())) {
            if (event->type() == QEvent::MouseMove)
                lastMove_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            ++count_;
        }
        return false;
    }

private:
    QList<QEvent::Type> types_;
    int count_ = 0;
    QPoint lastMove_{-1, -1};
};

qreal Ratio() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }

QPoint ToDevice(QPoint logical) {
    return QPoint(qRound(logical.x() * Ratio()), qRound(logical.y() * Ratio()));
}

QRect ToDevice(const QRect& r, int margin) {
    const qreal k = Ratio();
    return QRect(qFloor((r.x() - margin) * k), qFloor((r.y() - margin) * k),
                 qCeil((r.width() + 2 * margin) * k), qCeil((r.height() + 2 * margin) * k));
}

void Xdotool(const QStringList& args) { QCOMPARE(QProcess::execute("xdotool", args), 0); }

enum class Shape { LargeSight, SmallSight, Arrow, Other };

QString ShapeName(Shape s) {
    switch (s) {
        case Shape::LargeSight: return "large sight";
        case Shape::SmallSight: return "small sight";
        case Shape::Arrow: return "arrow";
        case Shape::Other: return "other";
    }
    return {};
}

// Lets QCOMPARE name the shapes when they differ.
char* toString(Shape s) { return qstrdup(qPrintable(ShapeName(s))); }

bool Same(const deskhunt::test::ShownCursor& a, const deskhunt::test::ShownCursor& b) {
    return a.hotSpot == b.hotSpot && a.image == b.image;
}

bool Same(const deskhunt::test::ShownCursor& shown, const CursorPicture& picture) {
    return shown.hotSpot == picture.hotSpot &&
           shown.image == picture.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

CursorPicture Sight(const QString& file) {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    return *DecodeCursor(bytes, RichestCursorImage(ReadCursorDirectory(bytes)));
}

}  // namespace

Q_DECLARE_METATYPE(Shape)

class PlayfieldTest : public QObject {
    Q_OBJECT

    XDisplay x_;
    QImage desktop_;  // the screen before any playfield showed
    deskhunt::test::ShownCursor arrow_{};  // the standard arrow as this display shows it

    Shape CursorShape() {
        const auto shown = x_.Cursor();
        if (Same(shown, Sight(":/assets/sight_large.cur"))) return Shape::LargeSight;
        if (Same(shown, Sight(":/assets/sight_small.cur"))) return Shape::SmallSight;
        if (Same(shown, arrow_)) return Shape::Arrow;
        return Shape::Other;
    }

    // Moves the real pointer and waits until the playfield has seen it
    // there. Qt drops a move to where it last saw the pointer, which an
    // earlier test may have left it at: so first a pixel beside it.
    void MoveAndSee(QPoint logical) {
        EventCounter moves{QEvent::MouseMove};
        for (const QPoint p : {logical + QPoint(1, 1), logical}) {
            x_.MovePointer(ToDevice(p));
            QTRY_COMPARE(moves.LastMove(), p);
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(x_.IsOpen());
        qInfo("device pixel ratio %.2f", Ratio());
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        desktop_ = x_.Screen();
        QVERIFY(!desktop_.isNull());
        // A desktop picture with detail everywhere, or nothing below means much.
        QVERIFY(desktop_.pixel(0, 0) != desktop_.pixel(1, 0) || desktop_.pixel(0, 0) != desktop_.pixel(0, 1));
        // What the standard arrow looks like here: over a plain window that
        // shows it, before any playfield is up.
        QWidget plain;
        plain.setCursor(Qt::ArrowCursor);
        plain.setGeometry(200, 200, 100, 100);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain, kPreconditionMs));
        x_.MovePointer(ToDevice(QPoint(250, 250)));
        QTRY_VERIFY(plain.underMouse());
        // The cursor the window asked for, once it stays.
        arrow_ = x_.Cursor();
        QElapsedTimer waited;
        waited.start();
        for (auto again = arrow_; waited.elapsed() < 2000; arrow_ = again) {
            QTest::qWait(50);
            again = x_.Cursor();
            if (Same(again, arrow_)) break;
        }
        QVERIFY(!arrow_.image.isNull());
    }

    void cleanup() {
        // The pointer back to a neutral place between tests.
        x_.MovePointer(ToDevice(QPoint(1, 700 / Ratio())));
    }

    // Before the copy the surface has the button-face colour; after it, the
    // desktop, device pixel for device pixel.
    void surfaceHoldsTheButtonFaceThenTheDesktop() {
        GameUnderTest game;
        game.platform.SetFormSize(static_cast<float>(game.platform.ScreenWidthTwips()),
                                  static_cast<float>(game.platform.ScreenHeightTwips()));
        const QImage& before = game.Hooks().Surface();
        QCOMPARE(before.size(), desktop_.size());
        QCOMPARE(QColor(before.pixel(10, 300)), game.Form1().palette().color(QPalette::Button));
        game.platform.CopyDesktop();
        QCOMPARE(game.Hooks().Surface().convertToFormat(QImage::Format_RGB32), desktop_);
    }

    // Wherever no control lies, the playfield shows the desktop as it was,
    // also where the sprites stood at first (no trail).
    void playfieldShowsTheDesktopWhereNoControlLies() {
        GameUnderTest game;
        QVERIFY(game.Start());
        // Every sprite far from its design place.
        QTRY_VERIFY_WITH_TIMEOUT(game.Hooks().TicksDelivered() >= 38, kPreconditionMs);
        game.HoldClock();
        const QImage shown = x_.SettledScreen();
        QCOMPARE(shown.size(), desktop_.size());

        QImage covered(shown.size(), QImage::Format_Mono);
        covered.fill(0);
        auto cover = [&](const QRect& device) {
            const QRect r = device.intersected(covered.rect());
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) covered.setPixel(x, y, 1);
        };
        const auto controls = game.Hooks().Controls().FrontToBack();
        for (const Element& e : controls) cover(ToDevice(ToQRect(e.rect), 1));
        cover(ToDevice(game.Command1().geometry(), 1));

        qint64 free = 0, differing = 0;
        QStringList where;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (covered.pixelIndex(x, y)) continue;
                ++free;
                if (shown.pixel(x, y) == desktop_.pixel(x, y)) continue;
                if (++differing <= 5)
                    where << QStringLiteral("(%1, %2): %3 not %4")
                                 .arg(x).arg(y)
                                 .arg(shown.pixel(x, y), 8, 16, QLatin1Char('0'))
                                 .arg(desktop_.pixel(x, y), 8, 16, QLatin1Char('0'));
            }
        }
        QVERIFY(free > shown.width() * shown.height() / 2);
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ where no control lies: %2")
                                                .arg(differing).arg(where.join(QStringLiteral("; ")))));

        // And the sprites really are drawn: most icons on screen differ
        // from the desktop beneath them.
        int drawn = 0, onScreen = 0;
        for (int i = 0; i < form1::kIconCount; ++i) {
            const QRect r = ToDevice(game.Rect(Sprite::Image1, i), 0);
            if (!shown.rect().contains(r)) continue;
            ++onScreen;
            const QPoint middle = r.center();
            int changed = 0;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                    changed += shown.pixel(middle + QPoint(dx, dy)) != desktop_.pixel(middle + QPoint(dx, dy));
            drawn += changed > 20 ? 1 : 0;
        }
        QVERIFY(onScreen > 0);
        QVERIFY2(drawn * 2 > onScreen, qPrintable(QString("%1 of %2 icons drawn").arg(drawn).arg(onScreen)));
        const QRect label = ToDevice(DesignQRect(form1::kLabel2), 0);
        QCOMPARE(QColor(shown.pixel(label.left() + 4, label.center().y())), QColor(Qt::black));
    }

    // The button shows its face over the desktop, a sprite behind it shows
    // only where the face leaves it room and leaves nothing behind when it
    // goes, and the face follows the button's state.
    void buttonFaceOverSpritesAndItsState() {
        GameUnderTest game;
        QVERIFY(game.Start());
        game.HoldClock();
        for (int i = 0; i < form1::kIconCount; ++i) game.PlaceIcon(i, {-200, 300});
        game.PlaceBurst({-67, -67});
        game.Form1().FlushChanges();
        const QRect area = ToDevice(game.Command1().geometry(), 3);
        const QImage bare = x_.SettledScreen().copy(area);
        QVERIFY(bare != desktop_.copy(area));

        game.PlaceIcon(8, {20, 10});  // behind Command1, its foot below it
        game.Form1().FlushChanges();
        QTRY_VERIFY(x_.Screen().copy(area) != bare);
        const QImage covered = x_.Screen().copy(area);
        // Inside the button nothing of the icon shows but at the corners.
        const QRect inner = ToDevice(game.Command1().geometry().adjusted(3, 3, -3, -3), 0)
                                .translated(-area.topLeft());
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                QCOMPARE(covered.pixel(x, y), bare.pixel(x, y));

        game.PlaceIcon(8, {-200, 300});
        game.Form1().FlushChanges();
        QTRY_COMPARE(x_.Screen().copy(area), bare);

        QTRY_COMPARE(QApplication::focusWidget(), &game.Command1());
        Xdotool({"keydown", "space"});
        QTRY_VERIFY(game.Command1().isDown());
        QTRY_VERIFY(x_.Screen().copy(area) != bare);
        Xdotool({"keyup", "space"});
        QTRY_VERIFY(game.ended);
    }

    // No frame, no title, no task-bar button, the screen covered exactly.
    void windowCoversTheScreenExactly() {
        GameUnderTest game;
        QVERIFY(game.Start());
        Form1& window = game.Form1();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window.geometry(), screen);
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QTRY_COMPARE(x_.OnScreen(window.winId()), QRect(QPoint(0, 0), ToDevice(screen, 0).size()));
        QVERIFY(x_.NetWmState(window.winId()).contains("_NET_WM_STATE_SKIP_TASKBAR"));
        QVERIFY(x_.NetWmState(window.winId()).contains("_NET_WM_STATE_FULLSCREEN"));
        QTRY_COMPARE(QApplication::focusWidget(), &game.Command1());
        QCOMPARE(game.Command1().text(), QStringLiteral("Escape - Выход"));
    }

    // The server shows the surface from the moment the window maps, before
    // the playfield has painted anything: a window manager that maps the
    // window and only then moves it into place moves that picture along,
    // not the old pixels of the screen. Here the surface holds only the
    // button face, unlike the desktop, and no event is handled, so nothing
    // is painted.
    void surfaceShowsFromTheMap() {
        GameUnderTest game;
        Form1& window = game.Form1();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        window.SetFormSize(form1::PixelsToTwips(screen.width()),
                           form1::PixelsToTwips(screen.height()));
        window.ShowPlayfield();
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11);
        xcb_flush(x11->connection());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!x_.Viewable(window.winId()) && std::chrono::steady_clock::now() < deadline)
            QThread::msleep(5);
        QVERIFY(x_.Viewable(window.winId()));
        const QImage shown = x_.Screen();
        const QRgb face = window.palette().color(QPalette::Button).rgb() | 0xff000000u;
        // Away from the controls' design places: the whole bottom right.
        const QRect free = ToDevice(QRect(screen.width() / 2, screen.height() / 2,
                                          screen.width() / 2, screen.height() / 2), 0)
                               .intersected(shown.rect());
        qint64 other = 0;
        for (int y = free.top(); y <= free.bottom(); ++y)
            for (int x = free.left(); x <= free.right(); ++x) other += shown.pixel(x, y) != face;
        QCOMPARE(other, 0);
    }

    void keysEndTheGame_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QPoint>("pointer");
        QTest::newRow("Escape, pointer on the surface") << "Escape" << QPoint(900, 600);
        QTest::newRow("Escape, pointer on Label2") << "Escape" << QPoint(400, 20);
        QTest::newRow("Escape, pointer on Command1") << "Escape" << QPoint(50, 20);
        QTest::newRow("Space") << "space" << QPoint(900, 600);
        QTest::newRow("Enter") << "Return" << QPoint(900, 600);
        QTest::newRow("Enter on the keypad") << "KP_Enter" << QPoint(900, 600);
    }
    void keysEndTheGame() {
        QFETCH(QString, key);
        QFETCH(QPoint, pointer);
        GameUnderTest game;
        QVERIFY(game.Start());
        QTRY_COMPARE(QApplication::focusWidget(), &game.Command1());
        MoveAndSee(pointer);
        QVERIFY(!game.ended);
        Xdotool({"key", key});
        QTRY_VERIFY(game.ended);
        QVERIFY(!game.Form1().isVisible());  // Form1 was unloaded before End
        QCOMPARE(game.Hooks().Timer1Running(), false);
    }

    void keysThatDoNotEndTheGame() {
        GameUnderTest game;
        QVERIFY(game.Start());
        QTRY_COMPARE(QApplication::focusWidget(), &game.Command1());
        EventCounter releases{QEvent::KeyRelease};
        Xdotool({"key", "a", "Tab", "x", "F1"});
        QTRY_COMPARE(releases.Count(), 4);
        QVERIFY(!game.ended);
        Xdotool({"key", "Escape"});
        QTRY_VERIFY(game.ended);
    }

    void clicksDoNothing_data() {
        QTest::addColumn<QPoint>("point");
        QTest::newRow("the surface") << QPoint(900, 600);
        QTest::newRow("Label1") << QPoint(130, 20);
        QTest::newRow("Label2") << QPoint(400, 20);
        QTest::newRow("an icon") << QPoint(410, 310);
        QTest::newRow("the burst") << QPoint(630, 430);
    }
    void clicksDoNothing() {
        QFETCH(QPoint, point);
        GameUnderTest game;
        QVERIFY(game.Start());
        game.HoldClock();
        for (int i = 0; i < form1::kIconCount; ++i) game.PlaceIcon(i, {-200, 300});
        game.PlaceIcon(5, {400, 300});
        game.PlaceBurst({600, 400});
        game.Form1().FlushChanges();
        // A move over the icon kills it; the click must add nothing.
        MoveAndSee(point);
        EventCounter input{QEvent::MouseButtonRelease};
        const int score = game.module.Score;
        const int dead = game.Dead();
        for (const char* button : {"1", "3", "2"}) {
            const int before = input.Count();
            Xdotool({"click", button});
            QTRY_VERIFY(input.Count() > before);  // the release has arrived
        }
        QVERIFY(!game.ended);
        QVERIFY(game.Form1().isVisible());
        QCOMPARE(game.module.Score, score);
        QCOMPARE(game.Dead(), dead);
    }

    // The front-most control under the real pointer takes its moves and its
    // shape: the table of Form1's stacking, seen through the X server.
    void pointerOverStackedControls_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("killed");  // the icon that dies, -1 for none
        QTest::addColumn<Shape>("shape");
        // A kill puts the burst over the dead icon at once, and the burst shows
        // the window's pointer; once it has gone the small sight shows.
        QTest::newRow("icon, transparent top-left corner") << QPoint(400, 300) << 5 << Shape::LargeSight;
        QTest::newRow("icon, bottom-right corner") << QPoint(431, 331) << 5 << Shape::LargeSight;
        QTest::newRow("just beside an icon") << QPoint(432, 332) << -1 << Shape::LargeSight;
        QTest::newRow("two icons: the higher index") << QPoint(520, 310) << 12 << Shape::LargeSight;
        QTest::newRow("two icons: the lower where alone") << QPoint(505, 310) << 7 << Shape::LargeSight;
        QTest::newRow("icon behind Label1") << QPoint(160, 20) << -1 << Shape::LargeSight;
        QTest::newRow("icon behind Label2") << QPoint(310, 20) << -1 << Shape::LargeSight;
        QTest::newRow("icon behind the burst") << QPoint(630, 430) << -1 << Shape::LargeSight;
        QTest::newRow("icon behind Command1") << QPoint(30, 20) << -1 << Shape::Arrow;
        QTest::newRow("Command1 on the bare surface") << QPoint(100, 25) << -1 << Shape::Arrow;
        QTest::newRow("a falling icon") << QPoint(710, 310) << -1 << Shape::SmallSight;
        QTest::newRow("the bare surface") << QPoint(900, 600) << -1 << Shape::LargeSight;
    }
    void pointerOverStackedControls() {
        QFETCH(QPoint, point);
        QFETCH(int, killed);
        QFETCH(Shape, shape);
        GameUnderTest game;
        QVERIFY(game.Start());
        game.HoldClock();
        for (int i = 0; i < form1::kIconCount; ++i) game.PlaceIcon(i, {-200, 300});
        const std::map<int, QPoint> places{{5, {400, 300}}, {7, {500, 300}}, {12, {516, 300}},
                                           {3, {150, 10}},  {4, {300, 10}},  {6, {620, 420}},
                                           {8, {20, 10}}};
        for (const auto& [i, p] : places) game.PlaceIcon(i, p);
        game.PlaceIcon(9, {700, 300}, false);
        game.PlaceBurst({600, 400});
        game.Form1().FlushChanges();
        game.module.Score = 1000;
        const int deadBefore = game.Dead();

        x_.MovePointer(ToDevice(QPoint(1000, 650)));
        QTRY_COMPARE(CursorShape(), Shape::LargeSight);
        EventCounter moves{QEvent::MouseMove};
        x_.MovePointer(ToDevice(point));
        QTRY_COMPARE(moves.LastMove(), point);
        QTRY_COMPARE_WITH_TIMEOUT(CursorShape(), shape, 2000);
        if (killed >= 0) {
            QCOMPARE(game.module.IconTable[killed].DX, 0);
            QCOMPARE(game.Dead(), deadBefore + 1);
            QCOMPARE(game.module.Score, 1015);
            game.PlaceBurst({-67, -67});
            game.Form1().FlushChanges();
            QTRY_COMPARE(CursorShape(), Shape::SmallSight);
        } else {
            QCOMPARE(game.Dead(), deadBefore);
            QCOMPARE(game.module.Score, 1000);
        }
    }

    // With the clock running, a dead icon that falls under a pointer that
    // does not move brings the small sight, and the large one back once it
    // has passed: the cursor follows what the ticks move.
    void cursorFollowsWhatFallsUnderAStillPointer() {
        GameUnderTest game;
        QVERIFY(game.Start());
        const QPoint pointer(1000, 650);
        x_.MovePointer(ToDevice(pointer));
        QTRY_COMPARE(CursorShape(), Shape::LargeSight);
        QTRY_VERIFY(game.Hooks().TicksDelivered() > 2);
        {
            const auto lock = game.Hooks().Lock();
            for (int i = 0; i < form1::kIconCount; ++i) game.PlaceIcon(i, {-200, 100});
            // Falling a pixel a tick, slow enough to be seen: it reaches
            // the pointer after some ten ticks and takes thirty to pass.
            game.PlaceIcon(9, pointer - QPoint(10, 40), false);
            game.module.IconTable[9].DY = form1::kTwipsPerPixel;
        }
        QTRY_COMPARE_WITH_TIMEOUT(CursorShape(), Shape::SmallSight, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(CursorShape(), Shape::LargeSight, 2000);
        QVERIFY(game.Hooks().Timer1Running());
    }

    // The caption shows the score the ticks leave: drained by one a tick,
    // fifteen more for a kill.
    void scoreCaptionAfterTicksAndKills() {
        GameUnderTest game;
        QVERIFY(game.Start());
        game.HoldClock();
        for (int i = 0; i < form1::kIconCount; ++i) game.PlaceIcon(i, {-200, 300});
        game.PlaceIcon(5, {400, 300});
        game.Form1().FlushChanges();
        game.module.Score = 100;
        for (int n = 0; n < 3; ++n) game.Tick();
        QCOMPARE(game.Caption(), QStringLiteral("<  97 >"));
        game.PlaceIcon(5, {400, 300});
        game.Form1().FlushChanges();
        x_.MovePointer(ToDevice(QPoint(410, 310)));
        QTRY_COMPARE(game.module.Score, 112);
        QCOMPARE(game.Caption(), QStringLiteral("<  97 >"));  // shown from the next tick on
        game.Tick();
        QCOMPARE(game.Caption(), QStringLiteral("<  111 >"));
        game.module.Score = 0;
        game.Tick();
        QCOMPARE(game.Caption(), QStringLiteral("<  0 >"));
    }

    // Timer1's ticks reach the game only once Main has returned; they run
    // on the GUI thread, and once the playfield shows on its own X11 layer
    // on one thread of their own, and none on the GUI thread from then on;
    // they come at about 64 a second. The rate is loose on purpose: the
    // test stages share a loaded machine, and tick_clock_test proves the
    // clock's arithmetic; it only tells 64 from a timer run wild or one
    // that stalls.
    void ticksArriveOnTheRightThreadOnlyAfterMain() {
        // Before the game, which may still tick while it goes.
        const std::thread::id gui = std::this_thread::get_id();
        std::atomic<int> onGui{0};
        std::set<std::thread::id> others;  // under the playfield's lock
        GameUnderTest game;
        game.Hooks().SetTickObserver([&] {
            if (std::this_thread::get_id() == gui)
                ++onGui;
            else
                others.insert(std::this_thread::get_id());
        });
        game.module.Main();
        QCOMPARE(game.Hooks().TicksDelivered(), 0);  // none before Main returned
        QCOMPARE(game.Caption(), QStringLiteral("< 30000 >"));
        QVERIFY(QTest::qWaitForWindowExposed(&game.Form1(), kPreconditionMs));
        QTRY_VERIFY_WITH_TIMEOUT(game.Hooks().TicksDelivered() >= 32, kPreconditionMs);
        const auto offGui = [&] {
            const auto lock = game.Hooks().Lock();
            return others.size();
        };
        const bool ownThread = game.Hooks().DrawsDirectly();
        if (ownThread) QTRY_VERIFY_WITH_TIMEOUT(offGui() > 0, kPreconditionMs);

        using Clock = std::chrono::steady_clock;
        const int guiBefore = onGui;
        const int first = game.Hooks().TicksDelivered();
        const auto start = Clock::now();
        QTest::qWait(5000);  // the span the rate is averaged over
        const int last = game.Hooks().TicksDelivered();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double rate = (last - first) / seconds;
        qInfo("%d ticks in %.3f s: %.2f per second, %s", last - first, seconds, rate,
              ownThread ? "on their own thread" : "on the GUI thread");
        if (ownThread) {
            QCOMPARE(offGui(), std::size_t{1});
            QCOMPARE(onGui.load(), guiBefore);
        } else {
            QCOMPARE(offGui(), std::size_t{0});
            QVERIFY(onGui > guiBefore);
        }
        QVERIFY2(rate > kTicksPerSecond * 0.5 && rate < kTicksPerSecond * 1.5, qPrintable(QString::number(rate)));
    }
};

QTEST_MAIN(PlayfieldTest)
#include "playfield_test.moc"
