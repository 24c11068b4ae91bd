// A frame: the plain data a frame is composed from, taken from the
// playfield under its lock and read afterwards without it (frame_route.h).
#ifndef DESKHUNT_PLATFORM_QT_FRAME_H
#define DESKHUNT_PLATFORM_QT_FRAME_H

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstddef>
#include <vector>

#include "platform/pixel_rect.h"
#include "platform/scene.h"

namespace deskhunt::qt {

// How the labels look, noted from the window's palette and font.
struct LabelLook {
    QFont font{};
    QColor dark{};   // the border's top and left edges
    QColor light{};  // its bottom and right edges
};

// What of the window the pixels depend on, as the GUI thread last saw it.
struct WindowLook {
    bool visible = false;
    QRect area{};       // logical
    qreal ratio = 1.0;  // device pixels per logical one
    QImage face{};      // Command1's, premultiplied, at `ratio`; null before its first paint
    QRect faceAt{};     // logical
};

// One frame to show, taken from the playfield under its lock and composed
// without it: the controls as they stood, what changed since the frame
// before, what the window system asked for, and what of the window the
// pixels depend on.
struct Frame {
    std::vector<Element> controls{};  // the scene's, front-most first
    std::vector<PixelRect> dirty{};   // logical pixels
    QRegion exposed{};                // device pixels
    WindowLook window{};
    LabelLook label{};
    QImage surface{};  // the desktop copy (device pixels, xRGB32), shared

    bool Empty() const { return dirty.empty() && exposed.isEmpty(); }
    // How many device pixels composing it may send, at most.
    std::size_t Pixels() const;
};

// The hand-over from a scene: what changed in it since the last call is
// added to the frame's dirty rectangles, and the frame's controls become
// the scene's as they stand now.
void TakeChanges(Scene& scene, Frame& frame);

}  // namespace deskhunt::qt

#endif
