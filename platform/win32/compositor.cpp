/*
 * Rebuilds one area of the frame: Compose lays the surface over the old pixels, then paints the
 * controls that touch the area. Images are written straight into the canvas memory while labels go
 * through GDI, so the order of the two is kept by flushing. Drawing is limited to the area, and
 * the rest of the frame keeps its content.
 */
#include "platform/win32/compositor.h"

#include <string>
#include <vector>

#include "platform/win32/pixels.h"
#include "platform/win32/text.h"

namespace deskhunt::win32 {
namespace {

COLORREF ToColorRef(form1::Rgb rgb) { return RGB(rgb.r, rgb.g, rgb.b); }

}  // namespace

void Compositor::Compose(const Canvas& surface, const Scene& scene, const PictureStore& store, HFONT labelFont,
                         const PixelRect& area) {
    // GDI may batch its calls; pending ones must land before the pixels are written directly.
    GdiFlush();
    CopyArea(frame_.Pixels(), surface.Pixels(), area);
    const std::vector<Element>& elements = scene.FrontToBack();
    // Back to front: Image1(0) first, Label2 last.
    for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
        const PixelRect& bounds = element->rect;
        if (bounds.Intersect(area).Empty()) continue;
        if (element->IsImage()) {
            win32::Compose(frame_.Pixels(), store.Get(element->picture), bounds.left, bounds.top, area);
        } else {
            DrawLabel(*element, labelFont, area);
            // Otherwise an image in front of this label could be overdrawn by it later.
            GdiFlush();
        }
    }
}

void Compositor::DrawLabel(const Element& label, HFONT font, const PixelRect& clip) {
    HDC dc = frame_.Dc();
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    const PixelRect& bounds = label.rect;
    RECT r{bounds.left, bounds.top, bounds.right, bounds.bottom};
    HBRUSH background = CreateSolidBrush(ToColorRef(label.design->background));
    FillRect(dc, &r, background);
    DeleteObject(background);
    // BF_ADJUST shrinks r to the inside of the border, so the caption is centred there.
    if (label.design->singleBorder) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToColorRef(label.design->foreground));
    if (label.design->labelFont && font) SelectObject(dc, font);
    const std::wstring text = Utf8ToWide(label.caption);
    // One line, centred across and down, as the Qt build draws it.
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (label.design->centred) format |= DT_CENTER;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    // Undoes the clip, colours and font together, leaving the caller's font no longer selected.
    RestoreDC(dc, saved);
}

}  // namespace deskhunt::win32
