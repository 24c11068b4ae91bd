// On an X server without MIT-SHM (a remote one, or one that will not share
// memory) the playfield still draws on its own layer, the pixels going in
// the requests, and says so in one line on stderr, once. Run it under
// with_display.sh --without-shm; qt_playfield_without_shm runs the
// playfield's own tests there too.
#include <QApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

#include <cstdio>

#include <xcb/xcb.h>

#include "tests/support/qt_game.h"

class WithoutShmTest : public QObject {
    Q_OBJECT

private slots:
    void saysOneLineAndDrawsOnItsLayer() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11);
        const xcb_query_extension_reply_t* shm =
            xcb_query_extension_reply(x11->connection(), xcb_query_extension(x11->connection(), 7, "MIT-SHM"), nullptr);
        QVERIFY(shm);
        const bool present = shm->present;
        std::free(const_cast<xcb_query_extension_reply_t*>(shm));
        QVERIFY2(!present, "this server has MIT-SHM: run under with_display.sh --without-shm");

        // What the playfield says on stderr while it loads, shows and ticks.
        QTemporaryFile said;
        QVERIFY(said.open());
        std::fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        QVERIFY(dup2(said.handle(), STDERR_FILENO) >= 0);
        {
            deskhunt::testing::QtGame game;
            game.Module().Main();
            const bool shown = QTest::qWaitForWindowExposed(&game.Form1());
            QTRY_VERIFY_WITH_TIMEOUT(game.Hooks().TicksDelivered() > 10, 30000);
            std::fflush(stderr);
            dup2(saved, STDERR_FILENO);
            QVERIFY(shown);
            QVERIFY(game.Hooks().DrawsDirectly());
        }
        close(saved);

        QFile log(said.fileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList ours;
        for (const QByteArray& line : log.readAll().split('\n'))
            if (line.startsWith("deskhunt:")) ours << QString::fromUtf8(line);
        QCOMPARE(ours, QStringList{"deskhunt: MIT-SHM not used, the pixels go in the requests: "
                                   "the X server has no MIT-SHM extension"});
    }
};

QTEST_MAIN(WithoutShmTest)
#include "without_shm_test.moc"
