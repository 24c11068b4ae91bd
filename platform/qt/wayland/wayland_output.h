// What a Wayland compositor says of the output that shows a screen, read
// from the compositor itself: Qt 6.4 takes a screen's device pixel ratio
// from wl_output's integer scale alone (2 at a scale of 1.5, which
// fractional-scale-v1 would tell it and it ignores), and its size from
// xdg_output's logical size, which mutter at an integer scale of 2 gives
// as the mode's own size (so that Qt takes a screen of 1920 x 1080 device
// pixels for one of 3840 x 2160).
//
// The playfield's surface and frames are at the output's true ratio where
// the compositor lets a buffer of that many pixels cover the window
// (wp_viewporter, which the Wayland layer then uses); elsewhere at Qt's.
// GUI thread.
#ifndef DESKHUNT_PLATFORM_QT_WAYLAND_WAYLAND_OUTPUT_H
#define DESKHUNT_PLATFORM_QT_WAYLAND_WAYLAND_OUTPUT_H

#include <QRect>
#include <QSize>

namespace deskhunt::qt {

struct OutputFacts {
    QSize mode{};       // wl_output's current mode, device pixels
    int scale = 1;      // wl_output's scale
    QRect logical{};    // xdg_output's logical place and size; empty when it has none
    bool viewporter = false;  // the compositor offers wp_viewporter
};

// The output's size in the compositor's logical pixels: xdg_output's,
// except where it is the mode's own at a scale above 1 (mutter's), where it
// is the mode over the scale; without xdg_output, the mode over the scale.
QSize LogicalSize(const OutputFacts& output);

// The playfield's screen: its logical size and device pixels per logical
// one, where Qt's are `qtRatio`, the output's scale times Qt's own factor
// (QT_SCALE_FACTOR and the like), which divides the compositor's logical
// pixels further. The ratio is the mode's over that logical size where the
// compositor offers wp_viewporter and the two sides agree (an output turned
// on its side does not), else Qt's.
struct ScreenScale {
    QSize logical{};
    qreal ratio = 1.0;
};
ScreenScale ScaleOn(const OutputFacts& output, qreal qtRatio);

// For the primary screen, asked once of the compositor on Qt's Wayland
// connection (for the output Qt shows the screen on: by name, else by
// place, else the only one). Qt's own size and ratio where the platform is
// another or the compositor does not say.
ScreenScale PrimaryScreenScale();
// The screens changed: the next PrimaryScreenScale asks again.
void ForgetPrimaryScreenScale();

}  // namespace deskhunt::qt

#endif
