#include "platform/qt/portal/portal_problems.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QStringList>

namespace deskhunt::qt {
namespace {

// What each desktop needs for the portal to take a screenshot.
const QString kInstallHint = QStringLiteral(
    "install xdg-desktop-portal with the backend for your desktop "
    "(xdg-desktop-portal-gnome, xdg-desktop-portal-kde, or xdg-desktop-portal-wlr "
    "with xdg-desktop-portal-gtk)");
// What may make the desktop take the screenshot after all, by desktop.
// GNOME asks in a dialog of its own and names no program there; KDE's
// portal never asks, and fails where KWin has no screenshot effect.
const QString kGnomeAllowHint =
    QStringLiteral("answer Allow when GNOME asks \"Allow Applications to Take Screenshots?\"");
const QString kKdeAllowHint =
    QStringLiteral("KDE's portal takes the screenshot through KWin's screenshot effect, which KWin has only when "
                   "it composes with OpenGL: check that KWin does, and that xdg-desktop-portal-kde runs");
const QString kAllowHint = QStringLiteral(
    "allow Deskhunt to take screenshots in the desktop's privacy settings, and check that the portal's "
    "backend for this desktop can take them");
// GNOME keeps the answer to its screenshot dialog in the permission store,
// for every program outside a sandbox at once (app id ""); its Settings
// list no such program, so the store is the one place to change it.
const QString kPermissionStore = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString kPermissionStorePath = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");
const QString kScreenshotTable = QStringLiteral("screenshot");
const QString kUndoDenyHint =
    QStringLiteral("allow screenshots again with: gdbus call --session --dest %1 --object-path %2 "
                   "--method %1.SetPermission %3 true %3 '' \"['yes']\"")
        .arg(kPermissionStore, kPermissionStorePath, kScreenshotTable);

QString AllowHintHere() { return AllowScreenshotsHint(qEnvironmentVariable("XDG_CURRENT_DESKTOP")); }

// Whether the permission store holds a Deny of screenshots for programs
// outside a sandbox.
bool ScreenshotsDenied(QDBusConnection& bus, std::chrono::milliseconds timeout) {
    QDBusMessage lookup = QDBusMessage::createMethodCall(kPermissionStore, kPermissionStorePath, kPermissionStore,
                                                         QStringLiteral("Lookup"));
    lookup << kScreenshotTable << kScreenshotTable;
    const QDBusMessage reply = bus.call(lookup, QDBus::Block, static_cast<int>(timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    QMap<QString, QStringList> permissions;
    reply.arguments().constFirst().value<QDBusArgument>() >> permissions;
    return permissions.value(QString()).contains(QStringLiteral("no"));
}

QString ShellQuoted(QString text) {
    return u'\'' + text.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

}  // namespace

PortalPicture PortalCallProblem(const QDBusError& error) {
    switch (error.type()) {
        case QDBusError::ServiceUnknown:
            return PortalPicture::Failed(QStringLiteral("no desktop portal on the session bus"), kInstallHint);
        case QDBusError::UnknownMethod:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownObject:
            return PortalPicture::Failed(QStringLiteral("the desktop portal offers no Screenshot for this desktop"),
                           kInstallHint);
        case QDBusError::AccessDenied:
            return PortalPicture::Failed(QStringLiteral("the desktop portal refused the screenshot"), AllowHintHere());
        default:
            return PortalPicture::Failed(QStringLiteral("the screenshot portal failed: %1 (%2)")
                               .arg(error.name(), error.message()),
                           QString());
    }
}

// Why the portal said no, as far as the desktop lets it be told.
PortalPicture PortalRefused(uint code, QDBusConnection& bus, std::chrono::milliseconds timeout) {
    if (ScreenshotsDenied(bus, timeout))
        return PortalPicture::Failed(QStringLiteral("the desktop keeps a Deny of screenshots for every program outside a sandbox"),
                       kUndoDenyHint);
    if (code == 1 && DesktopNamed(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), u"KDE")) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!pictures.isEmpty() && !QFileInfo(pictures).isDir())
            return PortalPicture::Failed(QStringLiteral("the screenshot was cancelled"),
                           QStringLiteral("KDE's portal saves it into the Pictures folder first, and %1 does not "
                                          "exist: create it (mkdir -p %2)")
                               .arg(pictures, ShellQuoted(pictures)));
    }
    if (code == 1) return PortalPicture::Failed(QStringLiteral("the screenshot was refused or cancelled"), AllowHintHere());
    return PortalPicture::Failed(QStringLiteral("the screenshot portal answered that it failed"), AllowHintHere());
}

PortalPicture PortalUnanswered(std::chrono::milliseconds deadline, const QString& ignored) {
    QString why = QStringLiteral("the screenshot portal did not answer within %1 s")
                      .arg(std::chrono::duration<double>(deadline).count());
    if (!ignored.isEmpty())
        why += QStringLiteral(" (an answer from %1, which is not the portal, was ignored)").arg(ignored);
    return PortalPicture::Failed(why, AllowHintHere());
}

PortalPicture PortalNoReply(std::chrono::milliseconds waited) {
    return PortalPicture::Failed(QStringLiteral("the desktop portal did not reply within %1 ms").arg(waited.count()),
                   QStringLiteral("check that xdg-desktop-portal runs"));
}

QString AllowScreenshotsHint(QStringView currentDesktop) {
    // The first of the list that has a way of its own.
    for (const QStringView part : currentDesktop.split(u':')) {
        if (part.compare(u"GNOME", Qt::CaseInsensitive) == 0) return kGnomeAllowHint;
        if (part.compare(u"KDE", Qt::CaseInsensitive) == 0) return kKdeAllowHint;
    }
    return kAllowHint;
}

bool DesktopNamed(QStringView currentDesktop, QStringView name) {
    for (const QStringView part : currentDesktop.split(u':'))
        if (part.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace deskhunt::qt
