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
#ifndef DESKHUNT_PLATFORM_QT_PLAYFIELD_H
#define DESKHUNT_PLATFORM_QT_PLAYFIELD_H

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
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
    // only through the event loop.
    explicit PlayfieldWindow(const PictureStore& store);

    // The handlers the window's events go to; nullptr detaches them.
    void SetEvents(Form1Events* events) { events_ = events; }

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
    // Timer1 itself, so that a test can stop it and step the game by hand.
    QTimer& Timer1() { return timer1_; }
    int TicksDelivered() const { return ticks_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Timer1Fired();
    void ArmTimer1();
    void Command1Clicked();
    void ShowPointerAt(QPoint point);
    void DrawLabel(QPainter& painter, const Element& label) const;
    // The surface and the windowless controls within `region` (logical).
    void PaintScene(QPainter& painter, const QRegion& region) const;
    // Command1's face, composed as the front-most control on the layer.
    void ShowCommand1Face();
    // Composes `device` (device pixels) and what changed, on the layer.
    void RepaintLayer(const QRegion& device);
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

    Scene scene_;
    QImage surface_{};  // device pixels; its ratio is the screen's
    QPointer<CommandButton> command1_{};
    QTimer timer1_{};
    TickClock clock_{TickClock::Clock::now()};
    int ticks_ = 0;
    Form1Events* events_ = nullptr;
    QCursor largeSight_{};
    QCursor smallSight_{};
    QFont labelFont_{};
    std::optional<form1::Pointer> shownPointer_{};
    std::optional<QPoint> pointer_{};  // last known place of the pointer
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
