// The captions and the sound's path on their way to the Windows APIs.
#include <gtest/gtest.h>

#include <windows.h>

#include "forms/form1.h"
#include "platform/win32/text.h"

namespace deskhunt::win32 {
namespace {

TEST(Text, CyrillicCaptionsReachTheWideApisLetterForLetter) {
    // The button's caption from the design, as UTF-16 for CreateWindowExW.
    EXPECT_EQ(Utf8ToWide(form1::kCommand1.caption),
              L"Escape - \u0412\u044b\u0445\u043e\u0434");
    EXPECT_EQ(WideToUtf8(Utf8ToWide(form1::kLabel2.caption)), form1::kLabel2.caption);
    EXPECT_EQ(Utf8ToWide(""), L"");
    EXPECT_EQ(WideToUtf8(L""), "");
}

TEST(Text, AnsiPathsKeepWhatTheCodePageHolds) {
    // PlaySoundA gets the path in the ANSI code page: plain paths pass
    // unchanged, and a letter is kept exactly when the code page has it.
    EXPECT_EQ(WideToAnsi(L"C:\\Games\\Deskhunt\\Glass3.wav"), "C:\\Games\\Deskhunt\\Glass3.wav");
    const std::wstring cyrillic = L"C:\\\u0418\u0433\u0440\u044b\\Glass3.wav";
    const std::string ansi = WideToAnsi(cyrillic);
    if (GetACP() == 1251) {
        EXPECT_EQ(ansi, "C:\\\xC8\xE3\xF0\xFB\\Glass3.wav");
    } else {
        EXPECT_EQ(ansi.size(), cyrillic.size());
        EXPECT_EQ(ansi.substr(ansi.size() - 11), "\\Glass3.wav");
    }
}

}  // namespace
}  // namespace deskhunt::win32
