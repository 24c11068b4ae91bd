// One game per display. A second game on a display where one runs would
// copy the first's icons into its desktop picture, where nobody can kill
// them, and take the first's keyboard with it when it ends. So the second
// says so in one line and leaves, before it opens a window or reads the
// screen.
//
// The mark is an abstract-namespace Unix socket bound for the game's life,
// named after the user and the display: the kernel frees it when the
// process ends, however it ends (a crash, SIGKILL), so there is nothing to
// clean up and no file is written. It needs no display connection, works
// alike for X11 and Wayland, and two displays hold two games.
#ifndef DESKHUNT_PLATFORM_QT_ONE_GAME_H
#define DESKHUNT_PLATFORM_QT_ONE_GAME_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskhunt::qt {

// The exit status of a game that found another running on its display.
inline constexpr int kAlreadyRunningExitCode = 3;

// X11's DISPLAY ("[host]:number[.screen]") reduced to the server it names:
// the screen is dropped, and "unix" and "localhost" are this machine, as an
// empty host is. A value that is no display name stays as it is.
std::string X11DisplayKey(std::string_view display);

// The Wayland compositor's socket: WAYLAND_DISPLAY ("wayland-0" when
// empty) inside XDG_RUNTIME_DIR, or WAYLAND_DISPLAY itself when it is a
// path.
std::string WaylandDisplayKey(std::string_view waylandDisplay, std::string_view runtimeDir);

// What the game will show on, as the environment tells before Qt starts.
struct DisplayNames {
    bool x11 = false;             // Qt may use its X11 plugin
    bool wayland = false;         // ... or its Wayland one
    std::string display{};        // DISPLAY
    std::string waylandDisplay{}; // WAYLAND_DISPLAY
    std::string runtimeDir{};     // XDG_RUNTIME_DIR
};

// The displays the game claims, each as a key for the socket's name: on
// X11 the X server; on Wayland, and on X11 where WAYLAND_DISPLAY is set
// (Xwayland), the compositor, so that a game on Xwayland and a native one
// see each other. None on Qt's other platforms (offscreen, minimal), which
// show on no display.
std::vector<std::string> ClaimedDisplays(const DisplayNames& names);

// Holds the claim on every display of `keys` until it is destroyed (or the
// process ends). Taken() names the first display already held by another
// game; then nothing is held.
class OneGame {
public:
    OneGame(unsigned int user, const std::vector<std::string>& keys);
    ~OneGame();
    OneGame(const OneGame&) = delete;
    OneGame& operator=(const OneGame&) = delete;

    const std::optional<std::string>& Taken() const { return taken_; }

private:
    std::vector<int> sockets_{};
    std::optional<std::string> taken_{};
};

// The line a second game says, naming the display as the user knows it.
std::string AlreadyRunningLine(std::string_view key);

// The abstract socket's name for `key` (without the leading zero byte):
// short enough for sockaddr_un whatever the key's length.
std::string ClaimName(unsigned int user, std::string_view key);

}  // namespace deskhunt::qt

#endif
