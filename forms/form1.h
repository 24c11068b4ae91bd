// Form1, the playfield: its design as data. Every front end builds the window
// from these tables; no place, size, colour or text of the playfield is
// written anywhere else.
//
// Places and sizes are in twips, relative to the window's top-left corner.
#ifndef DESKHUNT_FORMS_FORM1_H
#define DESKHUNT_FORMS_FORM1_H

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace deskhunt::form1 {

constexpr int kTwipsPerPixel = 15;

// Twips to whole pixels, to the nearest; a position of -1000 twips becomes
// -67 px. Places are whole numbers of twips, so halves hardly ever occur.
inline int TwipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

inline double PixelsToTwips(int pixels) { return static_cast<double>(pixels) * kTwipsPerPixel; }

// The screen resolution the design's sizes are given for: 15 twips to a
// pixel.
constexpr int kDesignDpi = 96;

// The same at `dpi` dots per inch, where 1440 / dpi twips make a pixel (15
// at 96 dpi, 12 at 120, 10 at 144); to the nearest, halves away from zero.
inline int TwipsToPixels(double twips, int dpi) {
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}
inline double PixelsToTwips(int pixels, int dpi) { return pixels * 1440.0 / dpi; }

// A picture's own size on a screen of `dpi`: scaled by dpi / 96, as the
// labels, fonts and button are.
inline int ScaledPixels(int pixels, int dpi) {
    return static_cast<int>(std::lround(static_cast<double>(pixels) * dpi / kDesignDpi));
}

enum class Kind { PushButton, Timer, Label, Image };

// Which pointer shows over a control.
enum class Pointer {
    Arrow,       // the platform's standard arrow (the push button)
    Form,        // none of its own: the window's pointer shows
    LargeSight,  // the playfield's pointer
    SmallSight,  // the pointer over an icon sprite
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Font {
    std::string_view name{};
    double points = 0;
    int weight = 0;
    int charset = 0;
};

// The font both labels use. Where the platform lacks it, any bold sans-serif
// of about kFallbackFontPixels pixels with Cyrillic letters stands in.
constexpr Font kLabelFont{"MS Sans Serif", 9.75, 700, 204};
constexpr int kFallbackFontPixels = 13;

struct Control {
    std::string_view name{};
    Kind kind = Kind::Image;
    int index = -1;  // element of a control array, -1 for a single control
    int left = 0, top = 0, width = 0, height = 0;
    std::string_view caption{};  // UTF-8
    Rgb background{};
    Rgb foreground{};
    bool singleBorder = false;
    bool centred = false;
    bool labelFont = false;
    bool hasPicture = false;
    Picture picture{};
    Pointer pointer = Pointer::Form;
    bool cancel = false;     // Escape presses it from anywhere
    bool tabStop = false;    // takes the keyboard focus
    int intervalMs = 0;      // timers only
    Sprite sprite = Sprite::Image1;  // image controls: which sprite array
};

constexpr int kIconCount = 20;

constexpr Control kCommand1{
    .name = "Command1", .kind = Kind::PushButton,
    .left = 120, .top = 120, .width = 1575, .height = 375,
    .caption = "Escape - Выход",
    .pointer = Pointer::Arrow, .cancel = true, .tabStop = true};

constexpr Control kTimer1{.name = "Timer1", .kind = Kind::Timer, .intervalMs = 1};

constexpr Control kLabel2{
    .name = "Label2", .kind = Kind::Label,
    .left = 3120, .top = 120, .width = 5895, .height = 375,
    .caption = "Наведи прицел на значок, и он погибнет!",
    .background = {0, 0, 0}, .foreground = {0, 192, 0},
    .singleBorder = true, .centred = true, .labelFont = true};

constexpr Control kImage2{
    .name = "Image2", .kind = Kind::Image,
    .left = 600, .top = 840, .width = 960, .height = 960,
    .hasPicture = true, .picture = {Form2Array::Image2, 0},
    .sprite = Sprite::Image2};

constexpr Control kLabel1{
    .name = "Label1", .kind = Kind::Label,
    .left = 1800, .top = 120, .width = 1215, .height = 375,
    .caption = "< 30000 >",
    .background = {0, 0, 0}, .foreground = {255, 255, 0},
    .singleBorder = true, .centred = true, .labelFont = true};

// Icon sprite i: a grid of five columns and four rows, filled row by row.
constexpr Control IconSprite(int i) {
    return Control{
        .name = "Image1", .kind = Kind::Image, .index = i,
        .left = 2040 + 600 * (i % 5), .top = 960 + 480 * (i / 5),
        .width = 480, .height = 480,
        .hasPicture = true, .picture = {Form2Array::Image1, 10},
        .pointer = Pointer::SmallSight, .sprite = Sprite::Image1};
}

// The controls in their stored order, which is also the stacking order of
// the windowless ones, front-most first. The push button is a window of its
// own and lies in front of all of them; the drawing surface lies behind.
constexpr std::array<Control, 5 + kIconCount> MakeControls() {
    std::array<Control, 5 + kIconCount> controls{kCommand1, kTimer1, kLabel2, kImage2, kLabel1};
    for (int i = kIconCount - 1, slot = 5; i >= 0; --i, ++slot) controls[slot] = IconSprite(i);
    return controls;
}
constexpr auto kControls = MakeControls();

// The window itself.
struct Window {
    std::string_view caption{};
    int designWidth = 0, designHeight = 0;  // client area, replaced at start-up
    Pointer pointer = Pointer::Form;
    bool borderless = false;
    bool showInTaskbar = true;
    bool persistentSurface = false;
};
constexpr Window kWindow{
    .caption = "Form1", .designWidth = 9900, .designHeight = 4200,
    .pointer = Pointer::LargeSight, .borderless = true,
    .showInTaskbar = false, .persistentSurface = true};

}  // namespace deskhunt::form1

#endif
