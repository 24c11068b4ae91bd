// Owners for the GDI and USER objects the front end creates.
#ifndef DESKHUNT_PLATFORM_WIN32_GDI_H
#define DESKHUNT_PLATFORM_WIN32_GDI_H

#include <windows.h>

#include <memory>
#include <type_traits>

#include "platform/win32/pixels.h"

namespace deskhunt::win32 {

struct DeleteGdiObject {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteGdiObject>;

struct DestroyCursorHandle {
    void operator()(HCURSOR cursor) const { DestroyCursor(cursor); }
};
using CursorHandle = std::unique_ptr<std::remove_pointer_t<HCURSOR>, DestroyCursorHandle>;

// A top-down 32-bit DIB section selected into a memory DC: GDI can draw on
// it and its pixels can be written directly (after GdiFlush).
class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height);
    ~Canvas();
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&& other) noexcept;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool Valid() const { return dc_ != nullptr; }
    HDC Dc() const { return dc_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelView Pixels() const { return {bits_, width_, height_}; }

private:
    void Release();

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace deskhunt::win32

#endif
