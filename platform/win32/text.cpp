/*
 * Converts in two calls to Windows: the first asks for the length, the second fills a string of
 * just that size. Lengths are passed explicitly, so no terminator is needed in the input or
 * counted in the result.
 */
#include "platform/win32/text.h"

#include <windows.h>

namespace deskhunt::win32 {

std::wstring Utf8ToWide(std::string_view utf8) {
    // A length of 0 is an error to the Windows call, so empty text is answered here.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

namespace {

std::string WideTo(UINT codePage, std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    // The length depends on the code page: U+00E9 takes two bytes in UTF-8.
    const int length =
        WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace

std::string WideToUtf8(std::wstring_view wide) { return WideTo(CP_UTF8, wide); }
std::string WideToAnsi(std::wstring_view wide) { return WideTo(CP_ACP, wide); }

}  // namespace deskhunt::win32
