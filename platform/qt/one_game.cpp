/*
 * Turns the display settings into text keys and claims each by binding an abstract Unix socket
 * whose name is built from the user and the key. ClaimedDisplays picks the keys, ClaimName fits
 * each into a socket address, and the OneGame constructor binds them in order. A name already in
 * use marks the display as taken and gives up the claims made before it; other socket errors are
 * reported and the game goes on without that claim.
 */
#include "platform/qt/one_game.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/qt/fallback.h"

namespace deskhunt::qt {
namespace {

bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// FNV-1a, 64 bits: the same name from every build of the game.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : text) {
        // Through unsigned char, as a signed char above 127 would sign-extend and change the
        // hash's upper bits.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

}  // namespace

std::string X11DisplayKey(std::string_view display) {
    // The last colon, since the host may hold some itself: "::1:0" splits into "::1" and "0".
    // "unix/pc:0.1" ends as "x11:pc:0", and "localhost:10.0" as "x11::10".
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return std::string(display);
    std::string_view host = display.substr(0, colon);
    std::string_view number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (!IsDigits(number)) return std::string(display);
    // "unix/host:0" and "tcp/host:0" name the transport too.
    if (const std::size_t slash = host.find('/'); slash != std::string_view::npos) host = host.substr(slash + 1);
    if (host == "unix" || host == "localhost") host = {};
    return "x11:" + std::string(host) + ":" + std::string(number);
}

std::string WaylandDisplayKey(std::string_view waylandDisplay, std::string_view runtimeDir) {
    const std::string_view name = waylandDisplay.empty() ? std::string_view("wayland-0") : waylandDisplay;
    if (name.front() == '/') return "wayland:" + std::string(name);
    return "wayland:" + std::string(runtimeDir) + "/" + std::string(name);
}

std::vector<std::string> ClaimedDisplays(const DisplayNames& names) {
    std::vector<std::string> keys;
    if (names.x11) keys.push_back(X11DisplayKey(names.display));
    // X11 with WAYLAND_DISPLAY set is Xwayland, as for the desktop copy's
    // source.
    if (names.wayland || (names.x11 && !names.waylandDisplay.empty()))
        keys.push_back(WaylandDisplayKey(names.waylandDisplay, names.runtimeDir));
    return keys;
}

std::string AlreadyRunningLine(std::string_view key) {
    // Only the kind before the first colon goes: "x11::0" is shown as ":0".
    const std::size_t kind = key.find(':');
    return "deskhunt: a game is already running on this display (" +
           std::string(kind == std::string_view::npos ? key : key.substr(kind + 1)) + ")";
}

std::string ClaimName(unsigned int user, std::string_view key) {
    std::string name = "deskhunt/" + std::to_string(user) + "/" + std::string(key);
    // sun_path holds 108 bytes, the leading zero byte among them.
    if (name.size() > sizeof(sockaddr_un::sun_path) - 1) {
        // Sixteen hex digits and the terminating zero.
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(key)));
        name = "deskhunt/" + std::to_string(user) + "/" + hash;
    }
    return name;
}

OneGame::OneGame(unsigned int user, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        const std::string name = ClaimName(user, key);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        // Every byte within the length counts in an abstract name, so it stops at the name's end:
        // 20 characters give 2 + 1 + 20 = 23.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        // Close-on-exec, or a program started from the game could keep the name bound after the
        // game ends. Binding alone holds the name; nothing listens.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            SayFallback(std::string("not checked whether a game runs already: socket: ") + std::strerror(errno));
            continue;
        }
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            sockets_.push_back(fd);
            continue;
        }
        // Kept before close, which may overwrite errno.
        const int error = errno;
        close(fd);
        // The keys must differ from one another, as a repeated one would meet this object's own
        // socket here.
        if (error == EADDRINUSE) {
            taken_ = key;
            break;
        }
        SayFallback(std::string("not checked whether a game runs already: bind: ") + std::strerror(error));
    }
    // Another game holds one of the displays: this one holds none.
    if (taken_) {
        for (const int fd : sockets_) close(fd);
        sockets_.clear();
    }
}

OneGame::~OneGame() {
    for (const int fd : sockets_) close(fd);
}

}  // namespace deskhunt::qt
