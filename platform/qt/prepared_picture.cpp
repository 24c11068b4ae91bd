/*
 * Makes a picture ready for composing by converting it to premultiplied ARGB32 and then reading
 * each row's alpha once, for the span that shows and for whether blending is needed.
 */
#include "platform/qt/prepared_picture.h"

#include <algorithm>

#include "platform/pixels.h"

namespace deskhunt::qt {

PreparedPicture PreparePicture(const QImage& picture) {
    PreparedPicture prepared;
    if (picture.isNull()) return prepared;
    prepared.image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage& image = prepared.image;
    prepared.width = image.width();
    prepared.height = image.height();
    prepared.stride = static_cast<int>(image.bytesPerLine() / 4);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        // Starts with left at the width and right at 0, so a fully transparent row keeps left
        // beyond right. Alphas 0, 255, 128, 0 give left 1, right 3 and set partlyTransparent.
        PreparedPicture::Span span{image.width(), 0};
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t alpha = row[x] >> 24;
            if (alpha == 0) continue;
            span.left = std::min(span.left, x);
            span.right = x + 1;
            if (alpha != 0xff) prepared.partlyTransparent = true;
        }
        prepared.rows.push_back(span);
    }
    prepared.box = OpaqueBox(prepared.Bits(), prepared.width, prepared.height, prepared.stride);
    return prepared;
}

}  // namespace deskhunt::qt
