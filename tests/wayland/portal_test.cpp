// The desktop copy's source: which one each session gets, the screenshot
// portal's exchange against a stand-in portal on a private session bus
// (each way it can fail, and the picture when it works), and the crop of
// the portal's picture to the screen. Needs no display.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "platform/qt/desktop_source.h"
#include "platform/qt/portal/portal_desktop.h"
#include "platform/qt/portal/portal_picture.h"
#include "platform/qt/portal/portal_problems.h"
#include "platform/qt/portal/portal_screenshot.h"

using namespace deskhunt::qt;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(deskhunt::qt::DesktopSource)

namespace {

const QString kSource = QStringLiteral(DESKHUNT_SOURCE_DIR);
const QString kPortalName = QStringLiteral("org.freedesktop.portal.Desktop");
// The screens' picture the tests ask for: room for the stand-in desktop
// (96 x 40) and for the 64 x 48 pixels of kClaims2GB.
const QSize kLargest(96, 48);

// The 53-byte PNG whose text chunk claims 2 GB: what a decoder that trusts
// it tries to allocate.
const char kClaims2GB[] =
    "89504e470d0a1a0a0000000d49484452000000400000003008020000002e29eb487fffffff74455874436f6d6d656e740078787878";

// A picture with detail everywhere, so that any shift or scaling shows.
QImage Pattern(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y * 3) & 255, (x * 5 ^ y * 11) & 255, (x + y) * 40 & 255));
    return picture;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A PNG whose chunks all fit, with some of its pixels' bytes spoilt.
QByteArray Damaged(QByteArray png) {
    const qsizetype pixels = png.indexOf("IDAT") + 8;
    for (qsizetype i = pixels; i < pixels + 40; ++i) png[i] = static_cast<char>(png[i] ^ 0x5a);
    return png;
}

QStringList LogLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

class PortalTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QProcess bus_;
    QString address_;
    std::unique_ptr<QProcess> fake_;
    QString log_;
    QImage desktop_;
    QString desktopFile_;

    QDBusConnection Bus() { return QDBusConnection(QStringLiteral("test")); }

    // Where the test's bus looks for services to start by their name.
    QString ServiceFile() const {
        return dir_.filePath(QStringLiteral("services/%1.service").arg(kPortalName));
    }

    // The stand-in portal, answering as `mode` says, once it owns its name.
    bool StartFake(const QStringList& mode) {
        fake_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        fake_->setProcessEnvironment(env);
        fake_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fake_->start(kSource + QStringLiteral("/tests/wayland/fake_portal.py"),
                     QStringList{log_} + mode);
        const QDeadlineTimer deadline(10s);
        while (!deadline.hasExpired()) {
            if (Bus().interface()->isServiceRegistered(kPortalName)) return true;
            if (fake_->state() == QProcess::NotRunning) return false;
            QThread::msleep(20);
        }
        return false;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The hints after a refusal name the desktop: none here, unless a
        // test sets one.
        qunsetenv("XDG_CURRENT_DESKTOP");
        // The bare bus, which also starts what a test puts in its services
        // folder, and lets a connection send a reply it was not asked for
        // (as no real bus does: it stands for a reply whose sender Qt does
        // not tell).
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("services"))));
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral(
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig>\n"
                         "  <include>%1/tests/wayland/bare_bus.conf</include>\n"
                         "  <servicedir>%2</servicedir>\n"
                         "  <policy context=\"default\">\n"
                         "    <allow send_type=\"method_return\" send_requested_reply=\"false\"/>\n"
                         "    <allow receive_type=\"method_return\" receive_requested_reply=\"false\"/>\n"
                         "  </policy>\n"
                         "</busconfig>\n")
                         .arg(kSource, dir_.filePath(QStringLiteral("services")))
                         .toUtf8());
        config.close();
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=%1").arg(config.fileName()), QStringLiteral("--print-address"),
                    QStringLiteral("--nofork")});
        QVERIFY(bus_.waitForStarted());
        QVERIFY(bus_.waitForReadyRead(10000));
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        QVERIFY(!address_.isEmpty());
        QVERIFY(QDBusConnection::connectToBus(address_, QStringLiteral("test")).isConnected());
        desktop_ = Pattern(QSize(96, 40));
        desktopFile_ = dir_.filePath(QStringLiteral("desktop.png"));
        QVERIFY(desktop_.save(desktopFile_));
    }

    void init() {
        log_ = dir_.filePath(QStringLiteral("%1.log").arg(QTest::currentDataTag()));
        QFile::remove(log_);
    }

    void cleanup() {
        if (fake_) {
            fake_->kill();
            fake_->waitForFinished();
            fake_.reset();
        }
        // A portal the bus started for a test.
        if (QFile::exists(ServiceFile())) {
            QFile::remove(ServiceFile());
            if (Bus().interface()->isServiceRegistered(kPortalName)) {
                const uint pid = Bus().interface()->servicePid(kPortalName);
                if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
        }
        const QDeadlineTimer deadline(5s);
        while (!deadline.hasExpired() && Bus().interface()->isServiceRegistered(kPortalName)) QThread::msleep(20);
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("test"));
        bus_.kill();
        bus_.waitForFinished();
    }

    // Only KDE's portal draws the pointer into its screenshots; the desktop
    // is told by XDG_CURRENT_DESKTOP, a list.
    void pointerIsDrawnOnlyOnKde_data() {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("KDE") << "KDE" << true;
        QTest::newRow("KDE in a list") << "neon:KDE" << true;
        QTest::newRow("in lower case") << "kde" << true;
        QTest::newRow("GNOME") << "GNOME" << false;
        QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME" << false;
        QTest::newRow("sway") << "sway" << false;
        QTest::newRow("a name that begins so") << "KDE-like" << false;
        QTest::newRow("unset") << "" << false;
    }
    void pointerIsDrawnOnlyOnKde() {
        QFETCH(QString, currentDesktop);
        QFETCH(bool, drawn);
        QCOMPARE(PortalDrawsPointer(currentDesktop), drawn);
    }

    void sourceFollowsThePlatformAndTheScreen_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("waylandDisplay");
        QTest::addColumn<DesktopSource>("source");
        QTest::newRow("X server") << "xcb" << "HDMI-1" << false << DesktopSource::ScreenGrab;
        QTest::newRow("XWayland's screen") << "xcb" << "XWAYLAND0" << false << DesktopSource::Portal;
        QTest::newRow("X11 in a Wayland session") << "xcb" << "HDMI-1" << true << DesktopSource::Portal;
        QTest::newRow("Wayland") << "wayland" << "HEADLESS-1" << true << DesktopSource::Portal;
        QTest::newRow("Wayland with EGL") << "wayland-egl" << "DP-2" << true << DesktopSource::Portal;
        QTest::newRow("offscreen") << "offscreen" << "offscreen" << false << DesktopSource::ScreenGrab;
    }
    void sourceFollowsThePlatformAndTheScreen() {
        QFETCH(QString, platform);
        QFETCH(QString, screen);
        QFETCH(bool, waylandDisplay);
        QFETCH(DesktopSource, source);
        QCOMPARE(ChooseDesktopSource(platform, screen, waylandDisplay), source);
    }

    // Every way the portal can fail gives no picture and one line that
    // says why, soon: the timeouts here are short, the real ones long.
    void failuresSayWhy_data() {
        QTest::addColumn<QStringList>("mode");
        QTest::addColumn<QString>("problem");
        QTest::newRow("portal absent") << QStringList() << "no desktop portal on the session bus; install";
        QTest::newRow("backend absent") << QStringList{"no-screenshot"}
                                        << "offers no Screenshot for this desktop; install";
        QTest::newRow("cancelled") << QStringList{"code", "1"} << "refused or cancelled; allow";
        QTest::newRow("failed") << QStringList{"code", "2"} << "answered that it failed; allow";
        QTest::newRow("denied, as GNOME keeps it")
            << QStringList{"code", "2", "denied"}
            << "keeps a Deny of screenshots for every program outside a sandbox; allow screenshots again with: "
               "gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore "
               "--object-path /org/freedesktop/impl/portal/PermissionStore "
               "--method org.freedesktop.impl.portal.PermissionStore.SetPermission screenshot true screenshot '' "
               "\"['yes']\"";
        QTest::newRow("never answers") << QStringList{"silent"} << "did not answer within 0.6 s; allow";
        QTest::newRow("call never returns") << QStringList{"stall"} << "did not reply within 400 ms";
        QTest::newRow("not a file") << QStringList{"uri", "https://example.org/shot.png"} << "gave no file";
        QTest::newRow("file gone") << QStringList{"uri", "file:///nonexistent/shot.png"}
                                   << "/nonexistent/shot.png could not be read";
    }
    void failuresSayWhy() {
        QFETCH(QStringList, mode);
        QFETCH(QString, problem);
        if (!mode.isEmpty()) QVERIFY(StartFake(mode));
        QElapsedTimer took;
        took.start();
        // The deadline a little beyond the call's timeout, so that the call
        // is given all of its own.
        const PortalPicture got = RequestPortalScreenshot(Bus(), kLargest, {.call = 400ms, .deadline = 600ms});
        QVERIFY(got.picture.isNull());
        QVERIFY2(got.problem.contains(problem), qPrintable(got.problem));
        QVERIFY2(!got.problem.contains(u'\n'), qPrintable(got.problem));
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    }

    // The deadline bounds the whole exchange: a call that would be waited
    // for longer is given up when the deadline comes.
    void deadlineComesBeforeTheCallsTimeout() {
        QVERIFY(StartFake({QStringLiteral("stall")}));
        QElapsedTimer took;
        took.start();
        const PortalPicture got = RequestPortalScreenshot(Bus(), kLargest, {.call = 20000ms, .deadline = 500ms});
        const qint64 ms = took.elapsed();
        QVERIFY(got.picture.isNull());
        QVERIFY2(got.problem.contains(QStringLiteral("did not reply within 500 ms")), qPrintable(got.problem));
        QVERIFY2(ms >= 450 && ms < 1500, qPrintable(QString::number(ms) + " ms"));
    }

    // A person may answer the desktop's dialog after the game stopped
    // waiting, and the desktop then writes the picture all the same: the
    // request stays open, and the late answer's file is read and deleted,
    // also when it holds no picture.
    void lateAnswerLeavesNoFile_data() {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("a picture") << false;
        QTest::newRow("a picture that cannot be decoded") << true;
    }
    void lateAnswerLeavesNoFile() {
        QFETCH(bool, damaged);
        QString picture = desktopFile_;
        if (damaged) {
            picture = dir_.filePath(QStringLiteral("damaged.png"));
            QFile file(picture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(Damaged(ReadAll(desktopFile_)));
        }
        QVERIFY(StartFake({QStringLiteral("late"), QStringLiteral("1000"), picture}));
        const PortalPicture got = RequestPortalScreenshot(Bus(), kLargest, {.call = 1000ms, .deadline = 300ms});
        QVERIFY2(got.problem.contains(QStringLiteral("did not answer within 0.3 s")), qPrintable(got.problem));
        QTRY_COMPARE(LogLines(log_).size(), 2);
        const QStringList lines = LogLines(log_);
        QVERIFY2(lines[1].startsWith(QStringLiteral("answered 0 file://")), qPrintable(lines.join(u'|')));
        const QString file = QUrl(lines[1].split(u' ').last()).toLocalFile();
        QTRY_VERIFY2(!QFile::exists(file), qPrintable(file));
        QCOMPARE(LogLines(log_).size(), 2);  // no Close
    }

    // The game may end while its worker still waits for a late answer.
    void endingWhileARequestIsOpenIsClean() {
        QVERIFY(StartFake({QStringLiteral("silent")}));
        QProcess game;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        game.setProcessEnvironment(env);
        game.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        game.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--exit-while-waiting")});
        QVERIFY(game.waitForFinished(30000));
        QCOMPARE(game.exitStatus(), QProcess::NormalExit);
        QCOMPARE(game.exitCode(), 0);
        QVERIFY(QString::fromUtf8(game.readAllStandardOutput()).contains(QStringLiteral("did not answer within 0.3 s")));
    }

    // While the request is open the wait is long, but a portal that leaves
    // the bus ends it at once, in one line: also one that leaves as soon as
    // it has replied, and one whose name another takes (which knows
    // nothing of the request).
    void portalLeavingEndsTheWait_data() {
        QTest::addColumn<QStringList>("mode");
        QTest::newRow("200 ms after its reply") << QStringList{"vanish", "200"};
        QTest::newRow("as soon as it has replied") << QStringList{"vanish", "0"};
        QTest::newRow("its name taken by another") << QStringList{"replaced", "200"};
    }
    void portalLeavingEndsTheWait() {
        QFETCH(QStringList, mode);
        QVERIFY(StartFake(mode));
        QElapsedTimer took;
        took.start();
        const PortalPicture got = RequestPortalScreenshot(Bus(), kLargest, {.call = 2000ms, .deadline = 60000ms});
        QVERIFY(got.picture.isNull());
        QVERIFY2(got.problem.contains(QStringLiteral("left the session bus before it answered")),
                 qPrintable(got.problem));
        QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    }

    // A cancelled screenshot on KDE names the Pictures folder when it is
    // missing, as KDE's portal saves there first; elsewhere, or with the
    // folder there, the hint is the desktop's own.
    void cancelledNamesAMissingPicturesFolderOnKde_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QString>("problem");
        QTest::newRow("KDE, no folder") << "KDE" << false << "KDE's portal saves it into the Pictures folder first, and %1 does not exist: create it (mkdir -p '%1')";
        QTest::newRow("KDE, folder there") << "KDE" << true << "refused or cancelled; KDE's portal takes the screenshot through KWin's";
        QTest::newRow("GNOME, no folder") << "ubuntu:GNOME" << false << "refused or cancelled; answer Allow when GNOME asks";
        QTest::newRow("sway, no folder") << "sway" << false << "refused or cancelled; allow Deskhunt to take screenshots";
    }
    void cancelledNamesAMissingPicturesFolderOnKde() {
        QFETCH(QString, desktop);
        QFETCH(bool, folderExists);
        QFETCH(QString, problem);
        // The user's folders as XDG names them, in a config of the test's own.
        QTemporaryDir config;
        const QString pictures = config.filePath(QStringLiteral("My Pictures"));
        if (folderExists) QVERIFY(QDir().mkpath(pictures));
        QFile dirs(config.filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write(QStringLiteral("XDG_PICTURES_DIR=\"%1\"\n").arg(pictures).toUtf8());
        dirs.close();
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME"), oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        QVERIFY(StartFake({QStringLiteral("code"), QStringLiteral("1")}));
        const PortalPicture got = RequestPortalScreenshot(Bus(), kLargest, {.call = 2000ms, .deadline = 5000ms});
        qputenv("XDG_CONFIG_HOME", oldConfig);
        qputenv("XDG_CURRENT_DESKTOP", oldDesktop);
        const QString expected = problem.contains(QStringLiteral("%1")) ? problem.arg(pictures) : problem;
        QVERIFY2(got.problem.contains(expected), qPrintable(got.problem));
        QVERIFY2(!got.problem.contains(u'\n'), qPrintable(got.problem));
    }

    // The hint after a refusal is the way of the desktop the game runs on,
    // by the first name in XDG_CURRENT_DESKTOP that has one, and names no
    // other desktop's.
    void refusalHintIsTheDesktopsOwn_data() {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<QString>("says");
        QTest::newRow("GNOME") << "GNOME" << "answer Allow when GNOME asks \"Allow Applications to Take Screenshots?\"";
        QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME" << "when GNOME asks";
        QTest::newRow("GNOME in lower case") << "gnome" << "when GNOME asks";
        QTest::newRow("KDE") << "KDE" << "through KWin's screenshot effect";
        QTest::newRow("KDE first in a list") << "KDE:GNOME" << "through KWin's screenshot effect";
        QTest::newRow("sway") << "sway" << "in the desktop's privacy settings";
        QTest::newRow("a name that begins with GNOME") << "GNOME-Flashback-like" << "in the desktop's privacy settings";
        QTest::newRow("unset") << "" << "in the desktop's privacy settings";
    }
    void refusalHintIsTheDesktopsOwn() {
        QFETCH(QString, currentDesktop);
        QFETCH(QString, says);
        const QString hint = AllowScreenshotsHint(currentDesktop);
        QVERIFY2(hint.contains(says), qPrintable(hint));
        const bool kde = says.contains(QStringLiteral("KWin")), gnome = says.contains(QStringLiteral("GNOME"));
        QVERIFY2(kde || (!hint.contains(QStringLiteral("KDE")) && !hint.contains(QStringLiteral("KWin"))), qPrintable(hint));
        QVERIFY2(gnome || !hint.contains(QStringLiteral("GNOME")), qPrintable(hint));
    }

    // The picture the portal wrote, as it is, asked for without a dialog;
    // the file is gone afterwards. Also when the answer comes before the
    // call has returned.
    void pictureComesThroughAndItsFileGoes_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("answer after the call") << "picture";
        QTest::newRow("answer before the call returns") << "picture-early";
    }
    void pictureComesThroughAndItsFileGoes() {
        QFETCH(QString, mode);
        QVERIFY(StartFake({mode, desktopFile_}));
        const PortalPicture got = RequestPortalScreenshot(Bus(), kLargest, {.call = 2000ms, .deadline = 5000ms});
        QVERIFY2(got.problem.isEmpty(), qPrintable(got.problem));
        QCOMPARE(got.picture.convertToFormat(QImage::Format_RGB32), desktop_);

        const QStringList lines = LogLines(log_);
        QCOMPARE(lines.size(), 2);
        const QStringList call = lines[0].split(u' ');
        QCOMPARE(call.value(1), QStringLiteral("''"));     // no parent window
        QCOMPARE(call.value(2), QStringLiteral("False"));  // not interactive
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_]+$")).match(call.value(3)).hasMatch());
        const QString sender = Bus().baseService().mid(1).replace(u'.', u'_');
        QCOMPARE(call.value(4),
                 QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, call.value(3)));
        const QString file = QUrl(lines[1].split(u' ').last()).toLocalFile();
        QVERIFY(file.startsWith(u'/'));
        QVERIFY2(!QFile::exists(file), qPrintable(file));
    }

    // The portal is whoever owns its name on the bus once the call is
    // answered, however the reply comes: from a portal that the call
    // itself starts, or sent by another connection (some Qt versions give
    // a blocking call's reply no sender at all). Its answer gives the
    // picture, and its file goes.
    void portalIsTheOwnerOfItsName_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("started by the call") << "started";
        QTest::newRow("its reply sent by another connection") << "reply-elsewhere";
    }
    void portalIsTheOwnerOfItsName() {
        QFETCH(QString, how);
        if (how == "started") {
            QVERIFY(!Bus().interface()->isServiceRegistered(kPortalName));
            QFile service(ServiceFile());
            QVERIFY(service.open(QIODevice::WriteOnly));
            service.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2/tests/wayland/fake_portal.py '%3' picture '%4'\n")
                              .arg(kPortalName, kSource, log_, desktopFile_)
                              .toUtf8());
            service.close();
        } else {
            QVERIFY(StartFake({how, desktopFile_}));
        }
        const PortalPicture got = RequestPortalScreenshot(Bus(), kLargest, {.call = 10000ms, .deadline = 15000ms});
        QVERIFY2(got.problem.isEmpty(), qPrintable(got.problem));
        QCOMPARE(got.picture.convertToFormat(QImage::Format_RGB32), desktop_);
        const QStringList lines = LogLines(log_);
        const QString answered = lines.value(lines.size() - 1);
        QVERIFY2(answered.startsWith(QStringLiteral("answered 0 file://")), qPrintable(lines.join(u'|')));
        if (how == "reply-elsewhere") {
            // Not the portal's own connection: the case holds.
            const QString replier = lines.value(1).section(u' ', 1);
            QVERIFY2(lines.value(1).startsWith(QStringLiteral("replied :")), qPrintable(lines.join(u'|')));
            QVERIFY(replier != Bus().interface()->serviceOwner(kPortalName).value());
        }
        const QString file = QUrl(answered.section(u' ', 2)).toLocalFile();
        QVERIFY2(!QFile::exists(file), qPrintable(file));
    }

    // An answer naming anything but a picture of the screens' size is
    // refused, soon and in one line. The portal wrote its file for the game
    // alone, so the file goes all the same, but only a regular file: what
    // is not one (a link, a pipe, a device, a folder, another host's file)
    // is left as it was.
    void refusedAnswersSayWhyAndLeaveNoFile_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("removed");
        QTest::newRow("a named pipe nobody writes") << "pipe" << "is not a regular file" << false;
        QTest::newRow("a directory") << "directory" << "is not a regular file" << false;
        QTest::newRow("a device") << "device" << "/dev/zero is not a regular file" << false;
        QTest::newRow("a link to a picture") << "link" << "is not a regular file" << false;
        QTest::newRow("a file on another host") << "host" << "gave no file" << false;
        QTest::newRow("a text file") << "text" << "is not a PNG picture" << true;
        QTest::newRow("a text chunk claiming 2 GB") << "claims 2 GB" << "declares a chunk tEXt of 2147483647 bytes"
                                                    << true;
        QTest::newRow("a picture cut short") << "cut short" << "declares a chunk IDAT" << true;
        QTest::newRow("a picture with damaged pixels") << "damaged" << "could not be decoded" << true;
        QTest::newRow("a picture larger than the screens") << "larger" << "is 97 x 48 pixels" << true;
        QTest::newRow("more bytes than a screenshot could take") << "too many bytes"
                                                                 << "is larger than a screenshot" << true;
    }
    void refusedAnswersSayWhyAndLeaveNoFile() {
        QFETCH(QString, fixture);
        QFETCH(QString, problem);
        QFETCH(bool, removed);
        const QString path = dir_.filePath(QStringLiteral("answer-") + QTest::currentDataTag());
        QByteArray bytes;
        const QByteArray png = ReadAll(desktopFile_);
        QVERIFY(!png.isEmpty());
        QString uri = QUrl::fromLocalFile(path).toString();
        if (fixture == "pipe") {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (fixture == "directory") {
            QVERIFY(QDir().mkpath(path));
        } else if (fixture == "device") {
            uri = QStringLiteral("file:///dev/zero");
        } else if (fixture == "link") {
            QVERIFY(QFile::link(desktopFile_, path));
        } else if (fixture == "host") {
            bytes = png;
            uri = QStringLiteral("file://elsewhere") + path;
        } else if (fixture == "text") {
            bytes = "my notes\n";
        } else if (fixture == "claims 2 GB") {
            bytes = QByteArray::fromHex(kClaims2GB);
        } else if (fixture == "cut short") {
            bytes = png.left(png.size() / 2);
        } else if (fixture == "damaged") {
            bytes = Damaged(png);
        } else if (fixture == "larger") {
            QBuffer out(&bytes);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(Pattern(QSize(kLargest.width() + 1, kLargest.height())).save(&out, "png"));
        } else if (fixture == "too many bytes") {
            bytes = png.left(33);  // signature and header, then a chunk of padding
            const qint64 padding = static_cast<qint64>(MaxPortalFileBytes(kLargest));
            for (int i = 3; i >= 0; --i) bytes.append(static_cast<char>(padding >> (8 * i)));
            bytes.append("tEXt");
            bytes.append(QByteArray(padding, 'x'));
        }
        if (!bytes.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const QFileInfo before(fixture == "device" ? QStringLiteral("/dev/zero") : path);
        QVERIFY(before.exists() || before.isSymLink());
        QVERIFY(StartFake({QStringLiteral("uri"), uri}));
        QElapsedTimer took;
        took.start();
        const PortalPicture got = RequestPortalScreenshot(Bus(), kLargest, {.call = 2000ms, .deadline = 5000ms});
        QVERIFY(got.picture.isNull());
        QVERIFY2(got.problem.contains(problem), qPrintable(got.problem));
        QVERIFY2(!got.problem.contains(u'\n'), qPrintable(got.problem));
        QVERIFY2(took.elapsed() < 4000, qPrintable(QString::number(took.elapsed())));
        const QFileInfo after(before.filePath());
        if (removed) {
            QVERIFY2(!after.exists() && !after.isSymLink(), qPrintable(before.filePath()));
            return;
        }
        QVERIFY2(after.exists() || after.isSymLink(), qPrintable(before.filePath()));
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isDir(), before.isDir());
        if (!bytes.isEmpty()) QVERIFY(ReadAll(path) == bytes);
        if (fixture == "link") QCOMPARE(ReadAll(desktopFile_), png);
    }

    // The request's path is no secret: another program on the bus may
    // answer it first. Only the answer of the portal that took the call
    // counts; what another one names is not touched.
    void answerFromAnotherSenderIsIgnored_data() {
        QTest::addColumn<bool>("portalAnswers");
        QTest::newRow("and the portal answers after it") << true;
        QTest::newRow("and the portal never answers") << false;
    }
    void answerFromAnotherSenderIsIgnored() {
        QFETCH(bool, portalAnswers);
        const QString victim = dir_.filePath(QStringLiteral("victim-%1.png").arg(portalAnswers));
        QVERIFY(Pattern(QSize(40, 20)).save(victim));
        QStringList mode{QStringLiteral("impostor"), QUrl::fromLocalFile(victim).toString()};
        if (portalAnswers) mode << desktopFile_;
        QVERIFY(StartFake(mode));
        const PortalPicture got = RequestPortalScreenshot(Bus(), kLargest, {.call = 2000ms, .deadline = 1500ms});
        const QStringList lines = LogLines(log_);
        QVERIFY2(lines.size() >= 2 && lines[1].startsWith(QStringLiteral("impostor :")), qPrintable(lines.join(u'|')));
        QVERIFY(QFile::exists(victim));
        if (portalAnswers) {
            QVERIFY2(got.problem.isEmpty(), qPrintable(got.problem));
            QCOMPARE(got.picture.convertToFormat(QImage::Format_RGB32), desktop_);
        } else {
            QVERIFY(got.picture.isNull());
            const QString sender = lines[1].split(u' ').value(1);
            QVERIFY2(got.problem.contains(QStringLiteral("did not answer within 1.5 s (an answer from %1, which "
                                                         "is not the portal, was ignored)")
                                              .arg(sender)),
                     qPrintable(got.problem));
        }
    }

    // The bound on the file leaves room for any PNG of the screens' size:
    // the deepest a desktop writes (16 bits a channel, with alpha), with no
    // compression at all, and of pixels that do not compress.
    void boundsAdmitTheDeepestUncompressedPicture() {
        QImage noise(kLargest, QImage::Format_RGBA64);
        quint32 x = 1;
        for (int y = 0; y < noise.height(); ++y) {
            auto* row = reinterpret_cast<quint16*>(noise.scanLine(y));
            for (int i = 0; i < noise.width() * 4; ++i) row[i] = static_cast<quint16>((x = x * 1664525u + 1013904223u) >> 16);
        }
        QByteArray bytes;
        QBuffer out(&bytes);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QImageWriter writer(&out, "png");
        writer.setCompression(0);
        QVERIFY(writer.write(noise));
        QVERIFY2(static_cast<quint64>(bytes.size()) <= MaxPortalFileBytes(kLargest), qPrintable(QString::number(bytes.size())));
        QImageReader::setAllocationLimit(PortalAllocationLimitMb(kLargest));
        const PortalPicture got = DecodePortalPicture(bytes, kLargest);
        QVERIFY2(got.problem.isEmpty(), qPrintable(got.problem));
        QCOMPARE(got.picture.size(), kLargest);
        QCOMPARE(got.picture.pixelColor(5, 7).rgba64(), noise.pixelColor(5, 7).rgba64());
    }

    void noBusSaysSo() {
        const QDBusConnection none =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
        const PortalPicture got = RequestPortalScreenshot(none, kLargest);
        QVERIFY(got.picture.isNull());
        QVERIFY2(got.problem.startsWith(QStringLiteral("no D-Bus session bus")), qPrintable(got.problem));
        QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    }

    // The portal's picture covers every screen; the screen's part of it is
    // taken at the picture's scale, and must be the screen's device pixels.
    void cropTakesTheScreensPart_data() {
        QTest::addColumn<QSize>("whole");
        QTest::addColumn<QRect>("layout");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("device");
        QTest::addColumn<QRect>("part");  // in the whole picture; empty: refused
        QTest::newRow("one screen") << QSize(64, 32) << QRect(0, 0, 64, 32) << QRect(0, 0, 64, 32)
                                    << QSize(64, 32) << QRect(0, 0, 64, 32);
        QTest::newRow("right of two") << QSize(112, 32) << QRect(0, 0, 112, 32) << QRect(64, 0, 48, 24)
                                      << QSize(48, 24) << QRect(64, 0, 48, 24);
        QTest::newRow("left of the layout's origin")
            << QSize(112, 40) << QRect(-64, -8, 112, 40) << QRect(0, 0, 48, 32) << QSize(48, 32)
            << QRect(64, 8, 48, 32);
        QTest::newRow("scale 2") << QSize(128, 64) << QRect(0, 0, 64, 32) << QRect(0, 0, 64, 32)
                                 << QSize(128, 64) << QRect(0, 0, 128, 64);
        QTest::newRow("scale 2, lower of two") << QSize(64, 96) << QRect(0, 0, 32, 48)
                                               << QRect(0, 16, 32, 32) << QSize(64, 64)
                                               << QRect(0, 32, 64, 64);
        // Of another scale than the screen's device pixels: scaled to fit.
        QTest::newRow("scale 1 for a screen at 2") << QSize(64, 32) << QRect(0, 0, 64, 32)
                                                   << QRect(0, 0, 64, 32) << QSize(128, 64) << QRect(0, 0, 64, 32);
        QTest::newRow("the output's pixels, more than X's at 2")
            << QSize(1920, 1080) << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 540) << QSize(960, 540)
            << QRect(0, 0, 1920, 1080);
        QTest::newRow("the output's pixels, more than X's at 1.5")
            << QSize(1920, 1080) << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 720) << QSize(1280, 720)
            << QRect(0, 0, 1920, 1080);
        QTest::newRow("at 1.5, fewer than Qt's ratio 2")
            << QSize(1920, 1080) << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 720) << QSize(2560, 1440)
            << QRect(0, 0, 1920, 1080);
        QTest::newRow("at 1.25, a side rounded") << QSize(1366, 768) << QRect(0, 0, 1093, 614)
                                                 << QRect(0, 0, 1093, 614) << QSize(1093, 614)
                                                 << QRect(0, 0, 1366, 768);
        QTest::newRow("the right of two at 2, for X's pixels")
            << QSize(224, 64) << QRect(0, 0, 112, 32) << QRect(64, 0, 48, 24) << QSize(48, 24)
            << QRect(128, 0, 96, 48);
        QTest::newRow("picture of another shape") << QSize(64, 40) << QRect(0, 0, 64, 32)
                                                  << QRect(0, 0, 64, 32) << QSize(64, 32) << QRect();
        QTest::newRow("a screen of another shape") << QSize(64, 32) << QRect(0, 0, 64, 32)
                                                   << QRect(0, 0, 64, 32) << QSize(64, 48) << QRect();
        QTest::newRow("five times smaller") << QSize(64, 32) << QRect(0, 0, 64, 32) << QRect(0, 0, 64, 32)
                                            << QSize(320, 160) << QRect();
        QTest::newRow("five times larger") << QSize(320, 160) << QRect(0, 0, 64, 32) << QRect(0, 0, 64, 32)
                                           << QSize(64, 32) << QRect();
        QTest::newRow("screen outside the picture") << QSize(64, 32) << QRect(0, 0, 64, 32)
                                                    << QRect(32, 0, 64, 32) << QSize(64, 32) << QRect();
    }
    void cropTakesTheScreensPart() {
        QFETCH(QSize, whole);
        QFETCH(QRect, layout);
        QFETCH(QRect, screen);
        QFETCH(QSize, device);
        QFETCH(QRect, part);
        const QImage picture = Pattern(whole);
        const PortalPicture got = CropToScreen(picture, layout, screen, device);
        if (part.isEmpty()) {
            QVERIFY(got.picture.isNull());
            QVERIFY2(got.problem.contains(QStringLiteral("does not show the screen")), qPrintable(got.problem));
        } else {
            QVERIFY2(got.problem.isEmpty(), qPrintable(got.problem));
            QImage expected = picture.copy(part);
            if (part.size() != device)
                expected = expected.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            QCOMPARE(got.picture, expected.convertToFormat(QImage::Format_RGB32));
        }
    }

    // What a grab through XWayland gives: all black; and no picture at all.
    void cropRefusesPicturesThatShowNothing_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QString>("problem");
        QImage black(64, 32, QImage::Format_RGB32);
        black.fill(Qt::black);
        QImage grey(64, 32, QImage::Format_ARGB32);
        grey.fill(QColor(128, 128, 128, 255));
        QTest::newRow("all black") << black << "all one colour";
        QTest::newRow("all grey") << grey << "all one colour";
        QTest::newRow("none") << QImage() << "empty picture";
    }
    void cropRefusesPicturesThatShowNothing() {
        QFETCH(QImage, picture);
        QFETCH(QString, problem);
        const PortalPicture got = CropToScreen(picture, QRect(0, 0, 64, 32), QRect(0, 0, 64, 32), QSize(64, 32));
        QVERIFY(got.picture.isNull());
        QVERIFY2(got.problem.contains(problem), qPrintable(got.problem));
    }

    // One pixel that differs is enough to be a desktop.
    void cropKeepsAPictureWithOneOtherPixel() {
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(Qt::black);
        picture.setPixel(63, 31, qRgb(0, 0, 1));
        const PortalPicture got = CropToScreen(picture, QRect(0, 0, 64, 32), QRect(0, 0, 64, 32), QSize(64, 32));
        QVERIFY2(got.problem.isEmpty(), qPrintable(got.problem));
        QCOMPARE(got.picture, picture);
    }
};

// With --exit-while-waiting, a stand-in for the game that gives up on a
// request the portal keeps open and then ends, its worker still waiting for
// a late answer: the end must be clean.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArrayView(argv[1]) == "--exit-while-waiting") {
        const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("game"));
        const PortalPicture got = RequestPortalScreenshot(bus, kLargest, {.call = 2000ms, .deadline = 300ms});
        QDBusConnection::disconnectFromBus(QStringLiteral("game"));
        std::printf("%s\n", qPrintable(got.problem));
        return 0;
    }
    PortalTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "portal_test.moc"
