#include "platform/qt/portal/portal_desktop.h"

#include <QDBusConnection>

#include <cstdio>

#include "platform/qt/portal/portal_picture.h"
#include "platform/qt/portal/portal_problems.h"
#include "platform/qt/portal/portal_screenshot.h"

namespace deskhunt::qt {
namespace {

// The largest output scale a picture of more pixels than the screen's is
// taken from.
constexpr int kMaxPortalScale = 4;

}  // namespace

bool PortalDrawsPointer(QStringView currentDesktop) { return DesktopNamed(currentDesktop, u"KDE"); }

QImage PortalDesktop(const QScreen& screen, QSize device) {
    // A connection of its own: Qt holds back what arrives on the shared
    // session bus connection until the event loop first runs, which is
    // after the copy.
    const QString name = QStringLiteral("deskhunt-screenshot");
    const QRect layout = screen.virtualGeometry();
    // The portal draws at the output's device pixels, which may be more
    // than the screen's here (X's pixels under a scaled XWayland): the
    // picture is then scaled down to fit.
    const QSize expected = PortalPictureSize(layout, screen.geometry(), device);
    PortalPicture got = RequestPortalScreenshot(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name),
                                                expected * kMaxPortalScale);
    QDBusConnection::disconnectFromBus(name);
    if (got.problem.isEmpty()) got = CropToScreen(got.picture, layout, screen.geometry(), device);
    if (!got.problem.isEmpty()) {
        std::fprintf(stderr, "deskhunt: no desktop copy: %s\n", qUtf8Printable(got.problem));
        return QImage();
    }
    return got.picture;
}

}  // namespace deskhunt::qt
