// A drawing layer of the program's own: where the playfield's frames go
// straight to the window system, past Qt's backing store. X11Layer is one;
// a layer for another window system is another kind of the same. The
// playfield makes one when the window shows (or none: Qt's paint is the
// plain way) and hands it every frame in Present; threads: ticker.h.
#ifndef DESKHUNT_PLATFORM_QT_DRAWING_LAYER_H
#define DESKHUNT_PLATFORM_QT_DRAWING_LAYER_H

#include <QSize>

#include <cstddef>

#include "platform/qt/compositor.h"

namespace deskhunt::qt {

class DrawingLayer {
public:
    virtual ~DrawingLayer() = default;
    // The window's new size, device pixels. GUI thread.
    virtual void SetSize(QSize size) = 0;
    // What the frame changed and exposed, composed by `compositor` and
    // shown; by the thread that shows frames, without the playfield's lock.
    virtual void Show(const Frame& frame, Compositor& compositor) = 0;
    // Whether `pixels` more could be shown now without waiting for the
    // window system (for room it has not given back yet). Asked by the
    // thread about to show frames, as Show is.
    virtual bool TakesWithoutWaiting(std::size_t pixels) = 0;
};

}  // namespace deskhunt::qt

#endif
