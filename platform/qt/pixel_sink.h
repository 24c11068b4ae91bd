// Where composed pixels go: a drawing layer's buffer, a strip at a time
// or in place.
#ifndef DESKHUNT_PLATFORM_QT_PIXEL_SINK_H
#define DESKHUNT_PLATFORM_QT_PIXEL_SINK_H

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

namespace deskhunt::qt {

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

}  // namespace deskhunt::qt

#endif
