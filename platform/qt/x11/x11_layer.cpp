#include "platform/qt/x11/x11_layer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/qt/fallback.h"
#include "platform/qt/x11/x11_connection.h"

namespace deskhunt::qt {
namespace {

// A put is split so that no request comes near the server's limit; small
// requests also keep the buffer that Begin hands out small.
constexpr int kMaxPixelsPerPut = 64 * 1024;
// The shared ring: a tick's changes are some 100 KB, so it holds many ticks
// and a fence is needed only every few of them.
constexpr std::uint64_t kRingBytes = 4u << 20;
constexpr int kMaxPixelsPerShmPut = static_cast<int>(kRingBytes / 4 / 4);
// Without the ring, what a socket's buffer takes at once, so that a write
// of it does not wait for the server to read: a kill's frame is a tenth.
constexpr std::size_t kMaxPixelsWithoutWaiting = 16 * 1024;

const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id, std::uint8_t* depth) {
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == id) {
                    *depth = depths.data->depth;
                    return visuals.data;
                }
            }
        }
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<X11Layer> X11Layer::Create(QWidget& window, QSize size, Exposed exposed, std::string* why) {
    const auto NoLayer = [why](const std::string& cause) {
        *why = cause;
        return nullptr;
    };
    // Not X11 at all: Qt's paint is this platform's own way, no fallback.
    xcb_connection_t* c = X11Connection();
    if (!c) return nullptr;
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return NoLayer("the X server's images are most significant byte first");
    // The layer must take no pointer input at all (an empty input shape,
    // SHAPE 1.1), or the playfield would never see the pointer enter it.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present) return NoLayer("the X server has no SHAPE extension");
    const Freed<xcb_shape_query_version_reply_t> shapeVersion{
        xcb_shape_query_version_reply(c, xcb_shape_query_version(c), nullptr)};
    if (!shapeVersion || (shapeVersion->major_version == 1 && shapeVersion->minor_version < 1))
        return NoLayer("the X server's SHAPE extension is older than 1.1");

    const auto parent = static_cast<xcb_window_t>(window.winId());
    const Freed<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, parent), nullptr)};
    if (!attributes) return NoLayer("the X server did not tell the window's visual");
    std::uint8_t depth = 0;
    const xcb_visualtype_t* visual = FindVisual(setup, attributes->visual, &depth);
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xff0000u ||
        visual->green_mask != 0xff00u || visual->blue_mask != 0xffu || !Has32BitPixels(setup, depth))
        return NoLayer("the window's visual has no 32-bit xRGB pixels (depth " + std::to_string(depth) + ")");

    std::unique_ptr<X11Layer> layer(new X11Layer());
    layer->connection_ = c;
    layer->depth_ = depth;
    layer->exposed_ = std::move(exposed);
    layer->maxPixels_ = std::min(kMaxPixelsPerPut, MaxPixelsPerRequest(c));

    if (layer->AttachRing()) layer->maxPixels_ = kMaxPixelsPerShmPut;

    layer->window_ = xcb_generate_id(c);
    // No background: the server never clears it, so nothing flashes before
    // the first picture; only exposures are asked for.
    const std::array<std::uint32_t, 3> values{XCB_BACK_PIXMAP_NONE, XCB_GRAVITY_NORTH_WEST,
                                              XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, layer->window_, parent, 0, 0,
                      static_cast<std::uint16_t>(std::max(1, size.width())),
                      static_cast<std::uint16_t>(std::max(1, size.height())), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK, values.data());
    layer->gc_ = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, layer->gc_, layer->window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    layer->SetSize(size);
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         layer->window_, 0, 0, 0, nullptr);
    // Below every other child, so Qt's native children stay in front.
    const std::uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(c, layer->window_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_map_window(c, layer->window_);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(layer.get());
    return layer;
}

X11Layer::X11Layer() : slices_(kRingBytes) {}

X11Layer::~X11Layer() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    if (connection_ && !xcb_connection_has_error(connection_)) {
        for (const Fence& f : fences_) xcb_discard_reply(connection_, f.sequence);
        xcb_free_gc(connection_, gc_);
        xcb_destroy_window(connection_, window_);
        // The server detaches after the puts before it; the segment, marked
        // for removal, goes when both sides have let go.
        if (ring_) xcb_shm_detach(connection_, segment_);
        xcb_flush(connection_);
    }
    if (ring_) shmdt(ring_);
}

bool X11Layer::AttachRing() {
    // Without the shared ring every put carries its pixels in the request:
    // the same picture, at some more cost to both sides.
    const auto noRing = [](const std::string& cause) {
        SayFallback("MIT-SHM not used, the pixels go in the requests: " + cause);
        return false;
    };
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (!shm || !shm->present) return noRing("the X server has no MIT-SHM extension");
    const int id = shmget(IPC_PRIVATE, kRingBytes, IPC_CREAT | 0600);
    if (id < 0) return noRing(std::string("shmget: ") + std::strerror(errno));
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        const int error = errno;
        shmctl(id, IPC_RMID, nullptr);
        return noRing(std::string("shmat: ") + std::strerror(error));
    }
    segment_ = xcb_generate_id(connection_);
    xcb_generic_error_t* error =
        xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment_, id, 1));
    // Attached or not, nothing else may ever attach it.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        const int code = error->error_code;
        std::free(error);
        shmdt(address);
        // A server on another machine, or in another IPC namespace, cannot
        // see the segment.
        return noRing("the X server could not attach the shared segment (X error " + std::to_string(code) + ")");
    }
    ring_ = static_cast<std::uint8_t*>(address);
    return true;
}

void X11Layer::IssueFence() { fences_.push_back({xcb_get_input_focus(connection_).sequence, slices_.Fence()}); }

void X11Layer::ReapFences() {
    while (!fences_.empty()) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!xcb_poll_for_reply(connection_, fences_.front().sequence, &reply, &error)) return;
        std::free(reply);
        std::free(error);
        slices_.Released(fences_.front().head);
        fences_.pop_front();
    }
}

void X11Layer::WaitOldestFence() {
    if (fences_.empty()) IssueFence();
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_wait_for_reply(connection_, fences_.front().sequence, &error));
    std::free(error);
    slices_.Released(fences_.front().head);
    fences_.pop_front();
}

bool X11Layer::TakesWithoutWaiting(std::size_t pixels) {
    const std::uint64_t bytes = std::uint64_t(pixels) * 4u;
    if (!ring_) return pixels <= kMaxPixelsWithoutWaiting;
    ReapFences();
    return slices_.TakesWithoutWaiting(bytes);
}

void X11Layer::SetSize(QSize size) {
    const std::array<std::uint32_t, 2> wh{static_cast<std::uint32_t>(std::max(1, size.width())),
                                          static_cast<std::uint32_t>(std::max(1, size.height()))};
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         wh.data());
}

std::uint32_t* X11Layer::Begin(QSize size) {
    pending_ = size;
    if (ring_) {
        const std::uint64_t n = std::uint64_t(size.width()) * std::uint64_t(size.height()) * 4u;
        while (!slices_.Fits(n)) {
            ReapFences();
            if (!slices_.Fits(n)) WaitOldestFence();
        }
        pendingOffset_ = static_cast<std::uint32_t>(slices_.Take(n));
        return reinterpret_cast<std::uint32_t*>(ring_ + pendingOffset_);
    }
    const auto n = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
    if (buffer_.size() < n) buffer_.resize(n);
    return buffer_.data();
}

void X11Layer::Put(QPoint at) {
    if (pending_.isEmpty()) return;
    if (ring_) {
        const auto w = static_cast<std::uint16_t>(pending_.width());
        const auto h = static_cast<std::uint16_t>(pending_.height());
        xcb_shm_put_image(connection_, window_, gc_, w, h, 0, 0, w, h,
                          static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()), depth_,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, pendingOffset_);
        pending_ = QSize();
        if (slices_.WantsFence()) IssueFence();
        return;
    }
    PutPixelsInBands(connection_, window_, gc_, depth_, buffer_.data(), pending_.width(), pending_.height(), at.x(),
                     at.y(), maxPixels_);
    pending_ = QSize();
}

void X11Layer::Flush() {
    if (ring_) ReapFences();
    xcb_flush(connection_);
}

bool X11Layer::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_EXPOSE) return false;
    const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
    if (expose->window != window_) return false;
    exposedSoFar_ += QRect(expose->x, expose->y, expose->width, expose->height);
    if (expose->count == 0) {
        const QRegion region = exposedSoFar_;
        exposedSoFar_ = QRegion();
        if (exposed_) exposed_(region);
    }
    return true;
}

}  // namespace deskhunt::qt
