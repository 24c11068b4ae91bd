// The playfield's fast drawing path on X11: a child window that covers the
// whole playfield, Command1 included (whose face the playfield composes like
// any other control). The playfield composes only what changed, in small
// buffers, and sends those straight to this window: no full-window backing
// store, no round trip per frame, one write to the X server per tick. With
// MIT-SHM the buffers are slices of one shared ring, and each put is a small
// request; now and then a request with a reply (a fence) tells which slices
// the server has read, so they may be used again. Without it the pixels
// travel in the requests themselves. The window takes no pointer input at
// all (its input shape is empty), so the pointer, its crossings and its
// cursor are the playfield's alone; it asks only for Expose, which comes
// back as a callback.
//
// Threads (frame_route.h): made, sized and told of exposures on the GUI
// thread; it shows frames on the thread that shows them.
#ifndef DESKHUNT_PLATFORM_QT_X11_X11_LAYER_H
#define DESKHUNT_PLATFORM_QT_X11_X11_LAYER_H

#include <QAbstractNativeEventFilter>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/compositor.h"
#include "platform/qt/drawing_layer.h"
#include "platform/shm_ring.h"

class QWidget;
struct xcb_connection_t;

namespace deskhunt::qt {

class X11Layer : public QAbstractNativeEventFilter, public PixelSink, public DrawingLayer {
public:
    using Exposed = std::function<void(const QRegion& device)>;

    // The layer over `window` (created, not yet mapped), `size` device
    // pixels; nullptr where the platform is not X11, the server has no
    // SHAPE 1.1, or the display's pixels are not 32-bit xRGB, the layout of
    // QImage::Format_RGB32. On X11 a null layer leaves its cause in `why`;
    // a layer without the shared ring says its cause in one line
    // (fallback.h).
    static std::unique_ptr<X11Layer> Create(QWidget& window, QSize size, Exposed exposed, std::string* why);
    ~X11Layer() override;
    X11Layer(const X11Layer&) = delete;
    X11Layer& operator=(const X11Layer&) = delete;

    void SetSize(QSize size) override;
    // The frame composed in strips, each sent as it is made.
    void Show(const Frame& frame, Compositor& compositor) override { compositor.Send(frame, *this); }
    // With the ring: when the pixels fit in what the server has given
    // back. Without: when they are few enough for the socket's buffer.
    bool TakesWithoutWaiting(std::size_t pixels) override;

    // The most pixels one Put may carry.
    int MaxPixels() const override { return maxPixels_; }
    std::uint32_t* Begin(QSize size) override;
    // Sends what Begin's buffer holds to the window at `at`.
    void Put(QPoint at) override;
    // Hands everything sent so far to the X server, without waiting.
    void Flush() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11Layer();
    bool AttachRing();
    void IssueFence();
    void ReapFences();
    void WaitOldestFence();

    struct Fence {
        unsigned int sequence = 0;
        std::uint64_t head = 0;  // ring bytes written before it
    };

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    std::uint32_t gc_ = 0;
    std::uint8_t depth_ = 0;
    int maxPixels_ = 0;
    QSize pending_{};
    std::vector<std::uint32_t> buffer_{};  // without MIT-SHM
    // The shared ring: its pixels, and where in them slices go.
    std::uint32_t segment_ = 0;
    std::uint8_t* ring_ = nullptr;
    ShmRing slices_;  // of the ring's size, in the constructor
    std::uint32_t pendingOffset_ = 0;
    std::deque<Fence> fences_{};
    QRegion exposedSoFar_{};
    Exposed exposed_{};
};

}  // namespace deskhunt::qt

#endif
