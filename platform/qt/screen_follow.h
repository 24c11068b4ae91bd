// Following the primary screen: a watch that tells when the primary screen
// has changed its place, size or pixel ratio, or another screen has become
// the primary one (a laptop docked or undocked, a new mode, a monitor added
// or gone), and the desktop copy kept of a screen that moved. GUI thread
// only.
#ifndef DESKHUNT_PLATFORM_QT_SCREEN_FOLLOW_H
#define DESKHUNT_PLATFORM_QT_SCREEN_FOLLOW_H

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <chrono>
#include <functional>

class QScreen;

namespace deskhunt::qt {

// The part of the screen a desktop copy shows: its logical rectangle in
// the virtual desktop, and the device pixels per logical one.
struct CopiedArea {
    QRect logical{};
    qreal ratio = 1.0;
    friend bool operator==(const CopiedArea&, const CopiedArea&) = default;
};

// The area of the primary screen now; empty where there is none.
CopiedArea PrimaryScreenArea();

// The device pixels of `area` (xRGB32), `background` where `old`, the copy
// of `oldArea`, showed nothing of it: what is known of the desktop stays
// where it was on the screen. At another pixel ratio nothing is known.
QImage KeptCopy(const QImage& old, const CopiedArea& oldArea, const CopiedArea& area, QColor background);

class ScreenWatch : public QObject {
public:
    // How long the screens must stand still after a change before
    // `changed` runs: a new mode comes as several changes one after the
    // other, and a desktop that follows the screen needs a moment to draw
    // itself at the new size.
    static constexpr std::chrono::milliseconds kSettle{500};

    // `changed` runs on the GUI thread, once the screens have settled
    // after any change of the primary screen or of which one it is.
    explicit ScreenWatch(std::function<void()> changed);

private:
    void Watch(QScreen* screen);
    void Changed() { settle_.start(); }

    QTimer settle_{};
    std::function<void()> changed_{};
};

}  // namespace deskhunt::qt

#endif
