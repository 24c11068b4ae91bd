#include "platform/qt/pointer_veil.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace deskhunt::qt {

PointerVeil::PointerVeil(QScreen& screen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::Tool) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, &loop_, &QEventLoop::quit);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A pointer shape of nothing but transparent pixels: Qt's blank cursor
    // is never sent on Wayland (Qt 6.4 takes it for the shape a window has
    // before any is set), and the compositor's own arrow would stay.
    QPixmap nothing(16, 16);
    nothing.fill(Qt::transparent);
    setCursor(QCursor(nothing, 0, 0));
    setScreen(&screen);
    setGeometry(screen.geometry());
    showFullScreen();
}

bool PointerVeil::WaitForPointer(std::chrono::milliseconds forShown, std::chrono::milliseconds forPointer) {
    forPointer_ = forPointer;
    if (!pointerOver_) {
        deadline_.start(shown_ ? forPointer : forShown);
        loop_.exec();
        deadline_.stop();
    }
    // What the pointer's arrival asked of the window system (no pointer
    // shape) goes out before the caller asks for the screenshot.
    QCoreApplication::processEvents();
    return pointerOver_;
}

void PointerVeil::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    if (!shown_ && deadline_.isActive()) deadline_.start(forPointer_);
    shown_ = true;
}

bool PointerVeil::event(QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        pointerOver_ = true;
        loop_.quit();
    }
    return QWidget::event(event);
}

}  // namespace deskhunt::qt
