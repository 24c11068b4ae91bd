// The desktop copy's source: which one each session gets, the screenshot
// portal's exchange against a stand-in portal on a private session bus
// (each way it can fail, and the picture when it works), and the crop of
// the portal's picture to the screen. Needs no display.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#include "platform/qt/desktop_source.h"
#include "platform/qt/portal_screenshot.h"

using namespace deskhunt::qt;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(deskhunt::qt::DesktopSource)

namespace {

const QString kSource = QStringLiteral(DESKHUNT_SOURCE_DIR);

// A picture with detail everywhere, so that any shift or scaling shows.
QImage Pattern(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y * 3) & 255, (x * 5 ^ y * 11) & 255, (x + y) * 40 & 255));
    return picture;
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
            if (Bus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")))
                return true;
            if (fake_->state() == QProcess::NotRunning) return false;
            QThread::msleep(20);
        }
        return false;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=%1/tests/wayland/bare_bus.conf").arg(kSource),
                    QStringLiteral("--print-address"), QStringLiteral("--nofork")});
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
        const QDeadlineTimer deadline(5s);
        while (!deadline.hasExpired() &&
               Bus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")))
            QThread::msleep(20);
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("test"));
        bus_.kill();
        bus_.waitForFinished();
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
        QTest::newRow("never answers") << QStringList{"silent"} << "did not answer within 0.4 s; allow";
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
        const PortalPicture got = RequestPortalScreenshot(Bus(), {.call = 400ms, .response = 400ms});
        QVERIFY(got.picture.isNull());
        QVERIFY2(got.problem.contains(problem), qPrintable(got.problem));
        QVERIFY2(!got.problem.contains(u'\n'), qPrintable(got.problem));
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    }

    // A request left unanswered is closed, on the path the portal gave.
    void unansweredRequestIsClosed() {
        QVERIFY(StartFake({QStringLiteral("silent")}));
        RequestPortalScreenshot(Bus(), {.call = 1000ms, .response = 300ms});
        const QStringList lines = LogLines(log_);
        QCOMPARE(lines.size(), 2);
        const QString path = lines[0].split(u' ').last();
        QCOMPARE(lines[1], QStringLiteral("close ") + path);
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
        const PortalPicture got = RequestPortalScreenshot(Bus(), {.call = 2000ms, .response = 5000ms});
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

    void noBusSaysSo() {
        const QDBusConnection none =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
        const PortalPicture got = RequestPortalScreenshot(none);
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
        QTest::newRow("scale 1 for a screen at 2") << QSize(64, 32) << QRect(0, 0, 64, 32)
                                                   << QRect(0, 0, 64, 32) << QSize(128, 64) << QRect();
        QTest::newRow("picture of another shape") << QSize(64, 40) << QRect(0, 0, 64, 32)
                                                  << QRect(0, 0, 64, 32) << QSize(64, 32) << QRect();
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
            QCOMPARE(got.picture, picture.copy(part));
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

QTEST_GUILESS_MAIN(PortalTest)
#include "portal_test.moc"
