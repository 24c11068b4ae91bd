#include "platform/win32/pixels.h"

#include <algorithm>
#include <cstring>

namespace deskhunt::win32 {

namespace {

// Source-over for premultiplied pixels: out = src + dst x (255 - a) / 255.
std::uint32_t Over(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t alpha = src >> 24;
    if (alpha == 255) return src;
    if (alpha == 0) return dst;
    const std::uint32_t keep = 255 - alpha;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (src >> shift) & 0xFF;
        const std::uint32_t d = (dst >> shift) & 0xFF;
        out |= std::min<std::uint32_t>(255, s + (d * keep + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

void Compose(PixelView target, const PixelImage& picture, int x, int y, PixelRect clip) {
    const PixelRect area = PixelRect{x, y, x + picture.width, y + picture.height}
                               .Intersect(clip)
                               .Intersect({0, 0, target.width, target.height});
    if (area.Empty() || picture.Empty()) return;
    for (int row = area.top; row < area.bottom; ++row) {
        std::uint32_t* out = target.pixels + std::size_t(row) * target.width;
        const std::uint32_t* in = picture.pixels.data() + std::size_t(row - y) * picture.width;
        for (int col = area.left; col < area.right; ++col) out[col] = Over(in[col - x], out[col]);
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
        const int row = static_cast<int>((std::int64_t(2 * y + 1) * picture.height) / (2 * height));
        std::uint32_t* o = out.pixels.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) o[x] = picture.At(columns[x], row);
    }
    return out;
}

void CopyArea(PixelView target, const PixelView& source, PixelRect area) {
    area = area.Intersect({0, 0, std::min(target.width, source.width),
                           std::min(target.height, source.height)});
    if (area.Empty()) return;
    const std::size_t bytes = std::size_t(area.right - area.left) * sizeof(std::uint32_t);
    for (int row = area.top; row < area.bottom; ++row)
        std::memcpy(target.pixels + std::size_t(row) * target.width + area.left,
                    source.pixels + std::size_t(row) * source.width + area.left, bytes);
}

PixelRect OpaqueBox(const PixelImage& picture) {
    PixelRect box{picture.width, picture.height, 0, 0};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if ((picture.At(x, y) >> 24) == 0) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    }
    return box.Empty() ? PixelRect{} : box;
}

}  // namespace deskhunt::win32
