// 32-bit pixel images and the one composition rule the playfield needs:
// a picture laid over what is already there, its transparent pixels
// leaving that untouched. No Windows header; the tests use it as is.
#ifndef DESKHUNT_PLATFORM_WIN32_PIXELS_H
#define DESKHUNT_PLATFORM_WIN32_PIXELS_H

#include <cstdint>
#include <vector>

#include "platform/pixel_rect.h"

namespace deskhunt::win32 {

// Pixels as Windows lays out a 32-bit DIB: 0xAARRGGBB, alpha premultiplied.
// A GIF's transparent index becomes 0x00000000.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels{};  // top-down rows, no padding

    bool Empty() const { return width <= 0 || height <= 0; }
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// A window onto pixels owned elsewhere (a DIB section): top-down rows of
// `width` pixels each.
struct PixelView {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Lays `picture` with its top-left corner at (x, y) over `target`, touching
// only the pixels inside `clip` (and inside the target). Fully transparent
// pixels leave the target as it was; opaque ones replace it; partly
// transparent ones blend as platform/pixels.h says.
void Compose(PixelView target, const PixelImage& picture, int x, int y, PixelRect clip);

// `picture` drawn at `width` x `height` pixels by its nearest pixels: each
// output pixel takes the source pixel under its centre, so a 32-pixel
// picture at 48 repeats every other pixel. Transparency stays exactly
// where it was, with no blended edges.
PixelImage ScaleNearest(const PixelImage& picture, int width, int height);

// Copies the pixels of `area` from `source` to `target` (both the same size).
void CopyArea(PixelView target, const PixelView& source, PixelRect area);

// The part of a picture that is not fully transparent, in its own pixels;
// empty for an empty or wholly transparent picture.
PixelRect OpaqueBox(const PixelImage& picture);

}  // namespace deskhunt::win32

#endif
