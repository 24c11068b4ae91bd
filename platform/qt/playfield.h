// Form1, the playfield: one frameless top-level window over the whole
// primary screen, and its events. It holds the desktop copy in a persistent
// surface at the screen's device resolution, the scene of windowless
// controls, and the exit button, the one real child widget; what the window
// shows is composed from them by the compositor, and Timer1's ticks come
// from the ticker.
//
// A tick, from the clock to the pixels: Ticker (when a tick is due, on
// which thread) -> RunTicks here (the game's Timer1_Timer under the lock)
// -> FrameRoute (the hand-over into a Frame, then Present) -> the drawing
// layer (drawing_layer.h), which has the Compositor compose the pixels of
// what changed and shows them. Every other request for a frame (an event,
// an exposure, a paint) takes the same route.
//
// Which layer the window draws through is chosen in one place
// (layer_choice.h); the window sees the interface alone.
//
// Threads: the rules are in frame_route.h.
#ifndef DESKHUNT_PLATFORM_QT_PLAYFIELD_H
#define DESKHUNT_PLATFORM_QT_PLAYFIELD_H

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "forms/form1.h"
#include "forms/form1_events.h"
#include "platform/qt/command_button.h"
#include "platform/qt/compositor.h"
#include "platform/qt/drawing_layer.h"
#include "platform/qt/frame_route.h"
#include "platform/qt/layer_choice.h"
#include "platform/qt/picture_store.h"
#include "platform/qt/screen_follow.h"
#include "platform/qt/ticker.h"
#include "platform/playfield_rules.h"
#include "platform/scene.h"

namespace deskhunt::testing {
class PlayfieldHooks;
}

namespace deskhunt::qt {

// The label font: "MS Sans Serif" bold where it is installed, else a bold
// sans-serif with Cyrillic letters at the same pixel size.
QFont LabelFont();

// A control's design rectangle in logical pixels.
QRect DesignQRect(const form1::Control& control);

// Every picture a sprite can show, made ready once, on the GUI thread: the
// scene learns each store picture's opaque box, and the compositor gets its
// pixels and the form's own copies of the design pictures. Composing then
// reads only these pixels, on whichever thread.
void LoadPictures(const PictureStore& store, Scene& scene, Compositor& compositor);

class Form1 : public QWidget, private FrameRoute::Window {
public:
    // Loads the window hidden, with every picture of `store` made ready for
    // composing; Timer1 runs from now on, but its ticks come only through
    // the event loop, so not before Main has returned.
    explicit Form1(const PictureStore& store);
    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // The handlers the window's events go to; nullptr detaches them, and
    // when it returns no tick runs them any more.
    void SetEvents(Form1Events* events);

    // The windowless controls, which the game's operations change; only
    // within an event or a tick, which hold the playfield's lock.
    Scene& Controls() { return scene_; }

    void SetFormSize(double widthTwips, double heightTwips);
    // Copies the screen into the persistent surface, pixel for pixel at the
    // device resolution. A failed copy says why on stderr and leaves the
    // surface its background colour.
    void CopyDesktop();
    // Centred on the primary screen at its size now, which after start-up
    // is the screen's: so it covers the screen exactly.
    void ShowPlayfield();
    // Once shown, the playfield follows the primary screen: when that has
    // changed (ScreenWatch), the window covers it anew, with a desktop copy
    // of it, and the game learns its size. On X11 the window leaves the
    // screen for the moment of a new copy, as at start-up; elsewhere, or
    // where that fails, what the old copy knew of the new area stays and
    // the rest is the button face.
    void FollowPrimaryScreen();
    // Timer1 stops, no event reaches the game any more, the window goes.
    void Unload();

    // Shows what the controls' changes uncovered or covered: at once, or,
    // while the ticks run on their own thread, by that thread right away.
    // Not under the playfield's lock.
    void FlushChanges() { ShowChanges(QRegion(), false); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class deskhunt::testing::PlayfieldHooks;

    // `due` ticks of Timer1 (none: only what is waiting to be shown), run
    // under the lock, then shown. Nothing of the game while no handlers
    // are attached.
    void RunTicks(int due, bool onTickThread);
    void Command1Clicked();

    // A frame through the route (frame_route.h); `exposed` is in device
    // pixels. Never called under the lock.
    void ShowChanges(const QRegion& exposed, bool onTickThread) { route_.Show(exposed, onTickThread); }
    // What the route asks of the window.
    void HandOver(Frame& pending, const QRegion& exposed, bool onTickThread) override;
    const QImage& Surface() const override { return surface_; }
    bool LeavesToTickThread(std::size_t pixels, bool onTickThread) override;
    // The one place a frame goes: to the drawing layer.
    void Present(const Frame& frame) override { layer_->Show(frame, compositor_); }
    void Shown(bool onTickThread) override { FollowPointer(onTickThread); }

    void ShowPointerAt(QPoint point);
    // After a hand-over: sprites may have moved under a still pointer.
    void FollowPointer(bool onTickThread);
    // The window as it is now, noted for the frames; under the lock.
    void NoteWindow();
    void NoteLabelLook();
    // Command1's face, composed as the front-most control on the layer.
    void ShowCommand1Face();
    // The layer chosen for the step, if that step has one; under the lock.
    void ChooseLayer(LayerStep step);
    // Device pixels per logical one for the surface and the frames: the
    // window's, or on Wayland the output's true one (wayland_output.h).
    qreal SurfaceRatio() const;
    // The primary screen's area as the surface shows it.
    CopiedArea PlayfieldArea() const;
    const QCursor& CursorFor(form1::Pointer pointer) const;

    // The frames and the hand-over's lock, held by a tick for the game and
    // the scene, and by every event that may reach them, never while a
    // frame is composed or sent.
    FrameRoute route_{*this};

    Scene scene_{};
    QImage surface_{};  // device pixels, at SurfaceRatio()
    CopiedArea copied_{};  // what of the screen the surface shows
    std::unique_ptr<ScreenWatch> screenWatch_{};
    Compositor compositor_{};
    QPointer<CommandButton> command1_{};
    std::atomic<int> ticks_{0};
    Form1Events* events_ = nullptr;
    std::function<void()> tickObserver_{};  // for a probe that times the ticks
    QCursor largeSight_{};
    QCursor smallSight_{};
    std::optional<form1::Pointer> shownPointer_{};
    std::optional<QPoint> pointer_{};  // last known place of the pointer
    bool pointerAsked_ = false;  // the tick thread asked for the cursor to follow
    SurfaceClick click_{};
    // What the frames show of the window, as the GUI thread last noted it.
    WindowLook look_{};
    LabelLook labelLook_{};
    Frame painted_{};  // Qt's paint: what a paint event shows
    // Never null: Qt's paint until a layer of the window system's own.
    std::unique_ptr<DrawingLayer> layer_{};
    bool layerChosen_ = false;  // the choice made for good, at the first show
    // Last, so that it goes first: no tick runs while the rest goes.
    std::unique_ptr<Ticker> timer1_{};
};

}  // namespace deskhunt::qt

#endif
