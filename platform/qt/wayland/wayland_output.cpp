#include "platform/qt/wayland/wayland_output.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace deskhunt::qt {
namespace {

// The two sides' ratios may differ by a rounding of the logical size.
constexpr double kSidesAgree = 0.01;

struct Output {
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    OutputFacts facts{};
    QString name{};
};

struct Found {
    std::vector<std::unique_ptr<Output>> outputs{};
    zxdg_output_manager_v1* xdgManager = nullptr;
    bool viewporter = false;
};

void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t) {}
void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                std::int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<Output*>(data)->facts.mode = QSize(width, height);
}
void OutputDone(void*, wl_output*) {}
void OutputScale(void* data, wl_output*, std::int32_t factor) {
    static_cast<Output*>(data)->facts.scale = std::max(factor, 1);
}
// Bound at version 2: the name and description (4) never come.
void OutputText(void*, wl_output*, const char*) {}
constexpr wl_output_listener kOutputListener{OutputGeometry, OutputMode, OutputDone, OutputScale, OutputText,
                                             OutputText};

void XdgPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    static_cast<Output*>(data)->facts.logical.moveTopLeft(QPoint(x, y));
}
void XdgSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    static_cast<Output*>(data)->facts.logical.setSize(QSize(width, height));
}
void XdgDone(void*, zxdg_output_v1*) {}
void XdgName(void* data, zxdg_output_v1*, const char* name) {
    static_cast<Output*>(data)->name = QString::fromUtf8(name);
}
void XdgDescription(void*, zxdg_output_v1*, const char*) {}
constexpr zxdg_output_v1_listener kXdgListener{XdgPosition, XdgSize, XdgDone, XdgName, XdgDescription};

void AnnounceGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t version) {
    auto& found = *static_cast<Found*>(data);
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<Output>();
        output->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 2)));
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        found.outputs.push_back(std::move(output));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        found.xdgManager = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        // From Qt 6.5 on, Qt keeps the surfaces' viewports (and their
        // fractional scale) itself: the playfield draws at Qt's ratio.
        found.viewporter = QT_VERSION < QT_VERSION_CHECK(6, 5, 0);
    }
}
void RemoveGlobal(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener{AnnounceGlobal, RemoveGlobal};

}  // namespace

QSize LogicalSize(const OutputFacts& output) {
    const QSize byScale = output.mode / output.scale;
    if (output.logical.isEmpty()) return byScale;
    if (output.scale > 1 && output.logical.size() == output.mode) return byScale;
    return output.logical.size();
}

ScreenScale ScaleOn(const OutputFacts& output, qreal qtRatio) {
    const QSize logical = LogicalSize(output);
    const double qtFactor = qtRatio / output.scale;
    ScreenScale scale{(QSizeF(logical) / qtFactor).toSize(), qtRatio};
    if (!output.viewporter || logical.isEmpty() || output.mode.isEmpty()) return scale;
    const double x = static_cast<double>(output.mode.width()) / logical.width();
    const double y = static_cast<double>(output.mode.height()) / logical.height();
    if (std::abs(x - y) <= kSidesAgree) scale.ratio = x * qtFactor;
    return scale;
}

namespace {

// Asked of the compositor on Qt's Wayland connection, for the output Qt
// shows `screen` on (by name, else by place, else the only one); nothing
// on another platform, or where the compositor does not say.
std::optional<OutputFacts> QueryOutput(const QScreen& screen) {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return std::nullopt;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display) return std::nullopt;
    // On a queue of its own, apart from Qt's events. The outputs bound here
    // stay, with their queue, as long as the process: the compositor names
    // them in the enter events of Qt's surfaces too, and Qt looks at the
    // proxy each names (one of another's it leaves alone, one destroyed
    // would crash it); a wl_output of version 2 cannot be let go anyway.
    wl_event_queue* queue = wl_display_create_queue(display);
    if (!queue) return std::nullopt;
    auto* found = new Found();
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry, &kRegistryListener, found);
    bool answered = wl_display_roundtrip_queue(display, queue) >= 0;
    if (answered && found->xdgManager) {
        for (const std::unique_ptr<Output>& o : found->outputs) {
            o->xdg = zxdg_output_manager_v1_get_xdg_output(found->xdgManager, o->output);
            zxdg_output_v1_add_listener(o->xdg, &kXdgListener, o.get());
        }
    }
    // The outputs' events, then their xdg_outputs'.
    answered = answered && wl_display_roundtrip_queue(display, queue) >= 0;
    answered = answered && wl_display_roundtrip_queue(display, queue) >= 0;
    wl_registry_destroy(registry);
    if (!answered) return std::nullopt;
    const Output* chosen = nullptr;
    for (const std::unique_ptr<Output>& o : found->outputs)
        if (!o->name.isEmpty() && o->name == screen.name()) chosen = o.get();
    for (const std::unique_ptr<Output>& o : found->outputs)
        if (!chosen && !o->facts.logical.isEmpty() && o->facts.logical.topLeft() == screen.geometry().topLeft())
            chosen = o.get();
    if (!chosen && found->outputs.size() == 1) chosen = found->outputs.front().get();
    if (!chosen || chosen->facts.mode.isEmpty()) return std::nullopt;
    OutputFacts facts = chosen->facts;
    facts.viewporter = found->viewporter;
    return facts;
}

}  // namespace

namespace {
std::optional<ScreenScale> asked;
}  // namespace

void ForgetPrimaryScreenScale() { asked.reset(); }

ScreenScale PrimaryScreenScale() {
    if (asked) return *asked;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    ScreenScale scale{screen->geometry().size(), screen->devicePixelRatio()};
    if (const std::optional<OutputFacts> output = QueryOutput(*screen)) scale = ScaleOn(*output, scale.ratio);
    asked = scale;
    return scale;
}

}  // namespace deskhunt::qt
