// Form2, the picture store, on Windows: the GIF files embedded as RCDATA,
// decoded once by GDI+ when the store is loaded (and scaled to the
// screen's resolution), then handed out by reference. The store never changes a picture after loading it.
#ifndef DESKHUNT_PLATFORM_WIN32_PICTURE_STORE_H
#define DESKHUNT_PLATFORM_WIN32_PICTURE_STORE_H

#include <windows.h>

#include <array>
#include <cstddef>
#include <span>

#include "forms/form1.h"
#include "forms/form2.h"
#include "platform/platform.h"
#include "platform/win32/pixels.h"

namespace deskhunt::win32 {

// The bytes of an RCDATA resource of `module`; empty if there is none.
std::span<const std::byte> ResourceBytes(HMODULE module, int id);

// Decodes a picture file (GIF, and whatever else GDI+ reads) into
// premultiplied 32-bit pixels, transparent index included. Empty if the
// bytes do not decode. GDI+ must have been started (GdiplusSession).
PixelImage DecodePicture(std::span<const std::byte> bytes);

// GDI+ started for as long as the object lives.
class GdiplusSession {
public:
    GdiplusSession();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool Started() const { return token_ != 0; }

private:
    ULONG_PTR token_ = 0;
};

class PictureStore {
public:
    // Loads every picture from the resources of `module`, at its own size
    // on a screen of `dpi`: scaled by dpi / 96 by its nearest pixels, once
    // here, so that every sprite shows the store's one object.
    explicit PictureStore(HMODULE module, int dpi = form1::kDesignDpi);

    // The shared picture object; an index outside the arrays, or a picture
    // that did not decode, gives an empty image that draws nothing.
    const PixelImage& Get(Picture picture) const;

private:
    std::array<PixelImage, form2::kIconPictureCount> icons_{};
    std::array<PixelImage, form2::kBurstFrameCount> bursts_{};
    PixelImage none_{};
};

}  // namespace deskhunt::win32

#endif
