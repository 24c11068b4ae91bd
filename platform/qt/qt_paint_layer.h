// The plain drawing path, where no layer of the window system's own can be
// had (offscreen, another platform, or a server that lacks what X11Layer or
// WaylandLayer needs): every frame is Qt's paint of the window, at once, on
// the GUI thread, composed by the playfield's compositor.
#ifndef DESKHUNT_PLATFORM_QT_QT_PAINT_LAYER_H
#define DESKHUNT_PLATFORM_QT_QT_PAINT_LAYER_H

#include "platform/qt/drawing_layer.h"

class QWidget;

namespace deskhunt::qt {

class QtPaintLayer final : public DrawingLayer {
public:
    explicit QtPaintLayer(QWidget& window) : window_(window) {}

    // Qt's paints follow the window's size by themselves.
    void SetSize(QSize) override {}
    // Repaints what the frame changed and exposed, through paintEvent,
    // which takes the frame's changes itself. GUI thread.
    void Show(const Frame& frame, Compositor& compositor) override;
    bool TakesWithoutWaiting(std::size_t) override { return true; }
    QtPaint ShownByQtPaint() const override { return QtPaint::Changes; }
    void Paint(QPainter& painter, const Frame& frame, const QRegion& region, Compositor& compositor) override;

private:
    QWidget& window_;
};

}  // namespace deskhunt::qt

#endif
