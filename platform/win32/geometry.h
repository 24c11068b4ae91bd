// Pixel rectangles and the twip-to-pixel mapping of the Win32 front end.
// No Windows header: the scene and its tests use these as plain values.
#ifndef DESKHUNT_PLATFORM_WIN32_GEOMETRY_H
#define DESKHUNT_PLATFORM_WIN32_GEOMETRY_H

#include <algorithm>

#include "forms/form1.h"

namespace deskhunt::win32 {

// Half-open: a point (x, y) lies inside when left <= x < right and
// top <= y < bottom, as with a Windows RECT.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    PixelRect Intersect(const PixelRect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

using form1::PixelsToTwips;
using form1::TwipsToPixels;

}  // namespace deskhunt::win32

#endif
