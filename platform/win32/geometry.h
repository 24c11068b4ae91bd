// Pixel rectangles and the twip-to-pixel mapping of the Win32 front end.
// No Windows header: the scene and its tests use these as plain values.
#ifndef DESKHUNT_PLATFORM_WIN32_GEOMETRY_H
#define DESKHUNT_PLATFORM_WIN32_GEOMETRY_H

#include <algorithm>
#include <cmath>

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

// The screen's resolution that the design's sizes are given for: 15 twips
// to a pixel.
constexpr int kDesignDpi = 96;

// Twips to whole pixels at `dpi` dots per inch, where 1440 / dpi twips make
// a pixel (15 at 96 dpi, 12 at 120, 10 at 144); to the nearest, halves away
// from zero.
inline int TwipsToPixels(double twips, int dpi) {
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}
inline double PixelsToTwips(int pixels, int dpi) { return pixels * 1440.0 / dpi; }

// A picture's own size on a screen of `dpi`: scaled by dpi / 96, as the
// labels, fonts and button are.
inline int ScaledPixels(int pixels, int dpi) {
    return static_cast<int>(std::lround(static_cast<double>(pixels) * dpi / kDesignDpi));
}

}  // namespace deskhunt::win32

#endif
