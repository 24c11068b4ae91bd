#include "platform/qt/wayland/wayland_layer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <private/qhighdpiscaling_p.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "viewporter-client-protocol.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

#include "platform/qt/fallback.h"

namespace deskhunt::qt {
namespace {

// Composing goes straight into the buffer (Into); a strip is never asked for.
constexpr int kMaxPixelsPerStrip = 64 * 1024;
// More changes than this since a buffer was last sent: it is composed whole.
// A compositor that copies each buffer at once (mutter) gives the same one
// back frame after frame and holds it only now and then: by then the other
// lacks what dozens of frames changed, far less than the whole window.
constexpr std::size_t kMaxStaleRects = 4096;
// More than this in one frame: the damage is the whole window.
constexpr std::size_t kMaxDamageRects = 256;
// Qt's buffer goes out after its paint: a tick or two may commit before it.
constexpr int kWholeCommitsAfterQt = 3;

struct Globals {
    wl_shm* shm = nullptr;
    wp_viewporter* viewporter = nullptr;
};

constexpr bool kQtKeepsViewports = QT_VERSION >= QT_VERSION_CHECK(6, 5, 0);

void AnnounceGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t) {
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0)
        globals.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, wp_viewporter_interface.name) == 0)
        globals.viewporter =
            static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
}

void RemoveGlobal(void*, wl_registry*, std::uint32_t) {}

// The rectangles within `within`, as one region.
QRegion Union(const std::vector<PixelRect>& rects, const PixelRect& within) {
    QRegion region;
    for (const PixelRect& r : rects) {
        const PixelRect in = r.Intersect(within);
        if (!in.Empty()) region += ToQRect(in);
    }
    return region;
}

constexpr wl_registry_listener kRegistryListener{AnnounceGlobal, RemoveGlobal};

void Released(void* data, wl_buffer*) { *static_cast<bool*>(data) = false; }

constexpr wl_buffer_listener kBufferListener{Released};

// The window's current surface; nullptr before Qt has made one.
wl_surface* SurfaceOf(QWidget& window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QWindow* handle = window.windowHandle();
    if (!native || !handle) return nullptr;
    return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", handle));
}

}  // namespace

// Told by Qt's Wayland window of its surface: its signals wlSurfaceCreated
// and wlSurfaceDestroyed (the second before the surface goes), reached by
// name, as the window is Qt's private class. Where Qt makes the platform
// window itself anew, the window's platform-surface events say so, and
// the new one is watched.
class WaylandSurfaceWatch : public QObject {
    Q_OBJECT
public:
    WaylandSurfaceWatch(WaylandLayer& layer, QWidget& window) : layer_(layer), window_(window) {
        handle_ = window.windowHandle();
        if (handle_) handle_->installEventFilter(this);
        Connect();
    }
    // Whether the window's surface is watched.
    bool Watching() const { return watching_; }

public slots:
    void Made() { layer_.Follow(window_); }
    void Destroyed() { layer_.Lose(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == handle_ && event->type() == QEvent::PlatformSurface) {
            if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
                layer_.Lose();
                watching_ = false;
            } else {
                Connect();
                layer_.Follow(window_);
            }
        }
        return false;
    }

private:
    void Connect() {
        QPlatformWindow* platform = handle_ ? handle_->handle() : nullptr;
        auto* qtWindow = dynamic_cast<QObject*>(platform);
        if (!qtWindow) return;
        const QMetaObject* meta = qtWindow->metaObject();
        if (meta->indexOfSignal("wlSurfaceCreated()") < 0 || meta->indexOfSignal("wlSurfaceDestroyed()") < 0)
            return;
        watching_ = connect(qtWindow, SIGNAL(wlSurfaceCreated()), this, SLOT(Made()), Qt::DirectConnection) &&
                    connect(qtWindow, SIGNAL(wlSurfaceDestroyed()), this, SLOT(Destroyed()),
                            Qt::DirectConnection);
    }

    WaylandLayer& layer_;
    QWidget& window_;
    QPointer<QWindow> handle_{};
    bool watching_ = false;
};

WaylandLayer::Buffer::~Buffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
}

WaylandLayer::WaylandLayer() : ages_(static_cast<int>(std::tuple_size_v<decltype(buffers_)>), kMaxStaleRects) {}

std::unique_ptr<WaylandLayer> WaylandLayer::Create(QWidget& window, const Compositor& pictures, std::string* why) {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
    const auto fail = [why](const char* reason) {
        *why = reason;
        return nullptr;
    };
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display) return fail("Qt gives no Wayland display");

    std::unique_ptr<WaylandLayer> layer(new WaylandLayer());
    layer->qtPaint_.SharePicturesOf(pictures);
    layer->display_ = display;
    layer->queue_ = wl_display_create_queue(display);
    if (!layer->queue_) return fail("no Wayland event queue");
    // A registry on the layer's own queue: the shm and the buffers made
    // from it stay there, apart from Qt's events.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!wrapper) return fail("no Wayland proxy wrapper");
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), layer->queue_);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    Globals globals;
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    const int answered = wl_display_roundtrip_queue(display, layer->queue_);
    wl_registry_destroy(registry);
    layer->shm_ = globals.shm;
    layer->viewporter_ = globals.viewporter;
    if (answered < 0) return fail("the Wayland compositor did not answer");
    if (!layer->shm_) return fail("the compositor has no wl_shm");
    // From Qt 6.5 on, Qt gives its surfaces a viewport of its own (and
    // scales fractionally itself, through fractional-scale-v1): a second
    // viewport on the surface is a protocol error that ends the connection.
    if (kQtKeepsViewports && layer->viewporter_) {
        wp_viewporter_destroy(layer->viewporter_);
        layer->viewporter_ = nullptr;
    }
    // A buffer of more pixels than the surface's covers it at a whole
    // scale (wl_surface's), or at any through a viewport.
    QWindow* handle = window.windowHandle();
    const qreal scale = handle ? window.devicePixelRatioF() / QHighDpiScaling::factor(handle) : 1.0;
    if (!layer->viewporter_ && scale != std::round(scale))
        return fail(kQtKeepsViewports
                        ? "the output's scale is not whole, and Qt keeps the surface's viewport itself"
                        : "the output's scale is not whole, and the compositor has no wp_viewporter");
    if (!layer->Follow(window)) return fail("the window has no Wayland surface");
    layer->watch_ = std::make_unique<WaylandSurfaceWatch>(*layer, window);
    if (!layer->watch_->Watching()) return fail("Qt's Wayland window does not say when its surface goes");
    return layer;
}

WaylandLayer::~WaylandLayer() {
    watch_.reset();
    for (std::unique_ptr<Buffer>& b : buffers_) b.reset();
    if (viewport_) wp_viewport_destroy(viewport_);
    if (viewporter_) wp_viewporter_destroy(viewporter_);
    if (shm_) wl_shm_destroy(shm_);
    if (display_) wl_display_flush(display_);
    if (queue_) wl_event_queue_destroy(queue_);
}

bool WaylandLayer::Follow(QWidget& window) {
    wl_surface* now = SurfaceOf(window);
    QWindow* handle = window.windowHandle();
    const std::lock_guard lock(surfaceLock_);
    surfaceFactor_ = handle ? QHighDpiScaling::factor(handle) : 1.0;
    if (now != surface_) {
        if (viewport_) wp_viewport_destroy(viewport_);
        viewport_ = now && viewporter_ ? wp_viewporter_get_viewport(viewporter_, now) : nullptr;
        surface_ = now;
        configured_ = false;
        wholeCommits_ = std::max(wholeCommits_, 1);
        newBuffers_ = true;
    }
    return surface_ != nullptr;
}

void WaylandLayer::Lose() {
    // Under the lock: a frame being sent on the tick thread is committed
    // before Qt destroys the surface, and none after.
    const std::lock_guard lock(surfaceLock_);
    // Before its surface goes, as the protocol wants.
    if (viewport_) wp_viewport_destroy(viewport_);
    viewport_ = nullptr;
    surface_ = nullptr;
    configured_ = false;
    newBuffers_ = true;
}

void WaylandLayer::QtPainting() {
    const std::lock_guard lock(surfaceLock_);
    configured_ = true;
    wholeCommits_ = kWholeCommitsAfterQt;
}

void WaylandLayer::Paint(QPainter& painter, const Frame& frame, const QRegion& region, Compositor&) {
    qtPaint_.Paint(painter, frame, region, false);
}

std::unique_ptr<WaylandLayer::Buffer> WaylandLayer::MakeBuffer(QSize size, std::string* why) {
    auto made = std::make_unique<Buffer>();
    made->size = size;
    made->bytes = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()) * 4u;
    const auto fail = [why](const char* call) {
        *why = std::string(call) + ": " + std::strerror(errno);
        return nullptr;
    };
    const int fd = memfd_create("deskhunt-layer", MFD_CLOEXEC);
    if (fd < 0) return fail("memfd_create");
    if (ftruncate(fd, static_cast<off_t>(made->bytes)) != 0) {
        const auto failed = fail("ftruncate");
        close(fd);
        return failed;
    }
    void* pixels = mmap(nullptr, made->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        const auto failed = fail("mmap");
        close(fd);
        return failed;
    }
    made->pixels = static_cast<std::uint32_t*>(pixels);
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(made->bytes));
    close(fd);
    // The composed pixels are xRGB32 with every alpha byte full, which is
    // premultiplied ARGB as well: Wayland's ARGB8888, the format Qt's own
    // buffers have. GNOME Shell on software rendering composed XRGB8888
    // buffers of the same pixels at many times the cost.
    made->buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), size.width() * 4,
                                             WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    if (!made->buffer) {
        *why = "the compositor made no wl_buffer";
        return nullptr;
    }
    wl_buffer_add_listener(made->buffer, &kBufferListener, &made->busy);
    return made;
}

void WaylandLayer::DropBuffers() {
    // A buffer still on the compositor's side may go: it keeps what it
    // needs of a destroyed one.
    ages_.Forget();
    for (std::unique_ptr<Buffer>& b : buffers_) b.reset();
    size_ = QSize();
}

bool WaylandLayer::Resize(QSize size) {
    if (size == size_) return true;
    DropBuffers();
    for (std::unique_ptr<Buffer>& b : buffers_) {
        std::string why;
        b = MakeBuffer(size, &why);
        if (!b) {
            // Qt's paints still show; the next frame tries again.
            SayFallback("no Wayland buffer of " + std::to_string(size.width()) + " x " +
                        std::to_string(size.height()) + " pixels, only Qt's paints show: " + why);
            DropBuffers();
            return false;
        }
    }
    size_ = size;
    const std::lock_guard lock(surfaceLock_);
    wholeCommits_ = std::max(wholeCommits_, 1);
    return true;
}

void WaylandLayer::Pump() {
    // Whatever has come for this queue, without waiting: Qt's own thread
    // may have read it already, or it is read here if it is there.
    while (wl_display_prepare_read_queue(display_, queue_) != 0)
        wl_display_dispatch_queue_pending(display_, queue_);
    pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0)
        wl_display_read_events(display_);
    else
        wl_display_cancel_read(display_);
    wl_display_dispatch_queue_pending(display_, queue_);
}

void WaylandLayer::Show(const Frame& frame, Compositor& compositor) {
    const WindowLook& window = frame.window;
    if (!window.visible || window.area.isEmpty()) return;
    // Everything of the buffers is in device pixels: the logical ones that
    // changed, whole device pixels outwards.
    const qreal ratio = window.ratio;
    const QRect device = DeviceRect(QRect(QPoint(0, 0), window.area.size()), ratio);
    if (ratio == 1.0) {
        unsent_.insert(unsent_.end(), frame.dirty.begin(), frame.dirty.end());
    } else {
        for (const PixelRect& r : frame.dirty) {
            const QRect d = DeviceRect(ToQRect(r), ratio).intersected(device);
            if (!d.isEmpty()) unsent_.push_back({d.left(), d.top(), d.right() + 1, d.bottom() + 1});
        }
    }
    for (const QRect& r : frame.exposed) unsent_.push_back({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    bool whole = false;
    bool newBuffers = false;
    qreal surfaceFactor = 1.0;
    {
        const std::lock_guard lock(surfaceLock_);
        if (!surface_ || !configured_) return;
        surfaceFactor = surfaceFactor_;
        whole = wholeCommits_ > 0;
        newBuffers = std::exchange(newBuffers_, false);
    }
    if (unsent_.empty() && !whole) return;
    if (newBuffers) DropBuffers();
    if (!Resize(device.size())) return;
    Pump();
    std::array<bool, std::tuple_size_v<decltype(buffers_)>> busy{};
    for (std::size_t k = 0; k < buffers_.size(); ++k) busy[k] = buffers_[k]->busy;
    const int pick = ages_.Pick(busy);
    if (pick < 0) return;
    Buffer* free = buffers_[static_cast<std::size_t>(pick)].get();

    // What changed since the last frame sent, composed over a copy of that
    // frame's buffer where this one lacks it: each pixel once (the changes'
    // union), and nothing copied that is composed anyway.
    const PixelRect all{0, 0, size_.width(), size_.height()};
    composed_.controls = frame.controls;
    composed_.window = frame.window;
    composed_.label = frame.label;
    composed_.surface = frame.surface;
    composed_.dirty.clear();
    const bool wholeBuffer = ages_.Whole(pick);
    if (wholeBuffer) {
        composed_.exposed = QRect(QPoint(0, 0), size_);
    } else {
        composed_.exposed = Union(unsent_, all);
        const Buffer& newest = *buffers_[static_cast<std::size_t>(ages_.Newest())];
        for (const QRect& r : Union(ages_.Lacks(pick), all).subtracted(composed_.exposed))
            CopyRect(newest, *free, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    }
    target_ = free;
    compositor.Send(composed_, *this);
    target_ = nullptr;
    composed_.surface = QImage();
    ages_.Composed(pick, unsent_);

    // The surface may have gone, or been made anew and not yet painted by
    // Qt, while this frame was composed: then it waits for the next.
    const std::lock_guard lock(surfaceLock_);
    if (!surface_ || !configured_) return;
    // The buffer covers the surface (the window's logical size at Qt's own
    // factor): through the viewport at any ratio, else at the whole scale
    // Qt's own buffers have.
    if (viewport_) {
        wl_surface_set_buffer_scale(surface_, 1);
        wp_viewport_set_destination(viewport_, static_cast<int>(std::lround(window.area.width() * surfaceFactor)),
                                    static_cast<int>(std::lround(window.area.height() * surfaceFactor)));
    } else {
        wl_surface_set_buffer_scale(surface_, std::max(1, static_cast<int>(std::lround(ratio / surfaceFactor))));
    }
    wl_surface_attach(surface_, free->buffer, 0, 0);
    if (wholeCommits_ > 0 || unsent_.size() > kMaxDamageRects) {
        wl_surface_damage_buffer(surface_, 0, 0, all.right, all.bottom);
    } else {
        for (const PixelRect& r : unsent_) wl_surface_damage_buffer(surface_, r.left, r.top, r.Width(), r.Height());
    }
    wl_surface_commit(surface_);
    wl_display_flush(display_);
    free->busy = true;
    unsent_.clear();
    wholeCommits_ = std::max(wholeCommits_ - 1, 0);
}

void WaylandLayer::CopyRect(const Buffer& from, Buffer& to, const PixelRect& r) {
    if (r.Empty()) return;
    const int stride = to.size.width();
    for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(to.pixels + std::size_t(y) * stride + r.left, from.pixels + std::size_t(y) * stride + r.left,
                    std::size_t(r.Width()) * 4u);
}

int WaylandLayer::MaxPixels() const { return kMaxPixelsPerStrip; }

std::uint32_t* WaylandLayer::Into(const QRect& device, int* stride) {
    // Only what lies within the buffer, which is the window's size.
    if (!QRect(QPoint(0, 0), target_->size).contains(device)) return nullptr;
    *stride = target_->size.width();
    return target_->pixels + std::size_t(device.top()) * target_->size.width() + device.left();
}

std::uint32_t* WaylandLayer::Begin(QSize size) {
    stripSize_ = size;
    const auto n = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
    if (strip_.size() < n) strip_.resize(n);
    return strip_.data();
}

void WaylandLayer::Put(QPoint at) {
    // Composed within the window, which the buffer is the size of.
    const QRect into = QRect(at, stripSize_).intersected(QRect(QPoint(0, 0), target_->size));
    const int stride = target_->size.width();
    for (int y = into.top(); y <= into.bottom(); ++y)
        std::memcpy(target_->pixels + std::size_t(y) * stride + into.left(),
                    strip_.data() + std::size_t(y - at.y()) * stripSize_.width() + (into.left() - at.x()),
                    std::size_t(into.width()) * 4u);
}

}  // namespace deskhunt::qt

#include "wayland_layer.moc"
