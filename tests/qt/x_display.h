// The test's own connection to the X server, to see and do what a user
// would: read the screen, move the real pointer, read the cursor showing.
#ifndef DESKHUNT_TESTS_QT_X_DISPLAY_H
#define DESKHUNT_TESTS_QT_X_DISPLAY_H

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

struct _XDisplay;

namespace deskhunt::test {

struct ShownCursor {
    QImage image;  // ARGB32 premultiplied
    QPoint hotSpot{};
};

class XDisplay {
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool IsOpen() const { return display_ != nullptr; }
    // The whole screen as the X server holds it, in device pixels.
    QImage Screen();
    // Moves the real pointer (device pixels), as a mouse would.
    void MovePointer(QPoint device);
    ShownCursor Cursor();
    // Where a top-level window really lies on the screen, frame or not.
    QRect OnScreen(unsigned long window);
    // The atoms of a window's _NET_WM_STATE.
    QStringList NetWmState(unsigned long window);
    // Whether the window is mapped and all its ancestors too.
    bool Viewable(unsigned long window);

private:
    _XDisplay* display_ = nullptr;
};

}  // namespace deskhunt::test

#endif
