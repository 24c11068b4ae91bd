// A drawing layer: where the playfield's frames go. X11Layer and
// WaylandLayer send them straight to the window system, past Qt's backing
// store; QtPaintLayer has Qt paint the window. The window holds one, made by
// ChooseDrawingLayer (layer_choice.h), and never learns which it got: it
// hands the layer every frame in Present and Qt's own paints in Paint.
// Threads: frame_route.h.
#ifndef DESKHUNT_PLATFORM_QT_DRAWING_LAYER_H
#define DESKHUNT_PLATFORM_QT_DRAWING_LAYER_H

#include <QRegion>
#include <QSize>

#include <cstddef>

#include "platform/qt/compositor.h"

class QPainter;

namespace deskhunt::qt {

// What Qt's own paint of the window shows, with a layer.
enum class QtPaint {
    // Nothing: the layer's pixels cover the whole window.
    Nothing,
    // The scene as it stands, what changed left for the layer's next frame.
    // Qt's buffer then replaces the layer's on the window, so Qt paints all
    // of the window whenever it paints.
    SceneNow,
    // The scene as it stands, taking what changed: Qt's paint is the layer.
    Changes,
};

class DrawingLayer {
public:
    virtual ~DrawingLayer() = default;
    // Whether the layer's pixels are its own, past Qt's: then its frames may
    // be shown by the tick thread, and Command1's face is composed on it as
    // the front-most control. Otherwise every frame is Qt's paint, on the
    // GUI thread, and Qt paints the button itself.
    bool OwnPixels() const { return ShownByQtPaint() != QtPaint::Changes; }
    // The window's new size, device pixels. GUI thread.
    virtual void SetSize(QSize size) = 0;
    // What the frame changed and exposed, composed by `compositor` and
    // shown; by the thread that shows frames, without the playfield's lock.
    virtual void Show(const Frame& frame, Compositor& compositor) = 0;
    // Whether `pixels` more could be shown now without waiting for the
    // window system (for room it has not given back yet). Asked by the
    // thread about to show frames, as Show is.
    virtual bool TakesWithoutWaiting(std::size_t pixels) = 0;

    virtual QtPaint ShownByQtPaint() const { return QtPaint::Nothing; }
    // Qt is about to paint the window from the scene as it stands; GUI
    // thread, under the playfield's lock.
    virtual void QtPainting() {}
    // Qt's paint of `region` (logical) from `frame`; GUI thread, without the
    // lock. `compositor` is the playfield's; a layer whose frames may be
    // composed on the tick thread meanwhile paints with one of its own.
    virtual void Paint(QPainter& /*painter*/, const Frame& /*frame*/, const QRegion& /*region*/,
                       Compositor& /*compositor*/) {}
};

}  // namespace deskhunt::qt

#endif
