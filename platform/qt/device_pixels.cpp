/*
 * Converts between logical and device pixels with two roundings. DeviceRect and LogicalRect round
 * outwards, and DirtyRegion chains them to find what to repaint. SnappedDeviceRect instead takes
 * both corners through DeviceCorner to the nearest boundary.
 */
#include "platform/qt/device_pixels.h"

#include <cmath>

namespace deskhunt::qt {

QRect DeviceRect(const QRect& logical, qreal ratio) {
    const int left = static_cast<int>(std::floor(logical.x() * ratio));
    const int top = static_cast<int>(std::floor(logical.y() * ratio));
    const int right = static_cast<int>(std::ceil((logical.x() + logical.width()) * ratio));
    const int bottom = static_cast<int>(std::ceil((logical.y() + logical.height()) * ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect LogicalRect(const QRect& device, qreal ratio) {
    const int left = static_cast<int>(std::floor(device.x() / ratio));
    const int top = static_cast<int>(std::floor(device.y() / ratio));
    const int right = static_cast<int>(std::ceil((device.x() + device.width()) / ratio));
    const int bottom = static_cast<int>(std::ceil((device.y() + device.height()) / ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRegion DirtyRegion(const std::vector<PixelRect>& dirty, qreal ratio, const QRect& window) {
    QRegion region;
    if (ratio == 1.0) {
        for (const PixelRect& r : dirty) region += ToQRect(r).intersected(window);
        return region;
    }
    const QRect device = DeviceRect(window, ratio);
    for (const PixelRect& r : dirty) {
        // At 1.25 a window 101 wide has device columns 0 to 126; a change at logical 101 starts on
        // column 126, which maps back to logical 100.
        const QRect shown = DeviceRect(ToQRect(r), ratio).intersected(device);
        if (!shown.isEmpty()) region += LogicalRect(shown, ratio).intersected(window);
    }
    return region;
}

// std::round would take halves away from zero: -2 at 1.25 is -2.5, which gives -2 here, not -3.
int DeviceEdge(int logical, qreal ratio) { return static_cast<int>(std::floor(logical * ratio + 0.5)); }

QPoint DeviceCorner(QPoint logical, qreal ratio) {
    return QPoint(DeviceEdge(logical.x(), ratio), DeviceEdge(logical.y(), ratio));
}

QRect SnappedDeviceRect(const QRect& logical, qreal ratio) {
    const QPoint topLeft = DeviceCorner(logical.topLeft(), ratio);
    // The far edge is scaled, not the width: at 1.25 a width of 1 shows on one device pixel at 0,
    // on two at 1.
    const QPoint end = DeviceCorner(logical.topLeft() + QPoint(logical.width(), logical.height()), ratio);
    return QRect(topLeft, end - QPoint(1, 1));
}

}  // namespace deskhunt::qt
