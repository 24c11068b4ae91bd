// A window of the game's own, fully transparent and with no pointer shape,
// over the whole screen for the moment of a screenshot: where the desktop
// draws the pointer into the picture it hands out (KDE Plasma's portal),
// the pointer is then over this window and shows as nothing, so the copy
// holds no second, frozen pointer. GUI thread only.
#ifndef DESKHUNT_PLATFORM_QT_POINTER_VEIL_H
#define DESKHUNT_PLATFORM_QT_POINTER_VEIL_H

#include <QWidget>

#include <chrono>

class QScreen;

namespace deskhunt::qt {

class PointerVeil : public QWidget {
public:
    // Shown full screen on `screen` at once; it goes when it is destroyed.
    explicit PointerVeil(QScreen& screen);
    PointerVeil(const PointerVeil&) = delete;
    PointerVeil& operator=(const PointerVeil&) = delete;

    // Takes the window system's events (no timer fires meanwhile) until the
    // pointer is over the veil, or for at most `forShown` until the veil
    // shows and then `forPointer` for the pointer to come (it may be on
    // another screen). True when it came; the window system has then taken
    // the veil's pointer shape.
    bool WaitForPointer(std::chrono::milliseconds forShown, std::chrono::milliseconds forPointer);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool shown_ = false;
    bool pointerOver_ = false;
};

}  // namespace deskhunt::qt

#endif
