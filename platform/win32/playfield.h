// The Win32 front end's Form1: one borderless top-level window whose
// windowless controls (labels, images) are drawn and hit-tested by hand from
// Form1's design table, with Command1 as a real push button; its events;
// and the operations the game performs on it and on the system. The rest
// has a file of its own, one job each, as on the Qt side: message_loop
// (Timer1's ticks), compositor (the pixels of a repaint), desktop_copy (the
// surface and the copy into it), picture_store (Form2), and the scene and
// the forwarding to it in platform/.
//
// Everything runs on the one thread of the message loop.
#ifndef DESKHUNT_PLATFORM_WIN32_PLAYFIELD_H
#define DESKHUNT_PLATFORM_WIN32_PLAYFIELD_H

#include <windows.h>

#include <memory>
#include <string>

#include "forms/form1_events.h"
#include "platform/playfield_rules.h"
#include "platform/scene.h"
#include "platform/scene_platform.h"
#include "platform/win32/compositor.h"
#include "platform/win32/gdi.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/picture_store.h"

namespace deskhunt::win32 {

// Command1's control identifier; also what a press sends as WM_COMMAND.
constexpr int kCommand1Id = 1;

class Form1 final : public ScenePlatform {
public:
    // Loads Form1 (its window created hidden, at its design size) and then
    // Form2 (the pictures, from the resources of `module`).
    explicit Form1(HINSTANCE module);
    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Where the window's events go. Set before the first message is pumped.
    void Connect(Form1Events& events) { events_ = &events; }

    using TickWait = win32::TickWait;
    // Pumps messages and raises Timer1 until End() (message_loop.h);
    // returns the exit code.
    int Run(TickWait wait = TickWait::WaitableTimer);

    HWND Window() const { return window_; }
    HWND Button() const { return button_; }
    // The screen's dots per inch the playfield is laid out for.
    int Dpi() const { return dpi_; }
    // Form2, while it is loaded.
    const PictureStore* Store() const { return store_.get(); }
    // The picture object a sprite is drawn from.
    const PixelImage& SpritePicture(Sprite sprite, int index);

    // Platform, beyond what goes to the scene.
    void SetFormSize(float widthTwips, float heightTwips) override;
    void CopyDesktop() override;
    void Show() override;
    double ScreenWidthTwips() override;
    double ScreenHeightTwips() override;
    std::string CurrentDirectory() override;
    void PlaySound(const std::string& path) override;
    void UnloadForm1() override;
    void UnloadForm2() override;
    void End() override;

protected:
    Scene& Controls() override { return scene_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    // Keys that press Command1 wherever the focus is: true if consumed.
    bool PressesCommand1(const MSG& msg) const;
    void Tick(int count);
    void OnMouseMove(WPARAM keys, int x, int y);
    bool OnSetCursor(HWND over, int hitCode);
    void OnPaint();
    // Tells the window what changed since the last time, then repaints it
    // once: one paint per event, over exactly what changed.
    void Repaint();
    void ResizeSurface(int width, int height);
    const PixelImage& PictureOf(const Element& element) const;
    int Pixels(double twips) const { return form1::TwipsToPixels(twips, dpi_); }

    HINSTANCE module_ = nullptr;
    int dpi_ = form1::kDesignDpi;
    HWND owner_ = nullptr;       // hidden for good
    HWND window_ = nullptr;
    HWND button_ = nullptr;
    FontHandle labelFont_{};
    FontHandle buttonFont_{};
    CursorHandle largeSight_{};
    CursorHandle smallSight_{};
    HICON icon_ = nullptr;       // shared resource icon: never destroyed
    HICON smallIcon_ = nullptr;
    Canvas surface_{};           // the persistent drawing surface
    Compositor compositor_{};    // where one repaint is composed
    Scene scene_{};
    std::unique_ptr<PictureStore> store_{};
    Form1Events* events_ = nullptr;
    bool ended_ = false;
    SurfaceClick click_{};
};

}  // namespace deskhunt::win32

#endif
