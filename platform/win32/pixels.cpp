/*
 * Draws, scales and copies 32-bit images held as unpadded top-down rows. Compose and CopyArea
 * first cut the area down to what lies inside the buffers, and their row loops then run without
 * further bounds checks. The blending of a row and the search for the opaque box are left to
 * platform/pixels.h.
 */
#include "platform/win32/pixels.h"

#include <algorithm>
#include <cstring>

#include "platform/pixels.h"

namespace deskhunt::win32 {

void Compose(PixelView target, const PixelImage& picture, int x, int y, PixelRect clip) {
    const PixelRect area = PixelRect{x, y, x + picture.width, y + picture.height}
                               .Intersect(clip)
                               .Intersect({0, 0, target.width, target.height});
    // Rectangles that do not overlap intersect to one with right <= left or bottom <= top, which
    // must stop here, before any pointer is formed.
    if (area.Empty() || picture.Empty()) return;
    for (int row = area.top; row < area.bottom; ++row) {
        std::uint32_t* out = target.pixels + std::size_t(row) * target.width;
        const std::uint32_t* in = picture.pixels.data() + std::size_t(row - y) * picture.width;
        // Skips the source columns cut off on the left: a 32-pixel picture at x = -5 starts at its
        // column 5 and blends 27 pixels.
        BlendRow(out + area.left, in + (area.left - x), area.Width());
    }
}

PixelImage ScaleNearest(const PixelImage& picture, int width, int height) {
    if (picture.Empty() || width <= 0 || height <= 0) return {};
    if (width == picture.width && height == picture.height) return picture;
    PixelImage out{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    // Source column of output column x: floor((x + 1/2) * sw / w), in whole
    // numbers.
    std::vector<int> columns(width);
    for (int x = 0; x < width; ++x)
        columns[x] = static_cast<int>((std::int64_t(2 * x + 1) * picture.width) / (2 * width));
    for (int y = 0; y < height; ++y) {
        // The same centre rule for rows: from 32 to 48, output rows 0, 1, 2, 3 take source rows 0,
        // 1, 1, 2. The 64-bit product avoids overflow, and the result stays below picture.height.
        const int row = static_cast<int>((std::int64_t(2 * y + 1) * picture.height) / (2 * height));
        std::uint32_t* o = out.pixels.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) o[x] = picture.At(columns[x], row);
    }
    return out;
}

void CopyArea(PixelView target, const PixelView& source, PixelRect area) {
    // Cut to the smaller of the two sizes, so neither buffer is overrun if they differ.
    area = area.Intersect({0, 0, std::min(target.width, source.width),
                           std::min(target.height, source.height)});
    if (area.Empty()) return;
    const std::size_t bytes = std::size_t(area.right - area.left) * sizeof(std::uint32_t);
    for (int row = area.top; row < area.bottom; ++row)
        std::memcpy(target.pixels + std::size_t(row) * target.width + area.left,
                    source.pixels + std::size_t(row) * source.width + area.left, bytes);
}

PixelRect OpaqueBox(const PixelImage& picture) {
    // The last argument is the row pitch in pixels, equal to the width as rows have no padding.
    return deskhunt::OpaqueBox(picture.pixels.data(), picture.width, picture.height, picture.width);
}

}  // namespace deskhunt::win32
