// Runs on the caller's thread and on one short-lived worker thread: the
// worker does the whole D-Bus exchange and owns everything it creates; the
// caller waits for its result under the hand-over's lock, until the
// deadline at most, and then the hand-over is all the two still share.
#include "platform/qt/portal_screenshot.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QImageReader>
#include <QList>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariantMap>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/qt/portal_picture.h"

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

// How far the exchange has come, for the caller that stops waiting.
enum class Stage { Calling, Answering, Reading };

// Between the caller and the worker; the caller may be gone by the time
// the result comes, so the worker holds it too.
struct Handover {
    std::mutex mutex{};
    std::condition_variable done{};
    Stage stage = Stage::Calling;
    QString ignored{};  // a sender whose answer did not count
    std::optional<PortalPicture> result{};
};

// A few answers kept from before the portal's reply named its sender.
constexpr qsizetype kMaxEarlyAnswers = 8;

// Receives the Request's Response on the worker thread. The request's path
// is known to anyone on the bus, so anyone may send one: only the answer
// from the sender that replied to the call is taken.
class ResponseWaiter : public QObject {
    Q_OBJECT

public:
    struct Answer {
        QString sender{};
        uint code = 0;
        QVariantMap results{};
    };
    explicit ResponseWaiter(Handover& handover) : handover_(handover) {}

    std::optional<Answer> taken{};
    QEventLoop loop{};

    // The portal's unique name, from its reply; an answer that came before
    // from that sender is taken now.
    void Expect(const QString& portal) {
        portal_ = portal;
        for (const Answer& answer : early_) {
            if (answer.sender == portal_) {
                taken = answer;
                break;
            }
            Ignore(answer.sender);
        }
        early_.clear();
    }

public slots:
    void Response(uint code, const QVariantMap& results, const QDBusMessage& message) {
        if (taken) return;
        const Answer answer{message.service(), code, results};
        if (portal_.isEmpty()) {
            if (early_.size() < kMaxEarlyAnswers) early_.append(answer);
        } else if (answer.sender == portal_) {
            taken = answer;
            loop.quit();
        } else {
            Ignore(answer.sender);
        }
    }

private:
    // Told at once: the caller may stop waiting at any moment.
    void Ignore(const QString& sender) {
        const std::lock_guard lock(handover_.mutex);
        handover_.ignored = sender;
    }

    Handover& handover_;
    QString portal_{};
    QList<Answer> early_{};
};

QString SenderPathPart(const QString& uniqueName) {
    QString part = uniqueName;
    if (part.startsWith(u':')) part.remove(0, 1);
    return part.replace(u'.', u'_');
}

bool Subscribe(QDBusConnection& bus, const QString& path, ResponseWaiter& waiter, bool on) {
    // Any sender: the portal's unique name may not be known yet.
    const char* slot = SLOT(Response(uint, QVariantMap, QDBusMessage));
    return on ? bus.connect(QString(), path, kRequest, QStringLiteral("Response"), &waiter, slot)
              : bus.disconnect(QString(), path, kRequest, QStringLiteral("Response"), &waiter, slot);
}

PortalPicture Problem(const QString& why, const QString& hint) {
    return {QImage(), hint.isEmpty() ? why : why + QStringLiteral("; ") + hint};
}

PortalPicture CallError(const QDBusError& error) {
    switch (error.type()) {
        case QDBusError::ServiceUnknown:
            return Problem(QStringLiteral("no desktop portal on the session bus"), kInstallHint);
        case QDBusError::UnknownMethod:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownObject:
            return Problem(QStringLiteral("the desktop portal offers no Screenshot for this desktop"),
                           kInstallHint);
        case QDBusError::AccessDenied:
            return Problem(QStringLiteral("the desktop portal refused the screenshot"), kAllowHint);
        default:
            return Problem(QStringLiteral("the screenshot portal failed: %1 (%2)")
                               .arg(error.name(), error.message()),
                           QString());
    }
}

PortalPicture Answered(uint code, const QVariantMap& results, QSize largest, Handover& handover) {
    if (code == 1) return Problem(QStringLiteral("the screenshot was refused or cancelled"), kAllowHint);
    if (code != 0) return Problem(QStringLiteral("the screenshot portal answered that it failed"), kAllowHint);
    {
        const std::lock_guard lock(handover.mutex);
        handover.stage = Stage::Reading;
    }
    return PictureFromAnswerUri(results.value(QStringLiteral("uri")).toString(), largest);
}

PortalPicture Unanswered(std::chrono::milliseconds deadline, const QString& ignored) {
    QString why = QStringLiteral("the screenshot portal did not answer within %1 s")
                      .arg(std::chrono::duration<double>(deadline).count());
    if (!ignored.isEmpty())
        why += QStringLiteral(" (an answer from %1, which is not the portal, was ignored)").arg(ignored);
    return Problem(why, kAllowHint);
}

PortalPicture NoReply(std::chrono::milliseconds waited) {
    return Problem(QStringLiteral("the desktop portal did not reply within %1 ms").arg(waited.count()),
                   QStringLiteral("check that xdg-desktop-portal runs"));
}

// What the caller says when the deadline has passed before the worker's result.
PortalPicture Late(const Handover& handover, PortalTimeouts timeouts) {
    switch (handover.stage) {
        case Stage::Calling: return NoReply(timeouts.deadline);
        case Stage::Answering: return Unanswered(timeouts.deadline, handover.ignored);
        case Stage::Reading: break;
    }
    return Problem(QStringLiteral("the screenshot portal's picture was not read within %1 s")
                       .arg(std::chrono::duration<double>(timeouts.deadline).count()),
                   QString());
}

// The whole exchange, on the worker thread, until `deadline`.
PortalPicture Exchange(QDBusConnection bus, QSize largest, PortalTimeouts timeouts,
                       std::chrono::steady_clock::time_point deadline, Handover& handover) {
    const auto remaining = [deadline] {
        return std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
                        std::chrono::milliseconds(1));
    };
    const QString token = QStringLiteral("deskhunt%1").arg(QRandomGenerator::global()->generate());
    const QString predicted = kPortalPath + QStringLiteral("/request/") +
                              SenderPathPart(bus.baseService()) + u'/' + token;
    ResponseWaiter waiter(handover);
    // Before the call, so that an answer that comes at once is not missed.
    Subscribe(bus, predicted, waiter, true);

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenshot,
                                                       QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("interactive"), false}};
    const std::chrono::milliseconds callTimeout = std::min(timeouts.call, remaining());
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(callTimeout.count()));
    QString path = predicted;
    PortalPicture result;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QDBusError error(reply);
        const bool timedOut = error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout ||
                              error.type() == QDBusError::TimedOut;
        result = timedOut ? NoReply(callTimeout) : CallError(error);
    } else {
        {
            const std::lock_guard lock(handover.mutex);
            handover.stage = Stage::Answering;
        }
        if (!reply.arguments().isEmpty()) {
            const QString given = reply.arguments().constFirst().value<QDBusObjectPath>().path();
            // An older portal names the request otherwise.
            if (!given.isEmpty() && given != predicted) {
                Subscribe(bus, given, waiter, true);
                path = given;
            }
        }
        waiter.Expect(reply.service());
        if (!waiter.taken) {
            QTimer::singleShot(remaining(), &waiter.loop, &QEventLoop::quit);
            waiter.loop.exec();
        }
        if (waiter.taken) {
            result = Answered(waiter.taken->code, waiter.taken->results, largest, handover);
        } else {
            bus.call(QDBusMessage::createMethodCall(kPortalService, path, kRequest,
                                                    QStringLiteral("Close")),
                     QDBus::Block, static_cast<int>(timeouts.call.count()));
            const std::lock_guard lock(handover.mutex);
            result = Unanswered(timeouts.deadline, handover.ignored);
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

PortalPicture RequestPortalScreenshot(QDBusConnection bus, QSize largest, PortalTimeouts timeouts) {
    if (!bus.isConnected())
        return Problem(QStringLiteral("no D-Bus session bus to reach the screenshot portal"),
                       QStringLiteral("start the game from within the desktop session"));
    // For every thread at once, so set here, before the worker decodes.
    QImageReader::setAllocationLimit(PortalAllocationLimitMb(largest));
    const auto deadline = std::chrono::steady_clock::now() + timeouts.deadline;
    const auto handover = std::make_shared<Handover>();
    std::thread([handover, bus, largest, timeouts, deadline] {
        PortalPicture result = Exchange(bus, largest, timeouts, deadline, *handover);
        const std::lock_guard lock(handover->mutex);
        handover->result = std::move(result);
        handover->done.notify_all();
    }).detach();
    std::unique_lock lock(handover->mutex);
    if (handover->done.wait_until(lock, deadline, [&handover] { return handover->result.has_value(); }))
        return *handover->result;
    return Late(*handover, timeouts);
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
