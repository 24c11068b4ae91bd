// The fonts of the playfield.
#ifndef DESKHUNT_PLATFORM_WIN32_FONTS_H
#define DESKHUNT_PLATFORM_WIN32_FONTS_H

#include "platform/win32/gdi.h"

namespace deskhunt::win32 {

// The labels' font, created by name ("MS Sans Serif"), bold, 9.75 pt on a
// screen of `dpi` (height -MulDiv(975, dpi, 7200)), in the Cyrillic
// character set, so that the font mapper picks a face with the captions'
// letters.
FontHandle CreateLabelFont(int dpi);

// Command1 has no font of its own: it gets the system's user-interface
// font for `dpi`, which (unlike the raw System font a bare BUTTON uses) has
// the caption's Cyrillic letters.
FontHandle CreateButtonFont(int dpi);

}  // namespace deskhunt::win32

#endif
