/*
 * Keeps the choice of source a pure function of three values, which CurrentDesktopSource reads
 * from the running application.
 */
#include "platform/qt/desktop_source.h"

#include <QGuiApplication>

namespace deskhunt::qt {

DesktopSource ChooseDesktopSource(QStringView platform, QStringView screenName, bool waylandDisplay) {
    if (platform.startsWith(u"wayland")) return DesktopSource::Portal;
    // Either sign is enough under xcb; a WAYLAND_DISPLAY that is set but empty counts as absent.
    if (platform == u"xcb" && (screenName.startsWith(u"XWAYLAND") || waylandDisplay))
        return DesktopSource::Portal;
    return DesktopSource::ScreenGrab;
}

DesktopSource CurrentDesktopSource(const QScreen& screen) {
    return ChooseDesktopSource(QGuiApplication::platformName(), screen.name(),
                               !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

}  // namespace deskhunt::qt
