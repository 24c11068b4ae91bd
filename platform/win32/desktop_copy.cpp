#include "platform/win32/desktop_copy.h"

#include <algorithm>

namespace deskhunt::win32 {

Canvas GrowSurface(const Canvas& old, int width, int height) {
    Canvas next(width, height);
    if (!next.Valid()) return next;
    // The background colour fills what nothing has been drawn on yet; what
    // was drawn before stays.
    const RECT all{0, 0, width, height};
    FillRect(next.Dc(), &all, GetSysColorBrush(COLOR_BTNFACE));
    if (old.Valid())
        BitBlt(next.Dc(), 0, 0, std::min(width, old.Width()), std::min(height, old.Height()), old.Dc(), 0, 0,
               SRCCOPY);
    return next;
}

void CopyDesktopInto(const Canvas& surface, int width, int height) {
    if (!surface.Valid()) return;
    HWND desktop = GetDesktopWindow();
    HDC source = GetDC(desktop);
    BitBlt(surface.Dc(), 0, 0, width, height, source, 0, 0, SRCCOPY);
    ReleaseDC(desktop, source);
}

}  // namespace deskhunt::win32
