/*
 * Builds the two fonts for a given dpi: the labels' from the design values in form1, the button's
 * from the system's own metrics. Either handle comes back null when the system gives no font.
 */
#include "platform/win32/fonts.h"

#include "forms/form1.h"
#include "platform/win32/text.h"

namespace deskhunt::win32 {

FontHandle CreateLabelFont(int dpi) {
    const form1::Font& font = form1::kLabelFont;
    // Adding 0.5 before the cast rounds to the nearest hundredth: 9.75 pt gives 975.
    const int hundredthsOfPoint = static_cast<int>(font.points * 100 + 0.5);
    const std::wstring face = Utf8ToWide(font.name);
    // A negative height asks for character height without internal leading; 975 at 96 dpi gives
    // -13.
    return FontHandle(CreateFontW(-MulDiv(hundredthsOfPoint, dpi, 7200), 0, 0, 0, font.weight,
                                  FALSE, FALSE, FALSE, static_cast<DWORD>(font.charset),
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_SWISS, face.c_str()));
}

FontHandle CreateButtonFont(int dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0,
                                    static_cast<UINT>(dpi)))
        return FontHandle(nullptr);
    // These metrics are already scaled for the dpi asked for, so no MulDiv here.
    return FontHandle(CreateFontIndirectW(&metrics.lfMessageFont));
}

}  // namespace deskhunt::win32
