// The hit sound. Kept apart because <mmsystem.h> defines PlaySound as a
// macro, which would rename Platform::PlaySound wherever both are seen.
#ifndef DESKHUNT_PLATFORM_WIN32_SOUND_H
#define DESKHUNT_PLATFORM_WIN32_SOUND_H

#include <string>

namespace deskhunt::win32 {

// PlaySoundA(path, no module, SND_ASYNC | SND_NOSTOP); the result is ignored.
// The UTF-8 path is handed over in the ANSI code page, as the A function
// wants it.
void PlaySoundFile(const std::string& utf8Path);

}  // namespace deskhunt::win32

#endif
