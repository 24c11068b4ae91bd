// Form2, the picture store: a window that is loaded but never shown. Its only
// content is two arrays of pictures, looked up by index.
#ifndef DESKHUNT_FORMS_FORM2_H
#define DESKHUNT_FORMS_FORM2_H

#include <string_view>

namespace deskhunt::form2 {

constexpr std::string_view kCaption = "Form2";
constexpr int kDesignWidth = 7170, kDesignHeight = 4800;

// Image1(0) the dead icon, 1..25 the live icons, 26 the same image as 25.
constexpr int kIconPictureCount = 27;
constexpr int kDeadIcon = 0;
constexpr int kIconPicturePixels = 32;
// Image2(0..3): the burst frames in playing order.
constexpr int kBurstFrameCount = 4;
constexpr int kBurstFramePixels = 64;

}  // namespace deskhunt::form2

#endif
