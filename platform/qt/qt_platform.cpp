/*
 * Works out from the environment which window systems Qt may use, and carries the game's
 * operations to the playfield window, the picture store and the sound. ClaimDisplay and
 * DisplayProblem both rest on QtMayUse and run before QApplication exists. QtPlatform owns the
 * three objects and mostly passes calls on to them.
 */
#include "platform/qt/qt_platform.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/wayland/wayland_output.h"
#include "platform/qt/x11/x11_connection.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace deskhunt::qt {

// Makes the running event loop return 0; without a running loop it does nothing.
void QuitEventLoop() { QCoreApplication::exit(0); }

namespace {

// Unset and empty look the same to callers. The view points into the environment itself, so
// ClaimDisplay copies what it keeps into strings.
std::string_view Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// Qt tries the plugins QT_QPA_PLATFORM lists, separated by ';', in turn;
// left unset it takes Wayland in a Wayland session and X11 elsewhere.
struct QtPlugins {
    bool x11 = false;
    bool wayland = false;
    bool other = false;
};

QtPlugins QtMayUse() {
    const std::string_view platforms = Env("QT_QPA_PLATFORM");
    QtPlugins may;
    // Wayland needs both the session type and a named display; with either lacking, X11 is
    // assumed.
    if (platforms.empty()) {
        (Env("XDG_SESSION_TYPE") == "wayland" && !Env("WAYLAND_DISPLAY").empty() ? may.wayland : may.x11) = true;
        return may;
    }
    std::size_t start = 0;
    while (start <= platforms.size()) {
        // The last entry has no ';', so the end is capped at the size and the next start lies
        // beyond it: "xcb;wayland" gives 0 to 3, then 4 to 11, and start 12 ends the loop.
        const std::size_t end = std::min(platforms.find(';', start), platforms.size());
        const std::string_view one = platforms.substr(start, end - start);
        // "xcb:option=value" passes options to the plugin.
        const std::string_view plugin = one.substr(0, one.find(':'));
        // Wayland is matched by its first seven letters, so "wayland-egl" counts too; an empty
        // entry sets nothing.
        if (plugin == "xcb") may.x11 = true;
        else if (plugin.substr(0, 7) == "wayland") may.wayland = true;
        else if (!plugin.empty()) may.other = true;
        start = end + 1;
    }
    return may;
}

// True only when X11 is the sole choice: with "xcb;wayland" Qt can still turn to the other plugin,
// so an unreachable X server need not be the end.
bool QtWillUseX11() {
    const QtPlugins may = QtMayUse();
    return may.x11 && !may.wayland && !may.other;
}

}  // namespace

OneGame ClaimDisplay() {
    DisplayNames names;
    const QtPlugins may = QtMayUse();
    names.x11 = may.x11;
    names.wayland = may.wayland;
    names.display = std::string(Env("DISPLAY"));
    names.waylandDisplay = std::string(Env("WAYLAND_DISPLAY"));
    names.runtimeDir = std::string(Env("XDG_RUNTIME_DIR"));
    return OneGame(static_cast<unsigned int>(getuid()), ClaimedDisplays(names));
}

std::optional<std::string> DisplayProblem() {
    if (!QtWillUseX11()) return std::nullopt;
    const std::string_view display = Env("DISPLAY");
    // The server is tried first; DISPLAY only decides the wording once that has failed.
    if (X11ServerAnswers()) return std::nullopt;
    if (display.empty()) return "deskhunt: cannot open the display: DISPLAY is not set";
    return "deskhunt: cannot open the display \"" + std::string(display) + "\"";
}

QtPlatform::QtPlatform(std::function<void()> end)
    : form2_(std::make_unique<PictureStore>()),
      form1_(std::make_unique<qt::Form1>(*form2_)),
      sound_(std::make_unique<GlassSound>([] { QApplication::beep(); })),
      end_(std::move(end)) {}

// The window goes before the store whose pictures it shows.
QtPlatform::~QtPlatform() {
    sound_.reset();
    form1_.reset();
    form2_.reset();
}

void QtPlatform::Connect(Form1Events& events) { form1_->SetEvents(&events); }

void QtPlatform::Disconnect() { form1_->SetEvents(nullptr); }

void QtPlatform::SetFormSize(float widthTwips, float heightTwips) {
    form1_->SetFormSize(widthTwips, heightTwips);
}

void QtPlatform::CopyDesktop() { form1_->CopyDesktop(); }

void QtPlatform::Show() { form1_->ShowPlayfield(); }

// The screen's logical size as the compositor means it (wayland_output.h).
double QtPlatform::ScreenWidthTwips() {
    return PrimaryScreenScale().logical.width() * double{form1::kTwipsPerPixel};
}

double QtPlatform::ScreenHeightTwips() {
    return PrimaryScreenScale().logical.height() * double{form1::kTwipsPerPixel};
}

std::string QtPlatform::CurrentDirectory() {
    // With an error code the call reports failure without throwing, and the caller gets an empty
    // string.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

void QtPlatform::PlaySound(const std::string& path) { sound_->Play(path); }

void QtPlatform::UnloadForm1() { form1_->Unload(); }

// The store's pictures are still shared with the playfield's sprites; both
// are released together when the platform goes, after the event loop.
void QtPlatform::UnloadForm2() {}

void QtPlatform::End() {
    // Calling an empty std::function would throw, so End does nothing without one.
    if (end_) end_();
}

}  // namespace deskhunt::qt
