// The desktop copy from the screenshot portal, for the sessions where
// desktop_source.h chooses it.
#ifndef DESKHUNT_PLATFORM_QT_PORTAL_PORTAL_DESKTOP_H
#define DESKHUNT_PLATFORM_QT_PORTAL_PORTAL_DESKTOP_H

#include <QImage>
#include <QScreen>
#include <QSize>
#include <QStringView>

namespace deskhunt::qt {

// Whether the desktop named by XDG_CURRENT_DESKTOP (a list, split by
// colons) draws the pointer into the portal's screenshots: KDE Plasma's
// portal always does.
bool PortalDrawsPointer(QStringView currentDesktop);

// The picture of `screen` from the session bus's portal, `device` pixels
// large; or a null image, after one line on stderr saying why.
QImage PortalDesktop(const QScreen& screen, QSize device);

}  // namespace deskhunt::qt

#endif
