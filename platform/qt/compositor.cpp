/*
 * Composes a Frame into device pixels, by hand for a PixelSink or a caller's buffer, and through
 * QPainter in Paint when the ratio is 1. Begin takes the frame and drops label images drawn with
 * another look, Gather flattens the surface and the controls into a list of items from back to
 * front, and ComposeStrip lays that list over one rectangle. The order is fixed, as ComposeStrip
 * reads nothing but what Gather left. The items are bare pointers into the frame, the pictures and
 * the caches, so they hold only until one of these changes.
 */
#include "platform/qt/compositor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/pixels.h"

namespace deskhunt::qt {
namespace {

// Premultiplied pixels over xRGB32, row by row, rounded as QPainter rounds.
void Blend(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride, int w, int h) {
    for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride) BlendRow(dst, src, w);
}

// Strides count pixels while memcpy counts bytes, hence the 4. Source and target must not overlap.
void Copy(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride, int w, int h) {
    for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride)
        std::memcpy(dst, src, static_cast<std::size_t>(w) * 4);
}

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor ToQColor(form1::Rgb c) { return QColor(c.r, c.g, c.b); }

// The picture's pixel for each of `shown` device pixels along one axis of a
// picture `size` pixels long: floor((i + 1/2) * size / shown), exactly.
std::vector<int> Samples(int size, int shown) {
    std::vector<int> samples(static_cast<std::size_t>(std::max(shown, 0)));
    // Doubling both sides keeps the half pixel in whole numbers, and 2LL makes the product 64 bits
    // wide. For 32 pixels shown on 48 the samples start 0, 1, 1, 2 and end at 31, so an index
    // never reaches size.
    for (int i = 0; i < shown; ++i) samples[i] = static_cast<int>((2LL * i + 1) * size / (2LL * shown));
    return samples;
}

}  // namespace

void Compositor::SetStorePicture(Picture picture, PreparedPicture pixels) {
    // The scaled copies are keyed by the address of their picture, which stays the same when its
    // pixels are replaced; without the clearing, Scaled would go on returning the old look.
    scaled_.clear();
    const int k = picture.index;
    // Pixels for an index outside its array are dropped without a word.
    if (picture.array == Form2Array::Image1 && k >= 0 && k < form2::kIconPictureCount)
        icons_[k] = std::move(pixels);
    else if (picture.array == Form2Array::Image2 && k >= 0 && k < form2::kBurstFrameCount)
        bursts_[k] = std::move(pixels);
}

void Compositor::SetDesignPicture(Picture picture, PreparedPicture pixels) {
    scaled_.clear();
    (picture.array == Form2Array::Image1 ? designIcon_ : designBurst_) = std::move(pixels);
}

void Compositor::SharePicturesOf(const Compositor& other) {
    icons_ = other.icons_;
    bursts_ = other.bursts_;
    designIcon_ = other.designIcon_;
    designBurst_ = other.designBurst_;
}

// A control with its design picture is looked up by its sprite kind, and e.picture is then
// ignored. Null means an index out of range or a picture without an image; Paint then draws
// nothing and Gather leaves an empty item. The result points into this compositor's own members,
// so its address can serve as a key in Scaled.
const PreparedPicture* Compositor::PixelsOf(const Element& e) const {
    const PreparedPicture* pixels = nullptr;
    const int k = e.picture.index;
    if (e.designPicture)
        pixels = e.design->sprite == Sprite::Image1 ? &designIcon_ : &designBurst_;
    else if (e.picture.array == Form2Array::Image1 && k >= 0 && k < form2::kIconPictureCount)
        pixels = &icons_[k];
    else if (e.picture.array == Form2Array::Image2 && k >= 0 && k < form2::kBurstFrameCount)
        pixels = &bursts_[k];
    return pixels && !pixels->image.isNull() ? pixels : nullptr;
}

void Compositor::Begin(const Frame& frame) {
    frame_ = &frame;
    const LabelLook& look = frame.label;
    // LabelImage compares caption, ratio and size but neither font nor edge colours, so a change
    // in those has to empty the whole label cache here.
    if (!(look.font == labelsDrawnWith_.font) || look.dark != labelsDrawnWith_.dark ||
        look.light != labelsDrawnWith_.light) {
        labels_.clear();
        labelsDrawnWith_ = look;
    }
}

void Compositor::Send(const Frame& frame, PixelSink& sink) {
    // An invisible window or an empty frame does not even reach Flush.
    if (!frame.window.visible || frame.Empty()) return;
    Begin(frame);
    Gather();
    SendDirty(sink);
    // Exposed parts are in device pixels already, so they need no scaling, just the cut to the
    // surface.
    for (const QRect& r : frame.exposed) SendRect(r.intersected(frame.surface.rect()), sink);
    sink.Flush();
    // The frame is the caller's, so no pointer to it is kept past the call.
    frame_ = nullptr;
}

void Compositor::SendDirty(PixelSink& sink) {
    const Frame& frame = *frame_;
    if (frame.window.ratio == 1.0) {
        // Device pixels are logical ones, and the surface is as large as
        // the window: plain rectangles.
        for (const PixelRect& r : frame.dirty) {
            // surfaceRect_ comes from Gather, which must therefore have run for this same frame.
            const PixelRect shown = r.Intersect(surfaceRect_);
            if (!shown.Empty()) SendRect(ToQRect(shown), sink);
        }
        return;
    }
    // Cut to the window in device pixels, not logical ones: the last
    // device column and row lie partly beyond the last logical pixel.
    const QRect window = DeviceRect(frame.window.area, frame.window.ratio).intersected(frame.surface.rect());
    for (const PixelRect& r : frame.dirty)
        SendRect(DeviceRect(ToQRect(r), frame.window.ratio).intersected(window), sink);
}

void Compositor::SendRect(const QRect& device, PixelSink& sink) {
    if (device.isEmpty()) return;
    int stride = 0;
    // A sink that offers its own memory is written in place, with the stride it reports. Null
    // sends the rectangle through the strips below instead.
    if (std::uint32_t* in = sink.Into(device, &stride)) {
        ComposeStrip(device, in, stride);
        return;
    }
    // With MaxPixels 64000 and a width of 1920 a strip has 33 rows, so 100 rows go out as 33, 33,
    // 33 and 1. The lower bound of 1 keeps the loop advancing where the width exceeds MaxPixels.
    const int rows = std::max(1, sink.MaxPixels() / device.width());
    for (int top = device.top(); top <= device.bottom(); top += rows) {
        // QRect's bottom() is the last row inside, hence the + 1 when counting the rows that are
        // left.
        const QRect strip(device.left(), top, device.width(), std::min(rows, device.bottom() + 1 - top));
        ComposeStrip(strip, sink.Begin(strip.size()), strip.width());
        sink.Put(strip.topLeft());
    }
}

// The buffer must hold device.width() x device.height() pixels with its rows packed. The rectangle
// is not cut to the surface; what lies beyond it comes out black or covered by a control.
void Compositor::ComposeRect(const Frame& frame, const QRect& device, std::uint32_t* pixels) {
    Begin(frame);
    Gather();
    ComposeStrip(device, pixels, device.width());
    frame_ = nullptr;
}

// Reads font and edge colours through frame_, so it may run only after Begin.
void Compositor::DrawLabel(QPainter& painter, const Element& label) const {
    const form1::Control& c = *label.design;
    const QRect r = ToQRect(label.rect);
    painter.fillRect(r, ToQColor(c.background));
    if (c.singleBorder) {
        // A fixed single border with the classic 3-D look: a sunken edge.
        painter.setPen(frame_->label.dark);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        // Drawn second, the light lines take the two corners they share with the dark ones, bottom
        // left and top right.
        painter.setPen(frame_->label.light);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    painter.setFont(frame_->label.font);
    painter.setPen(ToQColor(c.foreground));
    const QRect inside = c.singleBorder ? r.adjusted(1, 1, -1, -1) : r;
    const Qt::Alignment align = (c.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    painter.drawText(inside, static_cast<int>(align) | Qt::TextSingleLine, Utf8(label.caption));
}

void Compositor::Paint(QPainter& painter, const Frame& frame, const QRegion& region, bool withFace) {
    // The frame in hand on entry is put back at both exits, whereas Send and ComposeRect leave
    // none.
    const Frame* outer = frame_;
    Begin(frame);
    const qreal ratio = frame.window.ratio;
    if (ratio != 1.0) {
        // QPainter's own scaling differs between Qt versions, and with the
        // painter's offset: the pixels composed here, copied device pixel
        // for device pixel (an exact copy at any ratio).
        Gather(withFace);
        PaintComposed(painter, region);
        frame_ = outer;
        return;
    }
    // The desktop copy, device pixel for device pixel.
    painter.save();
    // Only a ratio of 1 gets this far, so this scaling leaves every pixel in place.
    painter.scale(1.0 / ratio, 1.0 / ratio);
    for (const QRect& r : region) {
        const QRect source = DeviceRect(r, ratio).intersected(frame.surface.rect());
        if (!source.isEmpty()) painter.drawImage(source.topLeft(), frame.surface, source);
    }
    painter.restore();

    // The windowless controls, back to front, each picture at its own size.
    const std::vector<Element>& controls = frame.controls;
    // The controls are listed front first, so walking them in reverse lets the nearer ones cover
    // the others.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const QRect r = ToQRect(it->rect);
        // A control that touches the region is drawn whole; keeping it inside the region is left
        // to the painter's clip.
        if (!region.intersects(r)) continue;
        if (!it->IsImage()) {
            DrawLabel(painter, *it);
        } else if (const PreparedPicture* pixels = PixelsOf(*it)) {
            painter.drawImage(r.topLeft(), pixels->image);
        }
    }
    const WindowLook& window = frame.window;
    if (withFace && !window.face.isNull() && region.intersects(window.faceAt))
        painter.drawImage(window.faceAt.topLeft(), window.face);
    frame_ = outer;
}

void Compositor::PaintComposed(QPainter& painter, const QRegion& region) {
    const qreal ratio = frame_->window.ratio;
    const QRect surface = frame_->surface.rect();
    painter.save();
    // Undoes the painter's own ratio so that one image pixel falls on one device pixel: at 1.5,
    // device column 30 lies at logical 20.
    painter.scale(1.0 / ratio, 1.0 / ratio);
    for (const QRect& r : region) {
        const QRect device = DeviceRect(r, ratio).intersected(surface);
        if (device.isEmpty()) continue;
        QImage composed(device.size(), QImage::Format_RGB32);  // rows packed: 4 bytes a pixel
        ComposeStrip(device, reinterpret_cast<std::uint32_t*>(composed.bits()), device.width());
        painter.drawImage(device.topLeft(), composed);
    }
    painter.restore();
}

// Keeps one image per label design and draws it again only when the caption, the ratio or the size
// in device pixels differs, so an unchanged score costs no text drawing.
const QImage& Compositor::LabelImage(const Element& label, qreal ratio) {
    RenderedLabel& rendered = labels_[label.design];
    const QRect r = ToQRect(label.rect);
    const QRect device = SnappedDeviceRect(r, ratio);
    if (rendered.image.isNull() || rendered.caption != label.caption || rendered.ratio != ratio ||
        rendered.image.size() != device.size()) {
        rendered.caption = label.caption;
        rendered.ratio = ratio;
        rendered.image = QImage(device.size(), QImage::Format_RGB32);
        // Where an edge falls half a device pixel inside, the background
        // fills that pixel whole.
        rendered.image.fill(ToQColor(label.design->background));
        // With the ratio set, DrawLabel can work in logical coordinates as it does in Paint. The
        // shift then brings the label's snapped corner to the image's origin: at a ratio of 1.5 a
        // corner at device 15 moves by 10 logical pixels.
        rendered.image.setDevicePixelRatio(ratio);
        QPainter painter(&rendered.image);
        painter.translate(-device.x() / ratio, -device.y() / ratio);
        DrawLabel(painter, label);
        painter.end();
        // From here on the image counts as bare device pixels, which is how Gather reads it.
        rendered.image.setDevicePixelRatio(1.0);
    }
    return rendered.image;
}

const PreparedPicture& Compositor::Scaled(const PreparedPicture& picture, QSize shown) {
    PreparedPicture& scaled = scaled_[{&picture, shown.width(), shown.height()}];
    // A null image marks an entry that the lookup above has just created; otherwise the copy made
    // earlier is reused.
    if (!scaled.image.isNull()) return scaled;
    const std::vector<int> columns = Samples(picture.width, shown.width());
    const std::vector<int> rows = Samples(picture.height, shown.height());
    QImage image(shown, QImage::Format_ARGB32_Premultiplied);
    const std::uint32_t* bits = picture.Bits();
    for (int y = 0; y < shown.height(); ++y) {
        auto* to = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::uint32_t* from = bits + std::size_t(rows[y]) * picture.stride;
        // Pixels are taken over whole and never mixed, so a picture without partly transparent
        // pixels stays that way, and the item kind that Gather chose from the unscaled picture
        // still fits.
        for (int x = 0; x < shown.width(); ++x) to[x] = from[columns[x]];
    }
    scaled = PreparePicture(image);
    return scaled;
}

void Compositor::ComposeStrip(const QRect& device, std::uint32_t* pixels, int stride) {
    const int w = device.width();
    // Plain copies and blends, with plain rectangles, as this runs for every
    // strip of every tick.
    const PixelRect strip{device.x(), device.y(), device.x() + w, device.y() + device.height()};
    const PixelRect fromSurface = strip.Intersect(surfaceRect_);
    // The fill is skipped when the surface covers the whole strip, the usual case. For a strip
    // over columns 1900 to 2000 and a surface 1920 wide, it blackens all 100 columns and the copy
    // below then overwrites the first 20.
    if (!surfaceBits_ || fromSurface.Width() != strip.Width() || fromSurface.Height() != strip.Height()) {
        // Beyond the desktop copy (there is none yet, or the window is
        // larger): black.
        for (int y = 0; y < strip.Height(); ++y)
            std::fill(pixels + std::size_t(y) * stride, pixels + std::size_t(y) * stride + w, 0xff000000u);
    }
    // Without a surface its rectangle is empty too, so the null pointer is never read.
    if (!fromSurface.Empty())
        Copy(pixels + (fromSurface.top - strip.top) * stride + (fromSurface.left - strip.left), stride,
             surfaceBits_ + fromSurface.top * surfaceStride_ + fromSurface.left, surfaceStride_,
             fromSurface.Width(), fromSurface.Height());
    for (const Item& item : items_) {
        if (!item.bits) continue;
        const PixelRect part = item.at.Intersect(strip);
        if (part.Empty()) continue;
        std::uint32_t* dst = pixels + (part.top - strip.top) * stride + (part.left - strip.left);
        // Both pointers start at the part's first pixel, one counted from the strip's corner, the
        // other from the item's. An item at (90, 50) in a strip from (100, 60) is read from its
        // column 10 and row 10.
        const std::uint32_t* src = item.bits + (part.top - item.at.top) * item.stride + (part.left - item.at.left);
        if (item.kind == Item::Kind::Copy) {
            Copy(dst, stride, src, item.stride, part.Width(), part.Height());
            continue;
        }
        // Of the items to be blended, the button's face is the one that comes without row spans,
        // so it is blended over its full width.
        if (!item.rows) {
            Blend(dst, stride, src, item.stride, part.Width(), part.Height());
            continue;
        }
        // The part's columns in the picture's own coordinates.
        const int from = part.left - item.at.left;
        const int to = part.right - item.at.left;
        for (int y = part.top; y < part.bottom; ++y, dst += stride, src += item.stride) {
            const PreparedPicture::Span& span = item.rows[y - item.at.top];
            // Spans count in the picture's columns, as from and to do. A span of 5 to 28 in a part
            // showing columns 10 to 32 leaves 10 to 28: 18 pixels, written from the part's left
            // edge.
            const int left = std::max(span.left, from);
            const int right = std::min(span.right, to);
            if (left >= right) continue;
            if (item.kind == Item::Kind::Select)
                SelectRow(dst + (left - from), src + (left - from), right - left);
            else
                BlendRow(dst + (left - from), src + (left - from), right - left);
        }
    }
}

void Compositor::Gather(bool withFace) {
    const Frame& frame = *frame_;
    const qreal ratio = frame.window.ratio;
    const QImage* surface = &frame.surface;
    if (!surface->isNull() && surface->format() != QImage::Format_RGB32) {
        // Kept in a member because surfaceBits_ points into it long after this block has ended.
        converted_ = surface->convertToFormat(QImage::Format_RGB32);
        surface = &converted_;
    }
    surfaceBits_ = surface->isNull() ? nullptr : reinterpret_cast<const std::uint32_t*>(surface->constBits());
    surfaceStride_ = static_cast<int>(surface->bytesPerLine() / 4);
    const QRect area = (ratio == 1.0 ? frame.window.area : DeviceRect(frame.window.area, ratio)).intersected(surface->rect());
    // PixelRect ends one past the last pixel while QRect's right() and bottom() name the last one,
    // so the far edges are sums of corner and size.
    surfaceRect_ = {area.x(), area.y(), area.x() + area.width(), area.y() + area.height()};
    const auto toPixelRect = [](const QRect& r) { return PixelRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; };
    const std::vector<Element>& controls = frame.controls;
    // One item more than there are controls, for the button's face. Each slot is assigned below,
    // so nothing of the previous frame survives the reuse of the vector.
    items_.resize(controls.size() + 1);
    if (ratio != scaledFor_) {
        // Copies made for another ratio would only pile up. They go before any item of this frame
        // takes a pointer into the cache.
        scaled_.clear();
        scaledFor_ = ratio;
    }
    auto item = items_.begin();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it, ++item) {
        if (!it->IsImage()) {
            const QImage& image = LabelImage(*it, ratio);
            *item = {toPixelRect(SnappedDeviceRect(ToQRect(it->rect), ratio)), Item::Kind::Copy,
                     reinterpret_cast<const std::uint32_t*>(image.constBits()),
                     static_cast<int>(image.bytesPerLine() / 4)};
            continue;
        }
        const PreparedPicture* sprite = PixelsOf(*it);
        if (!sprite) {
            *item = {};
            // An item without bits keeps its slot, and ComposeStrip passes over it.
            continue;
        }
        const PixelRect r = it->rect;
        const Item::Kind kind = sprite->partlyTransparent ? Item::Kind::Blend : Item::Kind::Select;
        // The item's extent comes from the picture's own size and not from the control's
        // rectangle, so a read through it stays within the picture.
        if (ratio == 1.0) {
            *item = {{r.left, r.top, r.left + sprite->width, r.top + sprite->height}, kind, sprite->Bits(),
                     sprite->stride, sprite->rows.data()};
            continue;
        }
        // Scaled once to its size on screen, then drawn as at a ratio of 1.
        const QRect device = SnappedDeviceRect(QRect(r.left, r.top, sprite->width, sprite->height), ratio);
        const PreparedPicture& scaled = Scaled(*sprite, device.size());
        *item = {toPixelRect(device), kind, scaled.Bits(), scaled.stride, scaled.rows.data()};
    }
    // The button in front of everything, where it has a face at this
    // ratio: its device pixels as they are, from its snapped corner, and
    // nothing outside the device pixels its rectangle touches (which are
    // what is composed again when the face changes).
    const QImage& face = frame.window.face;
    *item = {};
    // A face painted at another ratio would appear at the wrong size, so it is left out until the
    // button has been painted at this one.
    if (withFace && !face.isNull() && face.devicePixelRatio() == ratio) {
        const QPoint at = DeviceCorner(frame.window.faceAt.topLeft(), ratio);
        const PixelRect shown = PixelRect{at.x(), at.y(), at.x() + face.width(), at.y() + face.height()}.Intersect(
            toPixelRect(DeviceRect(frame.window.faceAt, ratio)));
        *item = {shown, Item::Kind::Blend, reinterpret_cast<const std::uint32_t*>(face.constBits()),
                 static_cast<int>(face.bytesPerLine() / 4)};
    }
}

}  // namespace deskhunt::qt
