// Why the screenshot portal gave no picture, in one line, with what the
// user may do about it: install a portal, allow the screenshot, undo a
// Deny kept by the desktop, or check the portal runs. Each line names the
// desktop's own way where XDG_CURRENT_DESKTOP tells which desktop it is.
#ifndef DESKHUNT_PLATFORM_QT_PORTAL_PORTAL_PROBLEMS_H
#define DESKHUNT_PLATFORM_QT_PORTAL_PORTAL_PROBLEMS_H

#include <QDBusConnection>
#include <QDBusError>
#include <QString>
#include <QStringView>

#include <chrono>

#include "platform/qt/portal/portal_picture.h"

namespace deskhunt::qt {

// The method call failed with `error`.
PortalPicture PortalCallProblem(const QDBusError& error);
// The portal answered with the non-zero response `code`; the permission
// store on `bus` is asked, within `timeout`, whether the desktop keeps a
// Deny.
PortalPicture PortalRefused(uint code, QDBusConnection& bus, std::chrono::milliseconds timeout);
// No answer came within `deadline`; `ignored` names a sender whose answer
// was not the portal's, if any.
PortalPicture PortalUnanswered(std::chrono::milliseconds deadline, const QString& ignored);
// The method call had no reply within `waited`.
PortalPicture PortalNoReply(std::chrono::milliseconds waited);

// What the user may do after the desktop refused the screenshot, for the
// desktop that XDG_CURRENT_DESKTOP's value `currentDesktop` names: GNOME's
// way, KDE's, or one for any other.
QString AllowScreenshotsHint(QStringView currentDesktop);

// Whether XDG_CURRENT_DESKTOP's value `currentDesktop` (names split by
// colons) names the desktop `name`, in any case.
bool DesktopNamed(QStringView currentDesktop, QStringView name);

}  // namespace deskhunt::qt

#endif
