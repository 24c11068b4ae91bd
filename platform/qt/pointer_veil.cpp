#include "platform/qt/pointer_veil.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <optional>
#include <thread>

namespace deskhunt::qt {
namespace {

// How often the wait for the pointer looks at the clock.
constexpr std::chrono::milliseconds kPoll{2};

}  // namespace

PointerVeil::PointerVeil(QScreen& screen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::Tool) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A pointer shape of nothing but transparent pixels: for Qt's blank
    // cursor Qt 6.4 on Wayland sent the compositor no shape at all under
    // KWin, and KWin's own arrow stayed in the picture.
    QPixmap nothing(16, 16);
    nothing.fill(Qt::transparent);
    setCursor(QCursor(nothing, 0, 0));
    setScreen(&screen);
    setGeometry(screen.geometry());
    showFullScreen();
}

bool PointerVeil::WaitForPointer(std::chrono::milliseconds forShown, std::chrono::milliseconds forPointer) {
    // The window system's events only, no timer: the game's first tick
    // comes only once Main has returned, and the copy is taken within Main.
    // Each round blocks as the event loop does (which sends what the window
    // has asked of the window system so far), until an event comes or the
    // waker's next nudge.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const std::jthread waker([dispatcher](std::stop_token stop) {
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(kPoll);
            dispatcher->wakeUp();
        }
    });
    const auto round = [] {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::X11ExcludeTimers);
    };
    QElapsedTimer clock;
    clock.start();
    std::optional<std::chrono::milliseconds> shownAt;
    while (!pointerOver_) {
        round();
        const std::chrono::milliseconds now{clock.elapsed()};
        if (shown_ && !shownAt) shownAt = now;
        if (shownAt ? now - *shownAt > forPointer : now > forShown) break;
    }
    // Once more, so that the pointer shape the pointer's arrival asked for
    // goes out before the caller asks for the screenshot.
    round();
    return pointerOver_;
}

void PointerVeil::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    shown_ = true;
}

bool PointerVeil::event(QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        pointerOver_ = true;
    }
    return QWidget::event(event);
}

}  // namespace deskhunt::qt
