// The persistent drawing surface on Windows, and the one copy of the desktop
// into it at start-up: GetDesktopWindow, GetDC, BitBlt with SRCCOPY, then
// the desktop's drawing context released.
#ifndef DESKHUNT_PLATFORM_WIN32_DESKTOP_COPY_H
#define DESKHUNT_PLATFORM_WIN32_DESKTOP_COPY_H

#include "platform/win32/gdi.h"

namespace deskhunt::win32 {

// A surface of `width` x `height` pixels in the button-face colour, holding
// what `old` held where the two overlap; an invalid canvas where none can be
// made.
Canvas GrowSurface(const Canvas& old, int width, int height);

// The screen's top-left `width` x `height` pixels copied onto `surface` at
// (0, 0). No result is tested: a failed copy leaves the surface as it was.
void CopyDesktopInto(const Canvas& surface, int width, int height);

}  // namespace deskhunt::win32

#endif
