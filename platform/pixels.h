// The pixel rules both front ends compose with, on 32-bit pixels laid out
// 0xAARRGGBB with alpha premultiplied (a GIF's transparent index 0): where a
// picture is opaque, where it replaces what lies below, and how a partly
// transparent pixel blends. No toolkit; small enough to inline where a row
// is composed.
#ifndef DESKHUNT_PLATFORM_PIXELS_H
#define DESKHUNT_PLATFORM_PIXELS_H

#include <cstdint>

#include "platform/pixel_rect.h"

namespace deskhunt {

// x x a / 255 for each of the two channel pairs in 0x00ff00ff, rounded as
// QPainter's raster engine rounds it, so that a front end composing by hand
// gives the very pixels QPainter gives.
inline std::uint32_t ByteMulQPainterRounding(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u);
    x &= 0xff00ff00u;
    return x | t;
}

// A premultiplied pixel over another: out = src + dst x (255 - alpha) / 255.
inline std::uint32_t Over(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t alpha = src >> 24;
    if (alpha == 0xff) return src;
    if (alpha == 0) return dst;
    return src + ByteMulQPainterRounding(dst, 255 - alpha);
}

// A row of premultiplied pixels laid over `dst`.
inline void BlendRow(std::uint32_t* dst, const std::uint32_t* src, int width) {
    for (int x = 0; x < width; ++x) dst[x] = Over(src[x], dst[x]);
}

// A row of a picture whose pixels are each opaque or fully transparent: the
// opaque ones replace what lies below. Written without a branch so that it
// vectorises.
inline void SelectRow(std::uint32_t* dst, const std::uint32_t* src, int width) {
    for (int x = 0; x < width; ++x) dst[x] = (src[x] >> 24) != 0 ? src[x] : dst[x];
}

// The part of a picture (`stride` pixels from one row to the next) that is
// not fully transparent, in its own pixels; empty where nothing shows.
PixelRect OpaqueBox(const std::uint32_t* pixels, int width, int height, int stride);

}  // namespace deskhunt

#endif
