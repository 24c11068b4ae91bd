/*
 * Puts each scene element on a Wayland subsurface of its own and sends the compositor just what
 * differs between one call and the next. Create binds the globals on a private event queue and has
 * Build make the container surface. Show then takes in buffer releases, finds each element's
 * buffer through PictureBuffer or ImageBuffer, and hands it to Place, which compares it with the
 * slot's record. Follow has to run once the window has a new surface, since every slot hangs from
 * the old one; the buffers in pictures_ outlive that rebuild.
 */
#include "platform/qt/wayland_layer.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>

namespace deskhunt::qt {
namespace {

// damage_buffer came with version 4.
constexpr std::uint32_t kCompositorVersion = 4;

// Filled by AnnounceGlobal during Create's round trip; a member still null afterwards was not
// offered, or only in too old a version.
struct Globals {
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
};

void AnnounceGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    // Bound at exactly version 4 even where more is offered. Surfaces take their version from the
    // compositor object, so this is what permits wl_surface_damage_buffer later.
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= kCompositorVersion) {
        globals->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, kCompositorVersion));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
        globals->subcompositor =
            static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        globals->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
}

// Nothing to do, but the entry must be there: libwayland aborts on an event whose listener
// function is null.
void RemoveGlobal(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener{AnnounceGlobal, RemoveGlobal};

// `data` is the address of the buffer's own busy flag. The event is dispatched in Pump, so the
// flag changes on the thread that runs Show.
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

// Either half may be missing, as MakeBuffer drops half-made buffers through here too.
WaylandLayer::Buffer::~Buffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
}

std::unique_ptr<WaylandLayer> WaylandLayer::Create(QWidget& window, QString* why) {
    // The one failure that leaves `why` untouched; every later one writes through it, so it must
    // not be null.
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
    const auto fail = [why](const char* reason) {
        *why = QString::fromLatin1(reason);
        return nullptr;
    };
    // Subsurface positions are in the surface's own units: at any other
    // ratio they would not match the device pixels the scene is drawn in.
    if (window.devicePixelRatioF() != 1.0) return fail("the window's pixel ratio is not 1");
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display) return fail("Qt gives no Wayland display");

    // From here on an early return runs the destructor, which releases whatever has been made so
    // far.
    std::unique_ptr<WaylandLayer> layer(new WaylandLayer());
    layer->display_ = display;
    layer->queue_ = wl_display_create_queue(display);
    if (!layer->queue_) return fail("no Wayland event queue");
    // A registry on the layer's own queue: everything made from what it
    // binds stays there, apart from Qt's events.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!wrapper) return fail("no Wayland proxy wrapper");
    // The queue is set on the wrapper, as setting it on the display itself would move Qt's own
    // proxies made from it. It is set before the registry is asked for, so no announcement can
    // land on Qt's queue.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), layer->queue_);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    Globals globals;
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    const int answered = wl_display_roundtrip_queue(display, layer->queue_);
    // The listener points at the local `globals`, so the registry must go before this function
    // returns.
    wl_registry_destroy(registry);
    // Handed over before the checks below, so that on failure the destructor destroys those that
    // were bound.
    layer->compositor_ = globals.compositor;
    layer->subcompositor_ = globals.subcompositor;
    layer->shm_ = globals.shm;
    if (answered < 0) return fail("the Wayland compositor did not answer");
    if (!layer->compositor_) return fail("the compositor has no wl_compositor of version 4");
    if (!layer->subcompositor_) return fail("the compositor has no wl_subcompositor");
    if (!layer->shm_) return fail("the compositor has no wl_shm");
    if (!layer->Build(window)) return fail("the window has no Wayland surface, or no shared memory");
    return layer;
}

WaylandLayer::~WaylandLayer() {
    Teardown();
    // Cleared by hand: as a member it would be destroyed after this body, when the queue its
    // wl_buffers belong to is already gone.
    pictures_.clear();
    if (shm_) wl_shm_destroy(shm_);
    if (subcompositor_) wl_subcompositor_destroy(subcompositor_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (display_) wl_display_flush(display_);
    if (queue_) wl_event_queue_destroy(queue_);
}

bool WaylandLayer::Build(QWidget& window) {
    parent_ = SurfaceOf(window);
    if (!parent_) return false;
    // Subsurfaces show only while their parent has a buffer, so the container needs this pixel. It
    // has an alpha channel, and all zero bytes make it fully transparent.
    clear_ = MakeBuffer(1, 1, false);
    if (!clear_ || !MakeSlot(container_, parent_)) return false;
    std::memset(clear_->pixels, 0, clear_->bytes);
    // Its own commits apply at once; its children's wait for it.
    wl_subsurface_set_desync(container_.subsurface);
    wl_surface_attach(container_.surface, clear_->buffer, 0, 0);
    wl_surface_damage_buffer(container_.surface, 0, 0, 1, 1);
    wl_surface_commit(container_.surface);
    wl_display_flush(display_);
    // The subsurface shows from the window's next commit on.
    window.update();
    return true;
}

void WaylandLayer::Teardown() {
    const auto drop = [](Slot& slot) {
        if (slot.subsurface) wl_subsurface_destroy(slot.subsurface);
        if (slot.surface) wl_surface_destroy(slot.surface);
        slot = Slot();
    };
    // Children go before the container, and each surface before the buffers its slot owns. The
    // parent surface is Qt's and is merely forgotten.
    drop(face_);
    for (Slot& slot : controls_) drop(slot);
    controls_.clear();
    drop(container_);
    clear_.reset();
    parent_ = nullptr;
}

bool WaylandLayer::Follow(QWidget& window) {
    wl_surface* now = SurfaceOf(window);
    // With no surface at all this falls through: Build then fails, and Show returns at once for
    // want of a container.
    if (now && now == parent_) return true;
    Teardown();
    return Build(window);
}

// A new subsurface starts synchronised, so its commits are held until the parent's. It stays
// unmapped until Place attaches a buffer.
bool WaylandLayer::MakeSlot(Slot& slot, wl_surface* parent) {
    slot.surface = wl_compositor_create_surface(compositor_);
    if (!slot.surface) return false;
    slot.subsurface = wl_subcompositor_get_subsurface(subcompositor_, slot.surface, parent);
    if (!slot.subsurface) return false;
    // An empty input region: the pointer goes through to the window.
    if (wl_region* nothing = wl_compositor_create_region(compositor_)) {
        // The region is copied by this request, so it can be destroyed straight away. Without one,
        // a surface takes input over its whole area.
        wl_surface_set_input_region(slot.surface, nothing);
        wl_region_destroy(nothing);
    }
    return true;
}

// Four bytes a pixel, rows without padding: 48 x 32 takes 6144 bytes at 192 a row. A width or
// height of 0 ends in nullptr, because mmap refuses a length of 0.
std::unique_ptr<WaylandLayer::Buffer> WaylandLayer::MakeBuffer(int width, int height, bool opaque) {
    auto made = std::make_unique<Buffer>();
    made->width = width;
    made->height = height;
    made->bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    const int fd = memfd_create("deskhunt-layer", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    // A new memfd is empty, and touching mapped pages past its end would raise SIGBUS.
    if (ftruncate(fd, static_cast<off_t>(made->bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    void* pixels = mmap(nullptr, made->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    made->pixels = pixels;
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(made->bytes));
    // The mapping outlives the descriptor, and libwayland has duplicated it for the request.
    close(fd);
    // Premultiplied ARGB32 in native byte order is Wayland's ARGB8888.
    made->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4,
                                             opaque ? WL_SHM_FORMAT_XRGB8888 : WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory alive on the compositor's side.
    wl_shm_pool_destroy(pool);
    if (!made->buffer) return nullptr;
    // The listener keeps the address of `busy`, so a Buffer must not move while its wl_buffer
    // lives; hence the unique_ptrs.
    wl_buffer_add_listener(made->buffer, &kBufferListener, &made->busy);
    return made;
}

// Keyed by address and copied once, so a picture must keep its address and pixels while the layer
// lives. As the buffer is not written again, `busy` need not be asked, and several slots may show
// it together. A failed attempt leaves a null entry, which the next call tries again.
const WaylandLayer::Buffer* WaylandLayer::PictureBuffer(const PreparedPicture& picture) {
    std::unique_ptr<Buffer>& made = pictures_[&picture];
    if (!made) {
        made = MakeBuffer(picture.width, picture.height, false);
        if (!made) return nullptr;
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(static_cast<std::uint32_t*>(made->pixels) + std::size_t(y) * picture.width,
                        picture.bits + std::size_t(y) * picture.stride, std::size_t(picture.width) * 4u);
    }
    return made.get();
}

const WaylandLayer::Buffer* WaylandLayer::ImageBuffer(Slot& slot, const QImage& image) {
    if (slot.shown && slot.imageKey == image.cacheKey()) return slot.shown;
    // The compositor may still read the buffer shown last: the picture goes
    // into another, never waited for.
    Buffer* free = nullptr;
    // The shown buffer is passed over even when released: Place compares pointers, so new pixels
    // in the same buffer would send no damage.
    for (const std::unique_ptr<Buffer>& b : slot.own)
        if (!b->busy && b.get() != slot.shown && b->width == image.width() && b->height == image.height())
            free = b.get();
    constexpr std::size_t kMaxOwnBuffers = 4;
    if (!free) {
        // At the limit, idle buffers of other sizes make room. With one shown, two busy and one
        // idle, the idle one goes and the new one is again the fourth. If none is idle the old
        // picture stays, and since imageKey is unchanged the next Show tries again.
        if (slot.own.size() >= kMaxOwnBuffers) std::erase_if(slot.own, [&](const auto& b) {
                return !b->busy && b.get() != slot.shown;
            });
        if (slot.own.size() >= kMaxOwnBuffers) return slot.shown;
        std::unique_ptr<Buffer> made =
            MakeBuffer(image.width(), image.height(), !image.hasAlphaChannel());
        if (!made) return slot.shown;
        free = made.get();
        slot.own.push_back(std::move(made));
    }
    // The two formats let through already have the buffer's pixel layout, and this QImage merely
    // shares their data.
    const QImage pixels = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(static_cast<std::uint8_t*>(free->pixels) + std::size_t(y) * free->width * 4u,
                    pixels.constScanLine(y), std::size_t(free->width) * 4u);
    // The key of the image passed in, not of `pixels`: a converted copy gets a new key each time
    // and would never match.
    slot.imageKey = image.cacheKey();
    return free;
}

// Returns whether anything was sent, which tells Show if the container needs a commit. A fresh
// slot's `at` is (0, 0), as is a new subsurface's position, so a control there needs no move.
bool WaylandLayer::Place(Slot& slot, const Buffer* buffer, QPoint at) {
    const bool newBuffer = buffer != slot.shown;
    const bool moved = at != slot.at;
    if (!newBuffer && !moved) return false;
    if (moved) wl_subsurface_set_position(slot.subsurface, at.x(), at.y());
    if (newBuffer) {
        // Attaching null unmaps the surface at the commit.
        wl_surface_attach(slot.surface, buffer ? buffer->buffer : nullptr, 0, 0);
        if (buffer) {
            wl_surface_damage_buffer(slot.surface, 0, 0, buffer->width, buffer->height);
            // Set on attaching and cleared by Released; until then ImageBuffer will not write into
            // it.
            const_cast<Buffer*>(buffer)->busy = true;
        }
    }
    // Committed even when only moved, so that the compositor counts the
    // move as this surface's damage; it applies with the container's.
    wl_surface_commit(slot.surface);
    slot.shown = buffer;
    slot.at = at;
    return true;
}

void WaylandLayer::Pump() {
    // Whatever has come for this queue, without waiting: Qt's own thread
    // may have read it already, or it is read here if it is there.
    while (wl_display_prepare_read_queue(display_, queue_) != 0) wl_display_dispatch_queue_pending(display_, queue_);
    // A successful prepare must be followed by a read or a cancel, or other threads reading the
    // connection would be held up. The read sorts events into their queues, and only this layer's
    // are dispatched below.
    pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0)
        wl_display_read_events(display_);
    else
        wl_display_cancel_read(display_);
    wl_display_dispatch_queue_pending(display_, queue_);
}

void WaylandLayer::Show(const Scene& scene, Compositor& compositor) {
    if (!container_.surface) return;
    // Comes first, so that buffers released since the last call count as free in ImageBuffer.
    Pump();
    const std::vector<Element>& elements = scene.FrontToBack();
    if (controls_.size() != elements.size()) {
        // Made back to front: each new subsurface goes on top of those
        // before it, and the face on top of all.
        if (face_.surface) {
            wl_subsurface_destroy(face_.subsurface);
            wl_surface_destroy(face_.surface);
            face_ = Slot();
        }
        controls_.resize(elements.size());
        for (Slot& slot : controls_)
            if (!slot.surface && !MakeSlot(slot, container_.surface)) return;
        if (!MakeSlot(face_, container_.surface)) return;
    }
    bool changed = false;
    auto slot = controls_.begin();
    // Elements run front to back and slots back to front: with three elements, slots 0, 1 and 2
    // take elements 2, 1 and 0. A slot belongs to a depth, not to a control, so a change of order
    // swaps buffers and positions and needs no restacking.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it, ++slot) {
        const QPoint at(it->rect.left, it->rect.top);
        // Stays null where an image element has no pixels, and Place then hides the slot.
        const Buffer* buffer = nullptr;
        if (!it->IsImage()) {
            buffer = ImageBuffer(*slot, compositor.LabelImage(*it));
        } else if (const PreparedPicture* pixels = compositor.PixelsOf(*it)) {
            buffer = PictureBuffer(*pixels);
        }
        // Place must run for every slot, which `changed || Place(...)` would cut short after the
        // first change.
        changed |= Place(*slot, buffer, at);
    }
    const WindowLook& window = compositor.Window();
    const Buffer* face = window.face.isNull() ? nullptr : ImageBuffer(face_, window.face);
    changed |= Place(face_, face, window.faceAt.topLeft());
    if (!changed) return;
    // Applies all the children's held commits together. The flush sends them now, as the calling
    // thread may have no event loop to do it.
    wl_surface_commit(container_.surface);
    wl_display_flush(display_);
}

}  // namespace deskhunt::qt
