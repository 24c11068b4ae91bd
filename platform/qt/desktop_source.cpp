/*
 * Picks between grabbing the screen and asking the portal, and carries out the portal's way:
 * request, crop, report. The choice depends on three plain values alone, which
 * CurrentDesktopSource reads from the running process.
 */
#include "platform/qt/desktop_source.h"

#include <QDBusConnection>
#include <QGuiApplication>

#include <cstdio>

#include "platform/qt/portal_picture.h"
#include "platform/qt/portal_screenshot.h"

namespace deskhunt::qt {

DesktopSource ChooseDesktopSource(QStringView platform, QStringView screenName, bool waylandDisplay) {
    if (platform.startsWith(u"wayland")) return DesktopSource::Portal;
    // Either sign is enough on xcb: a screen named "DP-1" gives Portal when WAYLAND_DISPLAY is set
    // and ScreenGrab when it is not.
    if (platform == u"xcb" && (screenName.startsWith(u"XWAYLAND") || waylandDisplay))
        return DesktopSource::Portal;
    return DesktopSource::ScreenGrab;
}

DesktopSource CurrentDesktopSource(const QScreen& screen) {
    return ChooseDesktopSource(QGuiApplication::platformName(), screen.name(),
                               !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

bool PortalDrawsPointer(QStringView currentDesktop) { return DesktopNamed(currentDesktop, u"KDE"); }

QImage PortalDesktop(const QScreen& screen, QSize device) {
    // A connection of its own: Qt holds back what arrives on the shared
    // session bus connection until the event loop first runs, which is
    // after the copy.
    const QString name = QStringLiteral("deskhunt-screenshot");
    const QRect layout = screen.virtualGeometry();
    PortalPicture got = RequestPortalScreenshot(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, name),
        PortalPictureSize(layout, screen.geometry(), device));
    QDBusConnection::disconnectFromBus(name);
    // Cropping needs a picture, so it is skipped after a failed request. Its result replaces the
    // whole of got, problem included, so the one check below covers both steps.
    if (got.problem.isEmpty()) got = CropToScreen(got.picture, layout, screen.geometry(), device);
    if (!got.problem.isEmpty()) {
        std::fprintf(stderr, "deskhunt: no desktop copy: %s\n", qUtf8Printable(got.problem));
        return QImage();
    }
    return got.picture;
}

}  // namespace deskhunt::qt
