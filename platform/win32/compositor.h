// The playfield's pixels on Windows: a part of the window composed from the
// persistent surface, then the windowless controls back to front (each
// picture at its own size, its transparent pixels leaving what lies behind,
// the labels drawn by GDI), into a frame canvas as large as the window, from
// which a paint copies it. Command1 is a real window and draws itself.
#ifndef DESKHUNT_PLATFORM_WIN32_COMPOSITOR_H
#define DESKHUNT_PLATFORM_WIN32_COMPOSITOR_H

#include <windows.h>

#include "platform/pixel_rect.h"
#include "platform/scene.h"
#include "platform/win32/gdi.h"
#include "platform/win32/picture_store.h"

namespace deskhunt::win32 {

class Compositor {
public:
    // A frame of `width` x `height` pixels; an empty one draws nothing.
    void Resize(int width, int height) { frame_ = width > 0 && height > 0 ? Canvas(width, height) : Canvas(); }
    bool Valid() const { return frame_.Valid(); }
    HDC Dc() const { return frame_.Dc(); }

    // `area` of the window composed into the frame, from `surface` (as large
    // as the frame), the scene's controls and the store's pictures, the
    // labels in `labelFont`.
    void Compose(const Canvas& surface, const Scene& scene, const PictureStore& store, HFONT labelFont,
                 const PixelRect& area);

private:
    void DrawLabel(const Element& label, HFONT font, const PixelRect& clip);

    Canvas frame_{};
};

}  // namespace deskhunt::win32

#endif
