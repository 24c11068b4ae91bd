// The playfield's pixels: the desktop surface, then the windowless controls
// back to front, then Command1's face in front of everything, composed for
// any rectangle of device pixels, by plain copies, selects and blends over
// the pixels themselves. At a pixel ratio of 1 a paint event may use
// QPainter instead, which gives the very same pixels; at any other ratio the
// compositor scales the pictures itself (SnappedDeviceRect), the same on
// every Qt version, and a paint event copies what it composed. Either way
// the result goes to a PixelSink (a drawing layer of the program's own) or
// to a QPainter (a paint event).
//
// It composes a Frame: plain data taken from the playfield at the hand-over
// and read afterwards without the playfield's lock. The store pictures are
// handed in once, before any frame. Threads: frame_route.h.
#ifndef DESKHUNT_PLATFORM_QT_COMPOSITOR_H
#define DESKHUNT_PLATFORM_QT_COMPOSITOR_H

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "forms/form2.h"
#include "platform/pixel_rect.h"
#include "platform/platform.h"
#include "platform/scene.h"

class QPainter;

namespace deskhunt::qt {

inline QRect ToQRect(const PixelRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The device pixels a logical rectangle covers, whole pixels outwards.
QRect DeviceRect(const QRect& logical, qreal ratio);
// The logical pixels a device rectangle touches, whole pixels outwards:
// logical pixel L covers device pixels [L x ratio, (L + 1) x ratio).
QRect LogicalRect(const QRect& device, qreal ratio);
// What `dirty` (logical rectangles, changes of the scene) asks to be drawn
// again in a window of `window` logical pixels: at a fractional ratio the
// window's last device column and row lie partly beyond its last logical
// pixel, and a sprite just past the edge shows there. So the rectangles
// are cut to the window in device pixels, and given back as the logical
// pixels that touch them.
QRegion DirtyRegion(const std::vector<PixelRect>& dirty, qreal ratio, const QRect& window);

// The device pixels a sprite, a label or the button's face shows on: each
// edge of its logical rectangle on the nearest device pixel boundary (a
// half rounds up), so that neighbours meet without a seam or an overlap and
// nothing shows outside DeviceRect (where the changes are composed again).
// A picture is scaled to it by nearest neighbour: device column X of a
// picture w pixels wide shown on W columns takes the picture's column
// floor((X + 1/2) * w / W), counted from the rectangle's left; rows alike.
// A 32-pixel icon at a ratio of 1.25 thus shows on 40 device pixels,
// sharp, and looks the same wherever it stands.
QRect SnappedDeviceRect(const QRect& logical, qreal ratio);

// A picture premultiplied, with the span of each row that is not fully
// transparent. Where every pixel is either opaque or fully transparent (as
// in every GIF) a row is drawn by a plain select, which the compiler turns
// into vector code; otherwise it is blended.
struct PreparedPicture {
    struct Span {
        int left = 0;
        int right = 0;  // one past the last pixel that shows
    };
    QImage image{};  // ARGB32 premultiplied; null: the picture draws nothing
    int width = 0, height = 0, stride = 0;  // pixels
    // The image's pixels as composing reads them: asked of the image each
    // time, never kept, so that they cannot outlive a copy the image makes
    // of itself.
    const std::uint32_t* Bits() const {
        return image.isNull() ? nullptr : reinterpret_cast<const std::uint32_t*>(image.constBits());
    }
    std::vector<Span> rows{};
    bool partlyTransparent = false;
    PixelRect box{};  // the part that is not fully transparent
};
PreparedPicture PreparePicture(const QImage& picture);

// How the labels look, noted from the window's palette and font.
struct LabelLook {
    QFont font{};
    QColor dark{};   // the border's top and left edges
    QColor light{};  // its bottom and right edges
};

// What of the window the pixels depend on, as the GUI thread last saw it.
struct WindowLook {
    bool visible = false;
    QRect area{};       // logical
    qreal ratio = 1.0;  // device pixels per logical one
    QImage face{};      // Command1's, premultiplied, at `ratio`; null before its first paint
    QRect faceAt{};     // logical
};

// One frame to show, taken from the playfield under its lock and composed
// without it: the controls as they stood, what changed since the frame
// before, what the window system asked for, and what of the window the
// pixels depend on.
struct Frame {
    std::vector<Element> controls{};  // the scene's, front-most first
    std::vector<PixelRect> dirty{};   // logical pixels
    QRegion exposed{};                // device pixels
    WindowLook window{};
    LabelLook label{};
    QImage surface{};  // the desktop copy (device pixels, xRGB32), shared

    bool Empty() const { return dirty.empty() && exposed.isEmpty(); }
    // How many device pixels composing it may send, at most.
    std::size_t Pixels() const;
};

// The hand-over from a scene: what changed in it since the last call is
// added to the frame's dirty rectangles, and the frame's controls become
// the scene's as they stand now.
void TakeChanges(Scene& scene, Frame& frame);

// Where composed pixels go, a strip at a time.
class PixelSink {
public:
    virtual ~PixelSink() = default;
    // The most pixels one strip may hold.
    virtual int MaxPixels() const = 0;
    // A buffer of size.width() x size.height() pixels, rows packed, to
    // compose into; valid until Put.
    virtual std::uint32_t* Begin(QSize size) = 0;
    // The buffer's pixels belong at `at` (device pixels).
    virtual void Put(QPoint at) = 0;
    // Everything put so far is handed on, without waiting.
    virtual void Flush() = 0;
    // Where the sink's own memory holds the device rectangle `device`
    // whole: its first pixel there, and in `stride` the pixels from one row
    // to the next; the rectangle is then composed in place, with no Begin
    // or Put. nullptr: strips through Begin and Put.
    virtual std::uint32_t* Into(const QRect& device, int* stride) {
        (void)device;
        (void)stride;
        return nullptr;
    }
};

class Compositor {
public:
    Compositor() = default;
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Before any frame is composed. A store picture is one object, shared
    // by every sprite that shows it; a design picture is the form's own
    // copy that a sprite shows until the game gives it one.
    void SetStorePicture(Picture picture, PreparedPicture pixels);
    void SetDesignPicture(Picture picture, PreparedPicture pixels);
    // Every picture `other` was handed, shared, not prepared again; before
    // any frame.
    void SharePicturesOf(const Compositor& other);

    // The pixels an image element shows; nullptr where it draws nothing.
    const PreparedPicture* PixelsOf(const Element& element) const;

    // What the frame changed (its dirty rectangles) and what was exposed,
    // composed and sent to the sink, then flushed; nothing while the window
    // is not visible.
    void Send(const Frame& frame, PixelSink& sink);
    // One device rectangle of the whole window into `pixels`, rows packed.
    void ComposeRect(const Frame& frame, const QRect& device, std::uint32_t* pixels);
    // The surface and the windowless controls within `region` (logical),
    // with Command1's face over them if `withFace`: at a ratio of 1 drawn
    // with QPainter, at any other composed as for a sink and copied.
    void Paint(QPainter& painter, const Frame& frame, const QRegion& region, bool withFace);

private:
    // What the device-pixel path draws over the surface, back to front,
    // gathered once per Send: composing a strip then reads nothing but this
    // list and the pixels.
    struct Item {
        enum class Kind { Copy, Select, Blend };
        PixelRect at{};  // device pixels
        Kind kind = Kind::Copy;
        const std::uint32_t* bits = nullptr;  // nullptr: nothing to draw
        int stride = 0;                       // pixels
        const PreparedPicture::Span* rows = nullptr;  // sprites: the spans that show
    };
    // Every call composes one frame, from here on until the next.
    void Begin(const Frame& frame);
    void Gather(bool withFace = true);
    void SendDirty(PixelSink& sink);
    // `device` into `pixels`, `stride` pixels from one row to the next.
    void ComposeStrip(const QRect& device, std::uint32_t* pixels, int stride);
    // A sprite's picture scaled to `shown` device pixels (SnappedDeviceRect's
    // nearest neighbour), made once and kept while the ratio stays.
    const PreparedPicture& Scaled(const PreparedPicture& picture, QSize shown);
    void SendRect(const QRect& device, PixelSink& sink);
    void DrawLabel(QPainter& painter, const Element& label) const;
    // The label as it shows on SnappedDeviceRect at `ratio`.
    const QImage& LabelImage(const Element& label, qreal ratio);
    // Paint at a ratio other than 1: the region composed, then copied.
    void PaintComposed(QPainter& painter, const QRegion& region);

    std::array<PreparedPicture, form2::kIconPictureCount> icons_{};
    std::array<PreparedPicture, form2::kBurstFrameCount> bursts_{};
    PreparedPicture designIcon_{};
    PreparedPicture designBurst_{};
    // The label images, drawn again only when a caption or the look changes.
    LabelLook labelsDrawnWith_{};
    struct RenderedLabel {
        std::string caption{};
        qreal ratio = 0;
        QImage image{};
    };
    std::map<const form1::Control*, RenderedLabel> labels_{};
    std::vector<Item> items_{};
    // The sprites' pictures at the ratio they were last scaled to, by
    // picture and size on screen.
    qreal scaledFor_ = 0;
    std::map<std::tuple<const PreparedPicture*, int, int>, PreparedPicture> scaled_{};
    // Noted by Gather: the frame's surface's pixels (xRGB32; converted_
    // where the frame's has another format), nullptr where there are none.
    QImage converted_{};
    const std::uint32_t* surfaceBits_ = nullptr;
    int surfaceStride_ = 0;  // pixels
    PixelRect surfaceRect_{};
    // The frame being composed.
    const Frame* frame_ = nullptr;
};

}  // namespace deskhunt::qt

#endif
