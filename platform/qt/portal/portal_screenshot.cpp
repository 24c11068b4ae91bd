// Runs on the caller's thread and on one short-lived worker thread: the
// worker does the whole D-Bus exchange and owns everything it creates; the
// caller waits for its result under the hand-over's lock, until the
// deadline at most, and then the hand-over is all the two still share.
#include "platform/qt/portal/portal_screenshot.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QFileInfo>
#include <QImageReader>
#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/qt/portal/portal_picture.h"

namespace deskhunt::qt {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

const QString kBus = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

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

// Answers kept from before the portal's unique name was settled: one from
// each of a few senders.
constexpr qsizetype kMaxEarlyAnswers = 8;

// Receives the Request's Response, and each change of the portal name's
// owner, on the worker thread, in the order the bus sent them. The
// request's path is known to anyone on the bus, so anyone may send a
// Response: only the answer from the portal that took the call is taken,
// the unique name that owned the portal's name when the call was answered.
// The bus tells who that is; the reply's sender does not (some Qt versions
// give a blocking call's reply none).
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
    bool portalGone = false;
    QEventLoop loop{};

    // Who owns the portal's name as far as the bus has told (nothing when
    // no one does), and the last who did since the watch began.
    const QString& Owner() const { return owner_; }
    const QString& LastOwner() const { return lastOwner_; }
    void SetOwner(const QString& owner) {
        owner_ = owner;
        if (!owner.isEmpty()) lastOwner_ = owner;
    }

    // The unique name of the portal that took the call; an answer that
    // came before from that sender is taken now.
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
    void NameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
        if (name != kPortalService) return;
        SetOwner(newOwner);
        // The portal that holds the request left the bus, or gave its name
        // to another, which knows nothing of the request.
        if (portal_.isEmpty() || oldOwner != portal_ || newOwner == portal_) return;
        portalGone = true;
        loop.quit();
    }

    void Response(uint code, const QVariantMap& results, const QDBusMessage& message) {
        if (taken) return;
        const Answer answer{message.service(), code, results};
        if (portal_.isEmpty()) {
            // The first from each sender: one that repeats itself pushes no other out.
            const bool known = std::any_of(early_.cbegin(), early_.cend(),
                                           [&answer](const Answer& a) { return a.sender == answer.sender; });
            if (!known && early_.size() < kMaxEarlyAnswers) early_.append(answer);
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
    QString owner_{};
    QString lastOwner_{};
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

// Tells the waiter each change of the portal name's owner.
bool WatchPortal(QDBusConnection& bus, ResponseWaiter& waiter, bool on) {
    const QString signal = QStringLiteral("NameOwnerChanged");
    const char* slot = SLOT(NameOwnerChanged(QString, QString, QString));
    return on ? bus.connect(kBus, kBusPath, kBus, signal, {kPortalService}, QString(), &waiter, slot)
              : bus.disconnect(kBus, kBusPath, kBus, signal, {kPortalService}, QString(), &waiter, slot);
}

// The unique name that owns `name`; nothing when none does, or when the
// bus does not say.
QString NameOwner(QDBusConnection& bus, const QString& name, std::chrono::milliseconds timeout) {
    QDBusMessage ask = QDBusMessage::createMethodCall(kBus, kBusPath, kBus, QStringLiteral("GetNameOwner"));
    ask << name;
    const QDBusMessage reply = bus.call(ask, QDBus::Block, static_cast<int>(timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage) return QString();
    return reply.arguments().value(0).toString();
}

QString AllowHintHere() { return AllowScreenshotsHint(qEnvironmentVariable("XDG_CURRENT_DESKTOP")); }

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
            return Problem(QStringLiteral("the desktop portal refused the screenshot"), AllowHintHere());
        default:
            return Problem(QStringLiteral("the screenshot portal failed: %1 (%2)")
                               .arg(error.name(), error.message()),
                           QString());
    }
}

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

// Why the portal said no, as far as the desktop lets it be told.
PortalPicture Refused(uint code, QDBusConnection& bus, std::chrono::milliseconds timeout) {
    if (ScreenshotsDenied(bus, timeout))
        return Problem(QStringLiteral("the desktop keeps a Deny of screenshots for every program outside a sandbox"),
                       kUndoDenyHint);
    if (code == 1 && DesktopNamed(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), u"KDE")) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!pictures.isEmpty() && !QFileInfo(pictures).isDir())
            return Problem(QStringLiteral("the screenshot was cancelled"),
                           QStringLiteral("KDE's portal saves it into the Pictures folder first, and %1 does not "
                                          "exist: create it (mkdir -p %2)")
                               .arg(pictures, ShellQuoted(pictures)));
    }
    if (code == 1) return Problem(QStringLiteral("the screenshot was refused or cancelled"), AllowHintHere());
    return Problem(QStringLiteral("the screenshot portal answered that it failed"), AllowHintHere());
}

PortalPicture Answered(uint code, const QVariantMap& results, QSize largest, Handover& handover,
                       QDBusConnection& bus, std::chrono::milliseconds timeout) {
    if (code != 0) return Refused(code, bus, timeout);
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
    return Problem(why, AllowHintHere());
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

// The worker's result, for the caller if it still waits; the first counts.
void Publish(Handover& handover, PortalPicture result) {
    const std::lock_guard lock(handover.mutex);
    if (handover.result) return;
    handover.result = std::move(result);
    handover.done.notify_all();
}

// The whole exchange, on the worker thread, until `deadline`; then only the
// wait for a late answer, whose picture is not kept.
void Exchange(QDBusConnection bus, QSize largest, PortalTimeouts timeouts,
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
    // And who owns the portal's name, then every change: whoever owns it
    // once the call is answered is the portal that took it. The watch
    // begins first, so that no change falls between the two.
    WatchPortal(bus, waiter, true);
    waiter.SetOwner(NameOwner(bus, kPortalService, std::min(timeouts.call, remaining())));

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenshot,
                                                       QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("interactive"), false}};
    // A call cut short by the deadline is said to have waited for the deadline.
    const std::chrono::milliseconds callTimeout = std::min(timeouts.call, remaining());
    const std::chrono::milliseconds waited = callTimeout < timeouts.call ? timeouts.deadline : timeouts.call;
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(callTimeout.count()));
    QString path = predicted;
    PortalPicture result;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QDBusError error(reply);
        const bool timedOut = error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout ||
                              error.type() == QDBusError::TimedOut;
        result = timedOut ? NoReply(waited) : CallError(error);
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
        // What the bus told before the reply came (the portal taking its
        // name when the call started it; answers that came early) was
        // queued ahead of the reply: it is taken in now, in its order.
        QCoreApplication::sendPostedEvents(&waiter);
        QString portal = waiter.LastOwner();
        if (portal.isEmpty()) {
            // No news yet of a portal that the call started, as a Qt may
            // queue it behind the reply: the bus is asked again.
            portal = NameOwner(bus, kPortalService, std::min(timeouts.call, remaining()));
            waiter.SetOwner(portal);
        }
        if (!portal.isEmpty()) waiter.Expect(portal);
        // Unless it answered, one that has left or given its name away
        // since it took the call will not answer now.
        if (!waiter.taken && (portal.isEmpty() || waiter.Owner() != portal)) waiter.portalGone = true;
        if (!waiter.taken && !waiter.portalGone) {
            QTimer::singleShot(remaining(), &waiter.loop, &QEventLoop::quit);
            waiter.loop.exec();
        }
        if (waiter.taken) {
            result = Answered(waiter.taken->code, waiter.taken->results, largest, handover, bus, timeouts.call);
        } else if (waiter.portalGone) {
            result = Problem(QStringLiteral("the desktop portal left the session bus before it answered"),
                             QStringLiteral("check that xdg-desktop-portal runs"));
        } else {
            {
                const std::lock_guard lock(handover.mutex);
                result = Unanswered(timeouts.deadline, handover.ignored);
            }
            Publish(handover, result);
            // The request stays open (closing it would not keep the desktop
            // from taking the picture once the person answers): the picture
            // of a late answer is read, which deletes its file, and dropped.
            while (!waiter.taken && !waiter.portalGone) waiter.loop.exec();
            if (waiter.taken && waiter.taken->code == 0)
                PictureFromAnswerUri(waiter.taken->results.value(QStringLiteral("uri")).toString(), largest);
        }
    }
    WatchPortal(bus, waiter, false);
    Subscribe(bus, predicted, waiter, false);
    if (path != predicted) Subscribe(bus, path, waiter, false);
    Publish(handover, std::move(result));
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
        Exchange(bus, largest, timeouts, deadline, *handover);
    }).detach();
    std::unique_lock lock(handover->mutex);
    if (handover->done.wait_until(lock, deadline, [&handover] { return handover->result.has_value(); }))
        return *handover->result;
    return Late(*handover, timeouts);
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

namespace {

// Within a pixel or two: a scale such as 1.25 or 1.5 rounds a side to a
// whole pixel either way.
constexpr int kShapeSlack = 2;
// The factors between what the portal draws at (the output's device
// pixels) and what the screen has here (X's pixels under a scaled XWayland,
// Qt's rounded-up ratio on Wayland): a desktop's scales, and their inverses.
constexpr double kMaxFitScale = 4.0;

// Whether two sizes have the same shape, within the slack on the smaller.
bool SameShape(QSize a, QSize b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    if (a.width() > b.width()) std::swap(a, b);
    const double f = static_cast<double>(b.width()) / a.width();
    return std::abs(b.height() / f - a.height()) <= kShapeSlack;
}

// The part of `whole` that shows the screen, as `device` pixels: the part
// itself where it is that large, or scaled smoothly to that size where it
// is the screen at another scale; a null image where it cannot be the
// screen.
QImage FitToDevice(const QImage& whole, const QRect& layout, const QRect& screen, QSize device) {
    if (layout.isEmpty() || screen.isEmpty() || device.isEmpty()) return QImage();
    if (!SameShape(whole.size(), layout.size())) return QImage();
    // Each side at its own scale, which differ by a rounding at most: the
    // layout's edges are the picture's.
    const double sx = static_cast<double>(whole.width()) / layout.width();
    const double sy = static_cast<double>(whole.height()) / layout.height();
    const auto x = [&](int logical) { return static_cast<int>(std::lround((logical - layout.x()) * sx)); };
    const auto y = [&](int logical) { return static_cast<int>(std::lround((logical - layout.y()) * sy)); };
    QRect part(QPoint(x(screen.x()), y(screen.y())),
               QPoint(x(screen.x() + screen.width()) - 1, y(screen.y() + screen.height()) - 1));
    // Rounding may take the part a pixel or two past the picture's edge.
    const QRect inside = part.intersected(whole.rect());
    if (inside.isEmpty() || part.width() - inside.width() > kShapeSlack ||
        part.height() - inside.height() > kShapeSlack)
        return QImage();
    part = inside;
    if (part.size() == device) return whole.copy(part);
    const double factor = static_cast<double>(device.width()) / part.width();
    if (factor > kMaxFitScale || factor < 1.0 / kMaxFitScale || !SameShape(part.size(), device)) return QImage();
    return whole.copy(part).scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

PortalPicture CropToScreen(const QImage& whole, const QRect& layout, const QRect& screen,
                           QSize device) {
    if (whole.isNull() || layout.isEmpty())
        return Problem(QStringLiteral("the screenshot portal gave an empty picture"), QString());
    QImage picture = FitToDevice(whole, layout, screen, device);
    if (picture.isNull()) {
        return Problem(QStringLiteral("the screenshot is %1 x %2 pixels, which does not show the "
                                      "screen at %3 x %4 device pixels")
                           .arg(whole.width())
                           .arg(whole.height())
                           .arg(device.width())
                           .arg(device.height()),
                       QString());
    }
    picture = picture.convertToFormat(QImage::Format_RGB32);
    if (AllOneColour(picture))
        return Problem(QStringLiteral("the screenshot is all one colour"),
                       QStringLiteral("the desktop gave the portal no picture of the screen"));
    return {picture, QString()};
}

}  // namespace deskhunt::qt

#include "portal_screenshot.moc"
