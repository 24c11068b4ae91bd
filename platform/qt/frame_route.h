// The one route of a frame, whoever asked for it (a tick on either thread,
// an event, an exposure of the layer, a paint): the hand-over under the
// playfield's lock into the pending frame, then the frame shown without the
// lock, by the thread that shows frames now, or by the one showing frames
// already. The route holds the lock and the frames; the window says what a
// hand-over takes and where a frame goes.
//
// The threading rules of the Qt front end, written here and only here:
// - The GUI thread owns everything of Qt: the widgets, the window, the
//   cursor, QScreen, QPixmap, QPalette. Other threads reach it only by a
//   queued call (the cursor that follows what the ticks move).
// - The playfield's lock guards the hand-over and nothing longer: the game
//   (Module1, its events and ticks), the scene, the window look the GUI
//   thread notes, and the pending frame. A tick holds it for the game's
//   Timer1_Timer and the hand-over; an event, for its handler.
// - A frame (compositor.h) is a snapshot taken at the hand-over: the
//   controls, the dirty rectangles, what was exposed, the looks and the
//   shared surface. It is composed and sent without the lock, any wait on
//   the X server included, by the one thread that shows frames: the GUI
//   thread until the ticks have their own thread (ticker.h), and that
//   thread from then on, which the GUI thread nudges instead of composing
//   itself. So no event ever waits for the X server. The compositor, the
//   drawing layer (its ring, its fences) and the frame being shown belong
//   to that thread.
// - The store pictures are prepared on the GUI thread before any frame and
//   never change; a frame reads only them and its own plain data.
// - Qt's xcb connection may be used from any thread; the layer's exposures
//   arrive on the GUI thread and are handed over like any change.
// - On Wayland the layer's requests go on Qt's display connection, which
//   any thread may send on; its events (buffer releases) come on a queue of
//   its own that only the frames' thread reads, without waiting. What the
//   GUI thread tells the layer (the window's surface, its loss before Qt
//   hides the window, Qt's paints) is under the layer's own lock, held for
//   that note and the few requests on the surface. Qt's paints, which still
//   show there, compose through a compositor of their own.
#ifndef DESKHUNT_PLATFORM_QT_FRAME_ROUTE_H
#define DESKHUNT_PLATFORM_QT_FRAME_ROUTE_H

#include <QImage>
#include <QRegion>

#include <cstddef>
#include <mutex>

#include "platform/qt/compositor.h"

namespace deskhunt::qt {

class FrameRoute {
public:
    // What the route asks of the window it shows frames of.
    class Window {
    public:
        virtual ~Window() = default;
        // Under the lock: the scene's changes and `exposed` (device pixels)
        // into `pending`, which takes the scene and the window as they are
        // now.
        virtual void HandOver(Frame& pending, const QRegion& exposed, bool onTickThread) = 0;
        // Under the lock: the surface a frame taken now shows.
        virtual const QImage& Surface() const = 0;
        // Under the lock, before each frame: whether this thread leaves the
        // frame of `pixels` to the tick thread, which it then has nudged.
        virtual bool LeavesToTickThread(std::size_t pixels, bool onTickThread) = 0;
        // Without the lock: the frame to the drawing layer.
        virtual void Present(const Frame& frame) = 0;
        // Under the lock, after the frames: what follows them (the cursor).
        virtual void Shown(bool onTickThread) = 0;
    };

    explicit FrameRoute(Window& window) : window_(window) {}
    FrameRoute(const FrameRoute&) = delete;
    FrameRoute& operator=(const FrameRoute&) = delete;

    // The playfield's lock. Recursive, as Qt may send an event (a leave, on
    // hiding) while a handler holds it.
    std::recursive_mutex& Lock() const { return lock_; }
    // The hand-over, then every pending frame shown, by this thread unless
    // another shows frames now (it shows this one next) or the tick thread
    // is left to. Never under the lock.
    void Show(const QRegion& exposed, bool onTickThread);
    // A hand-over, and the pending frame taken into `into`, for Qt's paint
    // that shows it itself; under the lock.
    void TakeNow(Frame& into);

private:
    void TakePending(Frame& into);

    Window& window_;
    mutable std::recursive_mutex lock_;
    // The pending frame gathers hand-overs; the one shown belongs to the
    // thread that set `composing_`, until it clears it.
    Frame pending_{};
    Frame shown_{};
    bool composing_ = false;
};

}  // namespace deskhunt::qt

#endif
