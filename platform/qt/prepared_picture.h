// A store or design picture made ready for composing, once, before any
// frame.
#ifndef DESKHUNT_PLATFORM_QT_PREPARED_PICTURE_H
#define DESKHUNT_PLATFORM_QT_PREPARED_PICTURE_H

#include <QImage>

#include <cstdint>
#include <vector>

#include "platform/pixel_rect.h"

namespace deskhunt::qt {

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

}  // namespace deskhunt::qt

#endif
