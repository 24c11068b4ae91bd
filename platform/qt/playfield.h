// Form1, the playfield: one frameless top-level window over the whole
// primary screen. It keeps the desktop copy in a persistent surface at the
// screen's device resolution, draws the labels and sprites over it by hand in
// the design's stacking order, and repaints only what changed, once per
// event. The exit button is the one real child widget.
//
// On X11 the sprite layer does not go through Qt's backing store: what
// changed is composed in small buffers and sent straight to a child window
// (X11Layer) that covers the whole window. The button stays a real widget
// that takes the pointer and the keys beneath it; its face, as the style
// draws it, is composed there as the front-most control, again whenever its
// look changes. Elsewhere (Wayland, offscreen) the window paints itself
// through Qt.
//
// With the layer, once the playfield shows, Timer1's ticks and what they
// change are composed and sent on a thread of their own, which sleeps until
// each tick is due: the event loop then wakes only for input. A tick and an
// event never run at once: both hold the playfield's lock, and the events
// go to the game only under it.
#ifndef DESKHUNT_PLATFORM_QT_PLAYFIELD_H
#define DESKHUNT_PLATFORM_QT_PLAYFIELD_H

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "forms/form1.h"
#include "forms/form1_events.h"
#include "platform/qt/picture_store.h"
#include "platform/qt/scene.h"
#include "platform/qt/tick_clock.h"
#include "platform/qt/x11_layer.h"

namespace deskhunt::qt {

// The label font: "MS Sans Serif" bold where it is installed, else a bold
// sans-serif with Cyrillic letters at the same pixel size.
QFont LabelFont();

// Command1: a standard push button that Space and also Enter press while it
// has the focus. It keeps its face, as the style draws it over nothing, and
// draws it again only when its look (state, size, caption) changes.
class CommandButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // The face at the window's pixel ratio, premultiplied ARGB; null before
    // the first paint.
    const QImage& Face() const { return face_; }
    // Called after each paint that changed the face.
    void SetFaceChanged(std::function<void()> changed) { faceChanged_ = std::move(changed); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage face_{};
    QString faceKey_{};
    std::function<void()> faceChanged_{};
};

class PlayfieldWindow : public QWidget {
public:
    // Loads the window hidden; Timer1 runs from now on, but its ticks come
    // only through the event loop, until they move to their own thread.
    explicit PlayfieldWindow(const PictureStore& store);
    ~PlayfieldWindow() override;
    PlayfieldWindow(const PlayfieldWindow&) = delete;
    PlayfieldWindow& operator=(const PlayfieldWindow&) = delete;

    // The handlers the window's events go to; nullptr detaches them, and
    // when it returns no tick runs them any more.
    void SetEvents(Form1Events* events);

    Scene& Controls() { return scene_; }
    CommandButton& Command1() { return *command1_; }

    void SetFormSize(double widthTwips, double heightTwips);
    // Copies the screen into the persistent surface, pixel for pixel at the
    // device resolution. A failed grab leaves the surface as it was.
    void CopyDesktop();
    // Centred on the primary screen at its size now, which after start-up
    // is the screen's: so it covers the screen exactly.
    void ShowPlayfield();
    // Timer1 stops, no event reaches the game any more, the window goes.
    void Unload();

    // Repaints what the controls' changes uncovered or covered, at once.
    void FlushChanges();

    const QImage& Surface() const { return surface_; }
    // Whether the sprite layer goes straight to the X server.
    bool DrawsDirectly() const { return layer_ != nullptr; }
    // Timer1 stops for good, and no tick is running when this returns: a
    // test then steps the game by hand.
    void StopTimer1();
    bool Timer1Running() const;
    // The playfield's lock: no tick runs while it is held, so that a test
    // may change the scene and the game between two ticks.
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(playLock_); }
    int TicksDelivered() const { return ticks_.load(); }
    // Called at the end of each tick, under the playfield's lock, on the
    // thread that ran it: for a probe that times the ticks.
    void SetTickObserver(std::function<void()> observer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Timer1Fired();
    void ArmTimer1();
    // One tick of Timer1, counted and run; under the lock. What it changed
    // is then shown by the thread that ran it.
    void RunTick();
    // Timer1 and the tick thread are told to stop; the thread is not waited for.
    void StopTicking();
    void StartTickThread();
    void TickThread();
    void Command1Clicked();
    void ShowPointerAt(QPoint point);
    void DrawLabel(QPainter& painter, const Element& label) const;
    // The surface and the windowless controls within `region` (logical).
    // `ratio` is the window's device pixel ratio.
    void PaintScene(QPainter& painter, const QRegion& region, qreal ratio);
    // Command1's face, composed as the front-most control on the layer.
    void ShowCommand1Face();
    // Composes `device` (device pixels) and what changed, on the layer; on
    // the GUI thread, which first takes note of the window as it is now.
    void RepaintLayer(const QRegion& device);
    // The same from what was last noted, on whichever thread holds the lock.
    void ComposeOnLayer(const QRegion& device);
    // Composes one device rectangle and sends it to the layer, in strips.
    // `ratio` is the window's device pixel ratio, looked up once per flush.
    void SendToLayer(const QRect& device, qreal ratio);
    void ComposeStrip(const QRect& device, qreal ratio, std::uint32_t* pixels);
    // A sprite's picture premultiplied, with the span of each row that is
    // not fully transparent. Where every pixel is either opaque or fully
    // transparent (as in every GIF) a row is drawn by a plain select, which
    // the compiler turns into vector code; otherwise it is blended.
    struct SpritePixels {
        struct Span {
            int left = 0;
            int right = 0;  // one past the last pixel that shows
        };
        QImage image{};
        std::vector<Span> rows{};
        bool partlyTransparent = false;
    };
    const SpritePixels& SpriteImage(const QPixmap& picture);
    // What the device-pixel path draws over the surface, back to front,
    // gathered once per flush: composing a strip then reads nothing but
    // this list and the pixels, not the controls and their pictures.
    struct LayerItem {
        enum class Kind { Copy, Select, Blend };
        QRect at{};  // device pixels
        Kind kind = Kind::Copy;
        const std::uint32_t* bits = nullptr;  // nullptr: nothing to draw
        int stride = 0;                       // pixels
        const SpritePixels::Span* rows = nullptr;  // sprites: the spans that show
    };
    void GatherLayerItems();
    const QImage& LabelImage(const Element& label);
    const QCursor& CursorFor(form1::Pointer pointer) const;

    // Held by a tick and by every event that may reach the game or the
    // scene. Recursive, as an event handler may end in a flush or an unload.
    mutable std::recursive_mutex playLock_;

    Scene scene_;
    QImage surface_{};  // device pixels; its ratio is the screen's
    QPointer<CommandButton> command1_{};
    QTimer timer1_{};
    TickClock clock_{TickClock::Clock::now()};
    std::atomic<int> ticks_{0};
    Form1Events* events_ = nullptr;
    std::function<void()> tickObserver_{};
    // The tick thread, and how it is told to stop.
    std::thread ticker_{};
    std::mutex tickerWait_;
    std::condition_variable tickerWake_;
    std::atomic<bool> tickerStop_{false};
    // The window as the GUI thread last saw it, for composing on the layer
    // from the tick thread, which must not ask the widget.
    struct Shown {
        bool visible = false;
        QRect area{};
        qreal ratio = 1.0;
        QImage face{};      // Command1's, as last painted
        QRect faceAt{};     // logical
    };
    Shown shown_{};
    QCursor largeSight_{};
    QCursor smallSight_{};
    QFont labelFont_{};
    std::optional<form1::Pointer> shownPointer_{};
    std::optional<QPoint> pointer_{};  // last known place of the pointer
    bool pointerAsked_ = false;  // the tick thread asked for the cursor to follow
    bool pressedOnSurface_ = false;

    std::unique_ptr<X11Layer> layer_{};
    std::vector<QRect> dirty_{};  // reused every event
    std::vector<LayerItem> layerItems_{};
    // Premultiplied copies of the pictures the sprites show, by cache key.
    std::map<qint64, SpritePixels> sprites_{};
    struct RenderedLabel {
        QString caption{};
        QImage image{};
    };
    std::map<const form1::Control*, RenderedLabel> labels_{};
};

}  // namespace deskhunt::qt

#endif
