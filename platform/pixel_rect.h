// Rectangles of whole pixels, as the front ends' scene and compositors use
// them. No toolkit type: the scene and its tests use these as plain values.
#ifndef DESKHUNT_PLATFORM_PIXEL_RECT_H
#define DESKHUNT_PLATFORM_PIXEL_RECT_H

#include <algorithm>

namespace deskhunt {

// Half-open: a point (x, y) lies inside when left <= x < right and
// top <= y < bottom, as with a Windows RECT.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    PixelRect Intersect(const PixelRect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    bool Intersects(const PixelRect& o) const { return !Intersect(o).Empty(); }
    // The smallest rectangle holding both; an empty one adds nothing.
    PixelRect Unite(const PixelRect& o) const {
        if (Empty()) return o;
        if (o.Empty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    PixelRect Translated(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace deskhunt

#endif
