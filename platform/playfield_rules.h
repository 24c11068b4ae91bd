// What both front ends' playfields do the same way, with no toolkit: the
// bits of Image1's MouseMove arguments, the playfield's own Click, and where
// the window first shows.
#ifndef DESKHUNT_PLATFORM_PLAYFIELD_RULES_H
#define DESKHUNT_PLATFORM_PLAYFIELD_RULES_H

#include <utility>

namespace deskhunt {

// MouseMove's Button: 1 left, 2 right, 4 middle.
constexpr int MouseButtonBits(bool left, bool right, bool middle) {
    return (left ? 1 : 0) | (right ? 2 : 0) | (middle ? 4 : 0);
}
// MouseMove's Shift: 1 shift, 2 control, 4 alt.
constexpr int ShiftBits(bool shift, bool control, bool alt) {
    return (shift ? 1 : 0) | (control ? 2 : 0) | (alt ? 4 : 0);
}

// Form1's Click: the left button pressed and released on the bare surface,
// with no control under the pointer either time.
class SurfaceClick {
public:
    void Press(bool leftButton, bool onSurface) { pressed_ = leftButton && onSurface; }
    // True when this release completes a Click.
    bool Release(bool leftButton, bool onSurface) {
        return std::exchange(pressed_, false) && leftButton && onSurface;
    }

private:
    bool pressed_ = false;
};

// StartUpPosition, the centre of the screen: where a window `length` long
// starts on a screen that starts at `screenStart` and is `screenLength`
// long, across or down. Sized to the screen, it covers it exactly.
constexpr int CentredStart(int screenStart, int screenLength, int length) {
    return screenStart + (screenLength - length) / 2;
}

}  // namespace deskhunt

#endif
