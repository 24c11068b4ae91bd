// The drawing path, chosen in one place, in the order the layers are
// tried: X11's own layer, then Wayland's, then Qt's paint of the window. A
// layer that cannot be had on this window system's platform says why in
// one line (fallback.h), and the window keeps Qt's paint.
//
// The choice takes two steps, as the layers need the window at different
// moments: X11's child window is made before the window first maps, so
// that the server shows it from the first frame; Wayland's layer needs the
// window's surface, which Qt makes as the window shows.
#ifndef DESKHUNT_PLATFORM_QT_LAYER_CHOICE_H
#define DESKHUNT_PLATFORM_QT_LAYER_CHOICE_H

#include <QRegion>
#include <QSize>

#include <functional>
#include <memory>

#include "platform/qt/drawing_layer.h"

class QWidget;

namespace deskhunt::qt {

enum class LayerStep {
    Loaded,     // the window made, hidden: Qt's paint, until a layer of its own
    BeforeMap,  // about to show for the first time: X11
    AfterShow,  // shown for the first time: Wayland
};

// What a layer may need of the window.
struct LayerWants {
    QSize size{};  // the window's, device pixels
    // Exposures of a layer's own window, device pixels; GUI thread.
    std::function<void(const QRegion&)> exposed{};
    // Whose prepared pictures a layer that composes Qt's paints itself
    // shares.
    const Compositor* pictures = nullptr;
};

// The layer of `window` for `step`; nullptr where this step has none, and
// the window keeps the one it has.
std::unique_ptr<DrawingLayer> ChooseDrawingLayer(LayerStep step, QWidget& window, const LayerWants& wants);

}  // namespace deskhunt::qt

#endif
