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
// It composes a Frame (frame.h), with the store pictures prepared once
// (prepared_picture.h), at device pixels (device_pixels.h), into a sink
// (pixel_sink.h). Threads: frame_route.h.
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
#include "platform/qt/device_pixels.h"
#include "platform/qt/frame.h"
#include "platform/qt/pixel_sink.h"
#include "platform/qt/prepared_picture.h"

class QPainter;

namespace deskhunt::qt {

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
