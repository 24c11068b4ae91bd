#include "platform/qt/qt_paint_layer.h"

#include <QWidget>

#include <cmath>

namespace deskhunt::qt {

void QtPaintLayer::Show(const Frame& frame, Compositor&) {
    QRegion region;
    for (const PixelRect& r : frame.dirty) region += ToQRect(r);
    const qreal ratio = frame.window.ratio;
    for (const QRect& d : frame.exposed)
        region += QRect(QPoint(static_cast<int>(std::floor(d.x() / ratio)), static_cast<int>(std::floor(d.y() / ratio))),
                        QPoint(static_cast<int>(std::ceil((d.right() + 1) / ratio)) - 1,
                               static_cast<int>(std::ceil((d.bottom() + 1) / ratio)) - 1));
    region = region.intersected(window_.rect());
    if (!region.isEmpty() && window_.isVisible()) window_.repaint(region);
}

void QtPaintLayer::Paint(QPainter& painter, const Frame& frame, const QRegion& region, Compositor& compositor) {
    compositor.Paint(painter, frame, region, false);
}

}  // namespace deskhunt::qt
