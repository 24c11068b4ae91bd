// The playfield's fast drawing path on Wayland: the window's own surface
// gets buffers of the layer's, in which only what changed is composed.
//
// Qt 6.4's Wayland backing store copies the whole window into a fresh
// buffer at every frame while the compositor still holds the last one.
// The layer keeps two buffers the size of the window in memory shared
// with the compositor instead. A tick takes a free one, copies into it from
// the buffer sent last what changed since it was itself sent, composes over
// that only what the tick changed (the compositor's own code, the same
// pixels as on X11), attaches it to the window's surface with only those
// changes as damage, and commits. One surface, whole
// buffers: a compositor may show them without composing at all (sway's
// direct scan-out of a full-screen window), and one that composes repaints
// only the damage. Measured under sway, a subsurface for each control or
// one over the whole window cost the compositor far more than this (any
// subsurface ends its scan-out).
//
// At an output scale the buffers are in the output's device pixels (the
// frame's ratio, wayland_output.h): over a viewport whose destination is
// the window's size, where the compositor offers wp_viewporter, so that
// fractional scales are shown 1:1 too; else at wl_surface's whole buffer
// scale.
//
// Qt still paints the window now and then (when it is exposed, when the
// exit button's look changes): its buffer then shows until the layer's
// next one, which is sent as changed all over. Until Qt has painted once,
// the surface is not configured, and the layer sends nothing.
//
// Qt destroys the window's surface whenever the window hides, and makes
// another as it shows again. Its Wayland window says so, before the one
// goes and after the other is made: the layer lets go of the old surface
// before it is destroyed, and draws on the new one, in buffers of its own
// made anew, once Qt has painted there. A Qt that does not say so gets no
// layer.
//
// Threads: frame_route.h. Made, and told of the surface, of its loss and of
// Qt's paints, on the GUI thread; Show on the thread that shows frames.
#ifndef DESKHUNT_PLATFORM_QT_WAYLAND_WAYLAND_LAYER_H
#define DESKHUNT_PLATFORM_QT_WAYLAND_WAYLAND_LAYER_H

#include <QSize>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/buffer_ages.h"
#include "platform/pixel_rect.h"
#include "platform/qt/compositor.h"
#include "platform/qt/drawing_layer.h"

class QWidget;
struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;
struct wp_viewport;
struct wp_viewporter;

namespace deskhunt::qt {

class WaylandSurfaceWatch;

class WaylandLayer : public DrawingLayer, private PixelSink {
public:
    // The layer for `window`, shown; nullptr where the platform is not Qt's
    // Wayland one. Where it is but something the layer needs is missing,
    // nullptr too, and `why` says what. Qt's paints are composed with the
    // pictures of `pictures`, shared.
    static std::unique_ptr<WaylandLayer> Create(QWidget& window, const Compositor& pictures, std::string* why);
    ~WaylandLayer() override;
    WaylandLayer(const WaylandLayer&) = delete;
    WaylandLayer& operator=(const WaylandLayer&) = delete;

    // Qt's buffer replaces the layer's whenever Qt paints.
    QtPaint ShownByQtPaint() const override { return QtPaint::SceneNow; }
    // GUI thread, as Qt paints the window: Qt's buffer will show until the
    // next Show, which sends everything as changed.
    void QtPainting() override;
    // Composed by a compositor of its own, as the layer's may be busy on
    // the tick thread.
    void Paint(QPainter& painter, const Frame& frame, const QRegion& region, Compositor&) override;

    // The buffers follow each frame's window size.
    void SetSize(QSize) override {}
    // What the frame changed and exposed, composed into a free buffer (of
    // the window's size at the frame's ratio) with whatever else that
    // buffer lacks, and shown. Where no buffer is free yet, the changes wait for a later
    // frame. Nothing while the window is hidden.
    void Show(const Frame& frame, Compositor& compositor) override;
    // Always: Show never waits for the compositor (a frame that finds no
    // free buffer leaves its changes for the next one).
    bool TakesWithoutWaiting(std::size_t) override { return true; }

private:
    // A buffer the size of the window in device pixels, shared with the
    // compositor.
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint32_t* pixels = nullptr;
        std::size_t bytes = 0;
        QSize size{};
        bool busy = false;  // the compositor may still read it
        ~Buffer();
    };

    friend class WaylandSurfaceWatch;

    WaylandLayer();
    // GUI thread, once Qt has made the window's surface (anew). False when
    // the window has none.
    bool Follow(QWidget& window);
    // GUI thread, before Qt destroys the window's surface.
    void Lose();
    void DropBuffers();
    void Pump();
    // A buffer of `size` device pixels, or nullptr, and `why` says what
    // failed.
    std::unique_ptr<Buffer> MakeBuffer(QSize size, std::string* why);
    bool Resize(QSize size);
    static void CopyRect(const Buffer& from, Buffer& to, const PixelRect& r);
    int MaxPixels() const override;
    std::uint32_t* Begin(QSize size) override;
    void Put(QPoint at) override;
    void Flush() override {}
    std::uint32_t* Into(const QRect& device, int* stride) override;

    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_shm* shm_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;  // nullptr: the compositor has none
    // Under surfaceLock_: Qt's surface (not ours), whether Qt has painted
    // on it yet, the commits to come that damage the whole window (Qt's
    // buffer may have shown since the last one: Qt sends it after its
    // paint, which may come before or after a frame's commit), and whether
    // the buffers are to be made anew (the surface they went to is gone,
    // and a compositor need not release them).
    std::mutex surfaceLock_;
    wl_surface* surface_ = nullptr;
    wp_viewport* viewport_ = nullptr;  // the surface's, where there is a viewporter
    // Surface coordinates per logical pixel of Qt's: its own scale factor
    // (QT_SCALE_FACTOR and the like), 1 as a rule.
    qreal surfaceFactor_ = 1.0;
    bool configured_ = false;
    int wholeCommits_ = 1;
    bool newBuffers_ = false;
    std::unique_ptr<WaylandSurfaceWatch> watch_{};
    // Two: a compositor that shows one releases the other once it shows
    // the next, so where none is free, the frame before would not have
    // shown anyway; and each more is the window's size in memory.
    std::array<std::unique_ptr<Buffer>, 2> buffers_{};
    QSize size_{};
    // What each buffer lacks of the one sent last.
    BufferAges ages_;
    // What changed since the last commit: its damage.
    std::vector<PixelRect> unsent_{};
    Frame composed_{};  // what is composed into a buffer
    // Composing: the buffer being brought up to date, and the strip.
    Buffer* target_ = nullptr;
    std::vector<std::uint32_t> strip_{};
    QSize stripSize_{};
    Compositor qtPaint_{};
};

}  // namespace deskhunt::qt

#endif
