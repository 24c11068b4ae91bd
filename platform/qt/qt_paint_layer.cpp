#include "platform/qt/qt_paint_layer.h"

#include <QWidget>

namespace deskhunt::qt {

void QtPaintLayer::Show(const Frame& frame, Compositor&) {
    // Cut to the window in device pixels: at a fractional ratio its last
    // device column and row lie partly beyond its last logical pixel.
    QRegion region = DirtyRegion(frame.dirty, frame.window.ratio, window_.rect());
    for (const QRect& d : frame.exposed) region += LogicalRect(d, frame.window.ratio);
    region = region.intersected(window_.rect());
    if (!region.isEmpty() && window_.isVisible()) window_.repaint(region);
}

void QtPaintLayer::Paint(QPainter& painter, const Frame& frame, const QRegion& region, Compositor& compositor) {
    compositor.Paint(painter, frame, region, false);
}

}  // namespace deskhunt::qt
