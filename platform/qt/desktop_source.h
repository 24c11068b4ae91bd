// Where the desktop copy comes from. On a real X server Qt grabs the screen
// itself. A Wayland session lets no client read the screen, and an X11
// client on XWayland grabs only black: there the desktop portal is asked.
// When neither gives a picture the playfield keeps its background colour,
// and one line on stderr says why.
#ifndef DESKHUNT_PLATFORM_QT_DESKTOP_SOURCE_H
#define DESKHUNT_PLATFORM_QT_DESKTOP_SOURCE_H

#include <QScreen>
#include <QStringView>

namespace deskhunt::qt {

enum class DesktopSource {
    ScreenGrab,  // QScreen::grabWindow: real X11, and Qt's other platforms
    Portal,      // the screenshot portal: Wayland, and xcb on XWayland
};

// From Qt's platform name, the primary screen's name and whether
// WAYLAND_DISPLAY is set.
DesktopSource ChooseDesktopSource(QStringView platform, QStringView screenName, bool waylandDisplay);
// The same for this process.
DesktopSource CurrentDesktopSource(const QScreen& screen);

}  // namespace deskhunt::qt

#endif
