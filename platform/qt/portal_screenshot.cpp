// Runs on the caller's thread and on one short-lived worker thread: the
// worker does the whole D-Bus exchange and owns everything it creates; the
// caller waits for it and then reads its result.
#include "platform/qt/portal_screenshot.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <cmath>
#include <memory>
#include <optional>

namespace deskhunt::qt {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// What each desktop needs for the portal to take a screenshot.
const QString kInstallHint = QStringLiteral(
    "install xdg-desktop-portal with the backend for your desktop "
    "(xdg-desktop-portal-gnome, xdg-desktop-portal-kde, or xdg-desktop-portal-wlr "
    "with xdg-desktop-portal-gtk)");
const QString kAllowHint = QStringLiteral(
    "allow Deskhunt to take screenshots in the desktop's privacy settings (on GNOME: Settings, Apps)");

// Receives the Request's Response on the worker thread.
class ResponseWaiter : public QObject {
    Q_OBJECT

public:
    std::optional<uint> code{};
    QVariantMap results{};
    QEventLoop loop{};

public slots:
    void Response(uint answer, const QVariantMap& answerResults) {
        if (code) return;
        code = answer;
        results = answerResults;
        loop.quit();
    }
};

QString SenderPathPart(const QString& uniqueName) {
    QString part = uniqueName;
    if (part.startsWith(u':')) part.remove(0, 1);
    return part.replace(u'.', u'_');
}

bool Subscribe(QDBusConnection& bus, const QString& path, ResponseWaiter& waiter, bool on) {
    // Any sender: the answer comes from the portal's unique name.
    const char* slot = SLOT(Response(uint, QVariantMap));
    return on ? bus.connect(QString(), path, kRequest, QStringLiteral("Response"), &waiter, slot)
              : bus.disconnect(QString(), path, kRequest, QStringLiteral("Response"), &waiter, slot);
}

PortalPicture Problem(const QString& why, const QString& hint) {
    return {QImage(), hint.isEmpty() ? why : why + QStringLiteral("; ") + hint};
}

PortalPicture CallError(const QDBusError& error, PortalTimeouts timeouts) {
    switch (error.type()) {
        case QDBusError::ServiceUnknown:
            return Problem(QStringLiteral("no desktop portal on the session bus"), kInstallHint);
        case QDBusError::UnknownMethod:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownObject:
            return Problem(QStringLiteral("the desktop portal offers no Screenshot for this desktop"),
                           kInstallHint);
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
            return Problem(QStringLiteral("the desktop portal did not reply within %1 ms")
                               .arg(timeouts.call.count()),
                           QStringLiteral("check that xdg-desktop-portal runs"));
        case QDBusError::AccessDenied:
            return Problem(QStringLiteral("the desktop portal refused the screenshot"), kAllowHint);
        default:
            return Problem(QStringLiteral("the screenshot portal failed: %1 (%2)")
                               .arg(error.name(), error.message()),
                           QString());
    }
}

PortalPicture Answered(uint code, const QVariantMap& results) {
    if (code == 1) return Problem(QStringLiteral("the screenshot was refused or cancelled"), kAllowHint);
    if (code != 0) return Problem(QStringLiteral("the screenshot portal answered that it failed"), kAllowHint);
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile())
        return Problem(QStringLiteral("the screenshot portal gave no file (\"%1\")").arg(uri.toString()),
                       QString());
    const QString file = uri.toLocalFile();
    QImage picture(file);
    // The picture was taken for the game alone; nothing of it stays behind.
    QFile::remove(file);
    if (picture.isNull())
        return Problem(QStringLiteral("the screenshot portal's picture %1 could not be read").arg(file),
                       QString());
    return {picture, QString()};
}

// The whole exchange, on the worker thread.
PortalPicture Exchange(QDBusConnection bus, PortalTimeouts timeouts) {
    const QString token = QStringLiteral("deskhunt%1").arg(QRandomGenerator::global()->generate());
    const QString predicted = kPortalPath + QStringLiteral("/request/") +
                              SenderPathPart(bus.baseService()) + u'/' + token;
    ResponseWaiter waiter;
    // Before the call, so that an answer that comes at once is not missed.
    Subscribe(bus, predicted, waiter, true);

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenshot,
                                                       QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("interactive"), false}};
    const QDBusMessage reply =
        bus.call(call, QDBus::Block, static_cast<int>(timeouts.call.count()));
    QString path = predicted;
    PortalPicture result;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        result = CallError(QDBusError(reply), timeouts);
    } else {
        if (!reply.arguments().isEmpty()) {
            const QString given = reply.arguments().constFirst().value<QDBusObjectPath>().path();
            // An older portal names the request otherwise.
            if (!given.isEmpty() && given != predicted) {
                Subscribe(bus, given, waiter, true);
                path = given;
            }
        }
        if (!waiter.code) {
            QTimer::singleShot(timeouts.response, &waiter.loop, &QEventLoop::quit);
            waiter.loop.exec();
        }
        if (waiter.code) {
            result = Answered(*waiter.code, waiter.results);
        } else {
            bus.call(QDBusMessage::createMethodCall(kPortalService, path, kRequest,
                                                    QStringLiteral("Close")),
                     QDBus::Block, static_cast<int>(timeouts.call.count()));
            result = Problem(QStringLiteral("the screenshot portal did not answer within %1 s")
                                 .arg(std::chrono::duration<double>(timeouts.response).count()),
                             kAllowHint);
        }
    }
    Subscribe(bus, predicted, waiter, false);
    if (path != predicted) Subscribe(bus, path, waiter, false);
    return result;
}

bool AllOneColour(const QImage& picture) {
    const QRgb first = picture.pixel(0, 0) | 0xff000000u;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] | 0xff000000u) != first) return false;
    }
    return true;
}

}  // namespace

PortalPicture RequestPortalScreenshot(QDBusConnection bus, PortalTimeouts timeouts) {
    if (!bus.isConnected())
        return Problem(QStringLiteral("no D-Bus session bus to reach the screenshot portal"),
                       QStringLiteral("start the game from within the desktop session"));
    PortalPicture result;
    const std::unique_ptr<QThread> worker(
        QThread::create([&result, bus, timeouts] { result = Exchange(bus, timeouts); }));
    worker->start();
    worker->wait();
    return result;
}

PortalPicture CropToScreen(const QImage& whole, const QRect& layout, const QRect& screen,
                           QSize device) {
    if (whole.isNull() || layout.isEmpty())
        return Problem(QStringLiteral("the screenshot portal gave an empty picture"), QString());
    const double scale = static_cast<double>(whole.width()) / layout.width();
    const QRect part(static_cast<int>(std::lround((screen.x() - layout.x()) * scale)),
                     static_cast<int>(std::lround((screen.y() - layout.y()) * scale)),
                     static_cast<int>(std::lround(screen.width() * scale)),
                     static_cast<int>(std::lround(screen.height() * scale)));
    const bool fits = std::lround(layout.height() * scale) == whole.height() &&
                      whole.rect().contains(part);
    if (!fits || part.size() != device) {
        return Problem(QStringLiteral("the screenshot is %1 x %2 pixels, which does not show the "
                                      "screen at %3 x %4 device pixels")
                           .arg(whole.width())
                           .arg(whole.height())
                           .arg(device.width())
                           .arg(device.height()),
                       QString());
    }
    QImage picture = whole.copy(part).convertToFormat(QImage::Format_RGB32);
    if (AllOneColour(picture))
        return Problem(QStringLiteral("the screenshot is all one colour"),
                       QStringLiteral("the desktop gave the portal no picture of the screen"));
    return {picture, QString()};
}

}  // namespace deskhunt::qt

#include "portal_screenshot.moc"
