/*
 * Finds the smallest rectangle around a picture's visible pixels in one pass over its rows.
 */
#include "platform/pixels.h"

#include <algorithm>
#include <cstddef>

namespace deskhunt {

PixelRect OpaqueBox(const std::uint32_t* pixels, int width, int height, int stride) {
    // Starts inside out, so the first visible pixel sets all four sides: one at (3, 2) gives {3,
    // 2, 4, 3}.
    PixelRect box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) == 0) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    }
    return box.Empty() ? PixelRect{} : box;
}

}  // namespace deskhunt
