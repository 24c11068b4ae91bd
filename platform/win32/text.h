// Text conversions between the game's UTF-8 and the encodings the Windows
// APIs take: UTF-16 for the W functions, the ANSI code page for the A ones.
#ifndef DESKHUNT_PLATFORM_WIN32_TEXT_H
#define DESKHUNT_PLATFORM_WIN32_TEXT_H

#include <string>
#include <string_view>

namespace deskhunt::win32 {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
// For the A functions (PlaySoundA): characters the ANSI code page lacks
// become the code page's default character.
std::string WideToAnsi(std::wstring_view wide);

}  // namespace deskhunt::win32

#endif
