// Runs on the caller's thread and on one short-lived worker thread: the
// worker does the whole D-Bus exchange and owns everything it creates; the
// caller waits for its result under the hand-over's lock, until the
// deadline at most, and then the hand-over is all the two still share.
#include "platform/qt/portal/portal_screenshot.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QImageReader>
#include <QList>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/qt/portal/portal_picture.h"
#include "platform/qt/portal/portal_problems.h"

namespace deskhunt::qt {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

const QString kBus = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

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

PortalPicture Answered(uint code, const QVariantMap& results, QSize largest, Handover& handover,
                       QDBusConnection& bus, std::chrono::milliseconds timeout) {
    if (code != 0) return PortalRefused(code, bus, timeout);
    {
        const std::lock_guard lock(handover.mutex);
        handover.stage = Stage::Reading;
    }
    return PictureFromAnswerUri(results.value(QStringLiteral("uri")).toString(), largest);
}

// What the caller says when the deadline has passed before the worker's result.
PortalPicture Late(const Handover& handover, PortalTimeouts timeouts) {
    switch (handover.stage) {
        case Stage::Calling: return PortalNoReply(timeouts.deadline);
        case Stage::Answering: return PortalUnanswered(timeouts.deadline, handover.ignored);
        case Stage::Reading: break;
    }
    return PortalPicture::Failed(QStringLiteral("the screenshot portal's picture was not read within %1 s")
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
        result = timedOut ? PortalNoReply(waited) : PortalCallProblem(error);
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
            result = PortalPicture::Failed(QStringLiteral("the desktop portal left the session bus before it answered"),
                             QStringLiteral("check that xdg-desktop-portal runs"));
        } else {
            {
                const std::lock_guard lock(handover.mutex);
                result = PortalUnanswered(timeouts.deadline, handover.ignored);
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

}  // namespace

PortalPicture RequestPortalScreenshot(QDBusConnection bus, QSize largest, PortalTimeouts timeouts) {
    if (!bus.isConnected())
        return PortalPicture::Failed(QStringLiteral("no D-Bus session bus to reach the screenshot portal"),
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

}  // namespace deskhunt::qt

#include "portal_screenshot.moc"
