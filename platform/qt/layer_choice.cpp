#include "platform/qt/layer_choice.h"

#include <string>

#include "platform/qt/fallback.h"
#include "platform/qt/qt_paint_layer.h"
#include "platform/qt/wayland/wayland_layer.h"
#include "platform/qt/x11/x11_layer.h"

namespace deskhunt::qt {
namespace {

// A layer that was not to be had, in one line; the window keeps Qt's paint.
template <typename Layer>
std::unique_ptr<DrawingLayer> Said(std::unique_ptr<Layer> layer, const std::string& why) {
    if (!why.empty()) SayFallback("drawing through Qt's backing store: " + why);
    return layer;
}

}  // namespace

std::unique_ptr<DrawingLayer> ChooseDrawingLayer(LayerStep step, QWidget& window, const LayerWants& wants) {
    std::string why;
    switch (step) {
        case LayerStep::Loaded:
            return std::make_unique<QtPaintLayer>(window);
        case LayerStep::BeforeMap:
            // Not X11 at all: nothing, and nothing to say.
            return Said(X11Layer::Create(window, wants.size, wants.exposed, &why), why);
        case LayerStep::AfterShow:
            // A layer made follows the window's surface by itself.
            return Said(WaylandLayer::Create(window, *wants.pictures, &why), why);
    }
    return nullptr;
}

}  // namespace deskhunt::qt
