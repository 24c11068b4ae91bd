#include "platform/win32/playfield.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "forms/form1.h"
#include "platform/win32/desktop_copy.h"
#include "platform/win32/fonts.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/sound.h"
#include "platform/win32/text.h"
#include "platform/playfield_rules.h"
#include "platform/tick_clock.h"

namespace deskhunt::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"DeskhuntForm1";

using form1::PixelsToTwips;
using form1::TwipsToPixels;

int MouseButtons(WPARAM keys) {
    return MouseButtonBits(keys & MK_LBUTTON, keys & MK_RBUTTON, keys & MK_MBUTTON);
}

int ShiftState(WPARAM keys) { return ShiftBits(keys & MK_SHIFT, keys & MK_CONTROL, GetKeyState(VK_MENU) < 0); }

CursorHandle LoadSight(HINSTANCE module, int id) {
    return CursorHandle(static_cast<HCURSOR>(
        LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE)));
}

// The resolution of the screen `window` is on (the program is aware of
// each monitor's own): 96 at 100 %, 144 at 150 %.
int WindowDpi(HWND window) {
    if (window != nullptr)
        if (const UINT dpi = GetDpiForWindow(window); dpi > 0) return static_cast<int>(dpi);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : form1::kDesignDpi;
}

std::vector<RECT> RegionRects(HRGN region) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0) return {};
    std::vector<std::byte> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region, size, data) == 0) return {};
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    return {rects, rects + data->rdh.nCount};
}

}  // namespace

Form1::Form1(HINSTANCE module) : module_(module) {
    icon_ = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                          GetSystemMetrics(SM_CXICON),
                                          GetSystemMetrics(SM_CYICON), LR_SHARED));
    smallIcon_ = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &Form1::WindowProc;
    windowClass.hInstance = module;
    windowClass.hIcon = icon_;
    windowClass.hIconSm = smallIcon_;
    windowClass.lpszClassName = kWindowClass;
    // No class cursor and no background brush: WM_SETCURSOR and WM_PAINT do
    // all of it, so nothing flickers in between.
    RegisterClassExW(&windowClass);

    largeSight_ = LoadSight(module, IDC_LARGE_SIGHT);
    smallSight_ = LoadSight(module, IDC_SMALL_SIGHT);

    const form1::Window& design = form1::kWindow;
    const std::wstring caption = Utf8ToWide(design.caption);
    // Owned by a window that is never shown: an owned window has no
    // task-bar button (WS_EX_TOOLWINDOW keeps it out of Alt+Tab too). A
    // window manager gives the keyboard to such a window when it appears,
    // while one that merely asks to skip the task bar is left unfocused and
    // Escape would go nowhere until a click. WS_POPUP gives no frame, title
    // bar or system menu. Created empty at the primary screen's corner,
    // where its resolution is the one to lay it out in.
    owner_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                             nullptr, module, nullptr);
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, caption.c_str(),
                              WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 0, owner_, nullptr, module,
                              this);
    dpi_ = WindowDpi(window_);
    scene_ = Scene(dpi_);
    labelFont_ = CreateLabelFont(dpi_);
    buttonFont_ = CreateButtonFont(dpi_);
    const int width = Pixels(design.designWidth);
    const int height = Pixels(design.designHeight);
    ResizeSurface(width, height);
    if (window_ != nullptr)
        SetWindowPos(window_, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    const form1::Control& command1 = form1::kCommand1;
    const std::wstring buttonCaption = Utf8ToWide(command1.caption);
    button_ = CreateWindowExW(
        0, L"BUTTON", buttonCaption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
        Pixels(command1.left), Pixels(command1.top), Pixels(command1.width),
        Pixels(command1.height), window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCommand1Id)), module, nullptr);
    if (buttonFont_) SendMessageW(button_, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_.get()), FALSE);

    store_ = std::make_unique<PictureStore>(module, dpi_);
    // What a sprite dirties is only where its picture shows.
    for (deskhunt::Form2Array array : {deskhunt::Form2Array::Image1, deskhunt::Form2Array::Image2}) {
        const int count = array == deskhunt::Form2Array::Image1 ? form2::kIconPictureCount : form2::kBurstFrameCount;
        for (int k = 0; k < count; ++k) scene_.SetOpaqueBox({array, k}, OpaqueBox(store_->Get({array, k})));
    }
}

Form1::~Form1() {
    UnloadForm1();
    UnloadForm2();
    UnregisterClassW(kWindowClass, module_);
}

int Form1::Run(TickWait wait) {
    return RunMessageLoop(
        wait, TimerPeriod(form1::kTimer1.intervalMs), [this](int due) { Tick(due); },
        [this](const MSG& msg) {
            if (!PressesCommand1(msg)) return false;
            SendMessageW(window_, WM_COMMAND, MAKEWPARAM(kCommand1Id, BN_CLICKED), reinterpret_cast<LPARAM>(button_));
            return true;
        });
}

bool Form1::PressesCommand1(const MSG& msg) const {
    if (ended_ || window_ == nullptr || msg.message != WM_KEYDOWN) return false;
    // Cancel is True: Escape presses it from anywhere in the window. Enter
    // presses it while it has the focus (Space the button does by itself).
    if (msg.wParam == VK_ESCAPE) return true;
    return msg.wParam == VK_RETURN && msg.hwnd == button_;
}

void Form1::Tick(int count) {
    if (events_ == nullptr) return;
    for (int i = 0; i < count && !ended_; ++i) events_->Timer1_Timer();
    Repaint();
}

LRESULT CALLBACK Form1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Form1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // During creation, and while UnloadForm1 destroys it, the window is no
    // longer (or not yet) the playfield's.
    if (self == nullptr || self->window_ != window)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT Form1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_SETCURSOR:
        if (OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam))) return TRUE;
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        click_.Press(true, scene_.HitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) == nullptr);
        return 0;
    case WM_LBUTTONUP:
        if (click_.Release(true, scene_.HitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) == nullptr) &&
            events_ != nullptr)
            events_->Form_Click();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCommand1Id && HIWORD(wParam) == BN_CLICKED && events_ != nullptr &&
            !ended_)
            events_->Command1_Click();
        return 0;
    case WM_DPICHANGED:
        // The screen's scale changed during the game: the playfield keeps
        // the layout, the pictures and the desktop copy it started with,
        // and stays where it is, over the whole screen.
        return 0;
    case WM_SETFOCUS:
        // The button is the only control that takes the focus; whenever the
        // window is activated it goes back there.
        if (button_ != nullptr) SetFocus(button_);
        return 0;
    case WM_DESTROY:
        // Destroyed from outside (Alt+F4 reaches even a window without a
        // system menu): the playfield is gone, so the program ends too.
        window_ = nullptr;
        button_ = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void Form1::OnMouseMove(WPARAM keys, int x, int y) {
    const Element* element = scene_.HitTest(x, y);
    if (element == nullptr || !element->IsIconSprite() || events_ == nullptr) return;
    const PixelRect& bounds = element->rect;
    events_->Image1_MouseMove(static_cast<std::int16_t>(element->design->index),
                              MouseButtons(keys), ShiftState(keys),
                              static_cast<float>(PixelsToTwips(x - bounds.left, dpi_)),
                              static_cast<float>(PixelsToTwips(y - bounds.top, dpi_)));
    Repaint();
}

bool Form1::OnSetCursor(HWND over, int hitCode) {
    // Over Command1 the button's own class cursor, the standard arrow.
    if (over != window_ || hitCode != HTCLIENT) return false;
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(window_, &point);
    const form1::Pointer pointer = scene_.PointerAt(point.x, point.y);
    HCURSOR cursor = pointer == form1::Pointer::SmallSight ? smallSight_.get() : largeSight_.get();
    SetCursor(cursor != nullptr ? cursor : LoadCursorW(nullptr, IDC_ARROW));
    return true;
}

void Form1::Repaint() {
    if (window_ == nullptr) return;
    for (const PixelRect& rect : scene_.TakeDirtyRects()) {
        if (rect.Empty()) continue;
        const RECT r{rect.left, rect.top, rect.right, rect.bottom};
        InvalidateRect(window_, &r, FALSE);
    }
    UpdateWindow(window_);
}

void Form1::OnPaint() {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetUpdateRgn(window_, region, FALSE);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window_, &paint);
    std::vector<RECT> rects;
    if (kind == SIMPLEREGION || kind == COMPLEXREGION) rects = RegionRects(region);
    if (rects.empty()) rects.push_back(paint.rcPaint);
    for (const RECT& r : rects) {
        const PixelRect area{r.left, r.top, r.right, r.bottom};
        if (area.Empty()) continue;
        if (compositor_.Valid() && surface_.Valid() && store_) {
            compositor_.Compose(surface_, scene_, *store_, labelFont_.get(), area);
            BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, compositor_.Dc(), r.left,
                   r.top, SRCCOPY);
        } else {
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    EndPaint(window_, &paint);
    DeleteObject(region);
}

void Form1::ResizeSurface(int width, int height) {
    Canvas next = GrowSurface(surface_, width, height);
    if (!next.Valid()) return;
    surface_ = std::move(next);
    compositor_.Resize(width, height);
}

const PixelImage& Form1::PictureOf(const Element& element) const {
    static const PixelImage none{};
    return store_ ? store_->Get(element.picture) : none;
}

const PixelImage& Form1::SpritePicture(Sprite sprite, int index) {
    return PictureOf(scene_.SpriteElement(sprite, index));
}

void Form1::SetFormSize(float widthTwips, float heightTwips) {
    if (window_ == nullptr) return;
    const int width = Pixels(widthTwips);
    const int height = Pixels(heightTwips);
    ResizeSurface(width, height);
    SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form1::CopyDesktop() {
    CopyDesktopInto(surface_, Pixels(ScreenWidthTwips()), Pixels(ScreenHeightTwips()));
    if (window_ != nullptr) InvalidateRect(window_, nullptr, FALSE);
}

void Form1::Show() {
    if (window_ == nullptr) return;
    // StartUpPosition: the centre of the screen, for the window's size now;
    // sized to the screen, it covers it from the top-left corner.
    RECT placed{};
    GetWindowRect(window_, &placed);
    const int left = CentredStart(0, GetSystemMetrics(SM_CXSCREEN), placed.right - placed.left);
    const int top = CentredStart(0, GetSystemMetrics(SM_CYSCREEN), placed.bottom - placed.top);
    SetWindowPos(window_, HWND_TOP, left, top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window_);
    SetFocus(button_);
    Repaint();
}

// In physical pixels, as the program is DPI aware, so the desktop copy is
// taken pixel for pixel.
double Form1::ScreenWidthTwips() {
    return PixelsToTwips(GetSystemMetrics(SM_CXSCREEN), dpi_);
}

double Form1::ScreenHeightTwips() {
    return PixelsToTwips(GetSystemMetrics(SM_CYSCREEN), dpi_);
}

std::string Form1::CurrentDirectory() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0) return {};
    std::wstring directory(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, directory.data());
    if (written == 0 || written >= length) return {};
    directory.resize(written);
    return WideToUtf8(directory);
}

void Form1::PlaySound(const std::string& path) { PlaySoundFile(path); }

void Form1::UnloadForm1() {
    if (window_ != nullptr) {
        HWND window = std::exchange(window_, nullptr);
        button_ = nullptr;
        // First nothing of it shows any more (an empty window region takes
        // effect at once); then it goes. Wine with no window manager holds
        // the destroyed window for two seconds, waiting for a manager to
        // withdraw it, and the frozen playfield would stay on the screen
        // that long.
        SetWindowRgn(window, CreateRectRgn(0, 0, 0, 0), TRUE);
        DestroyWindow(window);
    }
    if (owner_ != nullptr) DestroyWindow(std::exchange(owner_, nullptr));
    // A cursor still showing cannot be destroyed.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    largeSight_.reset();
    smallSight_.reset();
    labelFont_.reset();
    buttonFont_.reset();
    surface_ = Canvas();
    compositor_.Resize(0, 0);
}

void Form1::UnloadForm2() { store_.reset(); }

void Form1::End() {
    ended_ = true;
    PostQuitMessage(0);
}

}  // namespace deskhunt::win32
