#include "platform/qt/frame.h"

namespace deskhunt::qt {

std::size_t Frame::Pixels() const {
    const qreal ratio = window.ratio;
    double logical = 0;
    for (const PixelRect& r : dirty) logical += double(r.Width()) * r.Height();
    // Whole device pixels outwards: a row and a column more at most.
    double device = logical * (ratio + 1) * (ratio + 1);
    for (const QRect& r : exposed) device += double(r.width()) * r.height();
    return static_cast<std::size_t>(device);
}

void TakeChanges(Scene& scene, Frame& frame) {
    scene.TakeDirtyRects(frame.dirty);
    frame.controls = scene.FrontToBack();
}

}  // namespace deskhunt::qt
