// The playfield as a real window (under wine on a test X server here):
// its kind of window, the button and its keys, the label font, and the
// rate of Timer1's ticks through the real message loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <string>
#include <thread>

#include "forms/form1_events.h"
#include "game/module1.h"
#include "platform/tick_clock.h"
#include "platform/win32/fonts.h"
#include "platform/win32/playfield.h"
#include "platform/win32/text.h"

namespace deskhunt::win32 {
namespace {

// The whole program, started as WinMain starts it.
struct Game {
    Game() { playfield.Connect(events); module.Main(); }
    Form1 playfield{GetModuleHandleW(nullptr)};
    Module1 module{playfield};
    Form1Events events{module, playfield};
};

// Posts one message from another thread after a delay, as a key press
// arrives while the loop runs; `sent` gets the moment it was posted.
std::thread PostLater(std::chrono::milliseconds delay, HWND target, UINT message, WPARAM wParam,
                      std::chrono::steady_clock::time_point* sent = nullptr) {
    return std::thread([=] {
        std::this_thread::sleep_for(delay);
        if (sent != nullptr) *sent = std::chrono::steady_clock::now();
        PostMessageW(target, message, wParam, 0);
    });
}

// Ticks run so far: the score drains one per tick from the ceiling.
int TicksRun(const Game& game) { return kScoreCeiling - game.module.Score; }

TEST(PlayfieldWindow, IsABorderlessToolWindowCoveringTheScreen) {
    // No frame, title bar or system menu; no task-bar button; the whole
    // primary screen from its top-left corner.
    Game game;
    HWND window = game.playfield.Window();
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
    EXPECT_TRUE(IsWindowVisible(window));
    // A top-level window; its owner is never shown, so no task-bar button
    // comes from either.
    EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
    HWND owner = GetWindow(window, GW_OWNER);
    ASSERT_NE(owner, nullptr);
    EXPECT_FALSE(IsWindowVisible(owner));
    EXPECT_TRUE(GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    wchar_t caption[32]{};
    GetWindowTextW(window, caption, 32);
    EXPECT_STREQ(caption, L"Form1");
}

TEST(PlayfieldWindow, IsLaidOutInThePhysicalPixelsOfItsScreen) {
    // The program declares itself aware of each monitor's resolution, so
    // nothing stretches it as a bitmap: the window and the screen size it
    // reads are physical pixels, and its layout's resolution is the
    // screen's own.
    Game game;
    // (Version 2 where the system knows it; Wine 8 gives version 1.)
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);
    HDC screen = GetDC(nullptr);
    const int screenDpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(game.playfield.Dpi(), screenDpi);
    EXPECT_EQ(int(GetDpiForWindow(game.playfield.Window())), screenDpi);
    EXPECT_DOUBLE_EQ(game.playfield.ScreenWidthTwips(),
                     GetSystemMetrics(SM_CXSCREEN) * 1440.0 / screenDpi);
}

TEST(PlayfieldWindow, Command1IsAPushButtonWithTheFocus) {
    // A real child window at its design place, showing the Cyrillic caption,
    // holding the keyboard focus from the first show on.
    Game game;
    HWND button = game.playfield.Button();
    ASSERT_NE(button, nullptr);
    wchar_t className[16]{};
    GetClassNameW(button, className, 16);
    EXPECT_EQ(std::wstring(className).size(), 6u);
    EXPECT_EQ(CompareStringOrdinal(className, -1, L"Button", -1, TRUE), CSTR_EQUAL);
    EXPECT_EQ(GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    wchar_t caption[64]{};
    GetWindowTextW(button, caption, 64);
    EXPECT_EQ(std::wstring(caption), Utf8ToWide(form1::kCommand1.caption));
    // 105 x 25 at (8, 8) at 96 dpi, by dpi / 96 larger on a finer screen.
    RECT r{};
    GetWindowRect(button, &r);
    const int dpi = game.playfield.Dpi();
    const auto scaled = [&](double pixels) { return int(std::lround(pixels * dpi / 96)); };
    EXPECT_EQ(r.left, scaled(8));
    EXPECT_EQ(r.top, scaled(8));
    EXPECT_EQ(r.right - r.left, scaled(105));
    EXPECT_EQ(r.bottom - r.top, scaled(25));
    EXPECT_EQ(GetFocus(), button);
}

// The CPU time this thread has used so far.
std::chrono::duration<double> ThreadCpu() {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return std::chrono::duration<double>(double(ticks(kernel) + ticks(user)) / 1e7);
}

class PlayfieldTimer : public ::testing::TestWithParam<Form1::TickWait> {};

TEST_P(PlayfieldTimer, TicksSixtyFourTimesASecondUntilEscapeEndsTheRun) {
    // The score drains one per tick: over four seconds of the real loop the
    // drain gives the rate. Then Escape, sent to the playfield itself rather
    // than to the button, ends the run with exit code 0 and no window left.
    // Whichever way the loop waits for a tick, it sleeps in between: it
    // never spins.
    Game game;
    game.module.Score = kScoreCeiling;
    std::chrono::steady_clock::time_point pressed{};
    const auto start = std::chrono::steady_clock::now();
    const auto cpuBefore = ThreadCpu();
    std::thread escape = PostLater(std::chrono::milliseconds(4000), game.playfield.Window(),
                                   WM_KEYDOWN, VK_ESCAPE, &pressed);
    const int exitCode = game.playfield.Run(GetParam());
    const auto cpu = ThreadCpu() - cpuBefore;
    escape.join();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(game.playfield.Window(), nullptr);
    // Up to the press: wine may take a while more to take the window down.
    const double seconds = std::chrono::duration<double>(pressed - start).count();
    const double rate = TicksRun(game) / seconds;
    // Loose on purpose: the test stages share a loaded machine, and the
    // clock's arithmetic is tick_clock_test's to prove; this tells 64 a
    // second from a timer run wild or one that stalls.
    EXPECT_GT(rate, kTicksPerSecond * 0.5) << TicksRun(game) << " ticks in " << seconds << " s";
    EXPECT_LT(rate, kTicksPerSecond * 1.5) << TicksRun(game) << " ticks in " << seconds << " s";
    // Playing takes a tenth of the run here (under wine, on a test X
    // server); a loop that spins, even one whose every wait goes through
    // wineserver, takes four tenths and more.
    EXPECT_LT(cpu.count(), seconds / 4) << cpu.count() << " s of CPU in " << seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(Waits, PlayfieldTimer,
                         ::testing::Values(Form1::TickWait::WaitableTimer,
                                           Form1::TickWait::MessageTimeout),
                         [](const auto& info) {
                             return info.param == Form1::TickWait::WaitableTimer ? "WaitableTimer"
                                                                                     : "MessageTimeout";
                         });

// A key, where it is sent, and whether it presses Command1.
struct KeyCase {
    const char* what;
    WPARAM key;
    bool toButton;
    bool ends;
};

class PlayfieldKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PlayfieldKeys, PressCommand1OrNot) {
    // The key waits in the queue for the loop's first look. A key that
    // presses Command1 ends the run at once; otherwise the run goes on
    // until, a second and a half later, an Escape ends it. The ticks run
    // tell which of the two ended it: none or about 96.
    const KeyCase& c = GetParam();
    Game game;
    game.module.Score = kScoreCeiling;
    HWND target = c.toButton ? game.playfield.Button() : game.playfield.Window();
    ASSERT_TRUE(PostMessageW(target, WM_KEYDOWN, c.key, 0));
    HWND window = game.playfield.Window();
    std::mutex lock;
    std::condition_variable changed;
    bool runEnded = false;
    std::thread escape([&] {
        std::unique_lock held(lock);
        if (!changed.wait_for(held, std::chrono::milliseconds(1500), [&] { return runEnded; }))
            PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    const int exitCode = game.playfield.Run();
    {
        const std::lock_guard held(lock);
        runEnded = true;
    }
    changed.notify_one();
    escape.join();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(game.playfield.Window(), nullptr);
    if (c.ends)
        EXPECT_LT(TicksRun(game), 32) << c.what << " should have ended the run";
    else
        EXPECT_GT(TicksRun(game), 64) << c.what << " should not have ended the run";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PlayfieldKeys,
    ::testing::Values(KeyCase{"Escape on the button", VK_ESCAPE, true, true},
                      KeyCase{"Enter on the focused button", VK_RETURN, true, true},
                      KeyCase{"Enter elsewhere", VK_RETURN, false, false},
                      KeyCase{"a letter", 'A', true, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The Cyrillic text the playfield shows, in one string.
constexpr wchar_t kCyrillic[] = L"\u0412\u044b\u0445\u043e\u0434 \u041d\u0430\u0432\u0435\u0434\u0438";

bool HasEveryGlyph(HFONT font, const wchar_t* text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    WORD glyphs[32]{};
    const int length = lstrlenW(text);
    const DWORD done = GetGlyphIndicesW(dc, text, length, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (done != DWORD(length)) return false;
    for (int i = 0; i < length; ++i)
        if (glyphs[i] == 0xFFFF) return false;
    return true;
}

// Glyph height of a font (its em), in pixels.
int EmPixels(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    return metrics.tmHeight - metrics.tmInternalLeading;
}

TEST(PlayfieldFonts, TheLabelFontIsCyrillicAndHasTheCaptionsLetters) {
    // Created by name with character set 204: the face the mapper gives
    // must be a Cyrillic one, not boxes; 13 pixels at 96 dpi, by dpi / 96
    // more on a finer screen.
    for (int dpi : {96, 120, 144}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        FontHandle font = CreateLabelFont(dpi);
        ASSERT_TRUE(font);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font.get());
        EXPECT_EQ(GetTextCharset(dc), RUSSIAN_CHARSET);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        EXPECT_GE(metrics.tmWeight, FW_BOLD);
        SelectObject(dc, old);
        DeleteDC(dc);
        EXPECT_NEAR(EmPixels(font.get()), 13.0 * dpi / 96, 3.0 * dpi / 96) << "pixels";
        EXPECT_TRUE(HasEveryGlyph(font.get(), kCyrillic));
    }
}

TEST(PlayfieldFonts, TheButtonFontHasTheCaptionsLettersAndGrowsWithTheResolution) {
    FontHandle at96 = CreateButtonFont(96);
    FontHandle at144 = CreateButtonFont(144);
    ASSERT_TRUE(at96);
    ASSERT_TRUE(at144);
    EXPECT_TRUE(HasEveryGlyph(at96.get(), kCyrillic));
    EXPECT_TRUE(HasEveryGlyph(at144.get(), kCyrillic));
    EXPECT_NEAR(EmPixels(at144.get()), EmPixels(at96.get()) * 1.5, 2);
}

}  // namespace
}  // namespace deskhunt::win32
