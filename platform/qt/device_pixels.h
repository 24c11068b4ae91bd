// Logical and device pixels: the rectangles of one in the other, at a
// device pixel ratio. Plain arithmetic, on any thread.
#ifndef DESKHUNT_PLATFORM_QT_DEVICE_PIXELS_H
#define DESKHUNT_PLATFORM_QT_DEVICE_PIXELS_H

#include <QRect>
#include <QRegion>

#include <vector>

#include "platform/pixel_rect.h"

namespace deskhunt::qt {

inline QRect ToQRect(const PixelRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The device pixels a logical rectangle covers, whole pixels outwards.
QRect DeviceRect(const QRect& logical, qreal ratio);
// The logical pixels a device rectangle touches, whole pixels outwards:
// logical pixel L covers device pixels [L x ratio, (L + 1) x ratio).
QRect LogicalRect(const QRect& device, qreal ratio);
// What `dirty` (logical rectangles, changes of the scene) asks to be drawn
// again in a window of `window` logical pixels: at a fractional ratio the
// window's last device column and row lie partly beyond its last logical
// pixel, and a sprite just past the edge shows there. So the rectangles
// are cut to the window in device pixels, and given back as the logical
// pixels that touch them.
QRegion DirtyRegion(const std::vector<PixelRect>& dirty, qreal ratio, const QRect& window);

// The device pixels a sprite, a label or the button's face shows on: each
// edge of its logical rectangle on the nearest device pixel boundary (a
// half rounds up), so that neighbours meet without a seam or an overlap and
// nothing shows outside DeviceRect (where the changes are composed again).
// A picture is scaled to it by nearest neighbour: device column X of a
// picture w pixels wide shown on W columns takes the picture's column
// floor((X + 1/2) * w / W), counted from the rectangle's left; rows alike.
// A 32-pixel icon at a ratio of 1.25 thus shows on 40 device pixels,
// sharp, and looks the same wherever it stands.
QRect SnappedDeviceRect(const QRect& logical, qreal ratio);

// The device pixel boundary nearest to a logical coordinate; a half up.
int DeviceEdge(int logical, qreal ratio);
QPoint DeviceCorner(QPoint logical, qreal ratio);

}  // namespace deskhunt::qt

#endif
