// The glass sound: asynchronous, one at a time, read afresh at every
// request, the default sound for a file that gives none. Plays into the
// test's own PulseAudio null sink.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

#include "platform/qt/glass_sound.h"

using deskhunt::qt::GlassSound;

namespace {

QString Scratch() {
    const QByteArray dir = qgetenv("DESKHUNT_TEST_DIR");
    return dir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dir);
}

QByteArray Glass() {
    QFile file(QStringLiteral(DESKHUNT_SOURCE_DIR "/Glass3.wav"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile::remove(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class GlassSoundTest : public QObject {
    Q_OBJECT

    int beeps_ = 0;

private slots:
    void init() { beeps_ = 0; }

    // While one sound plays, further requests are refused; after it, the
    // next one plays.
    void oneSoundAtATime() {
        const QString path = Scratch() + "/Glass3.wav";
        Write(path, Glass());
        GlassSound sound([this] { ++beeps_; });
        sound.Play(path.toStdString());
        QVERIFY(sound.Busy());
        sound.Play(path.toStdString());
        QCOMPARE(sound.Accepted(), 1);
        QTRY_COMPARE(sound.Started(), 1);
        QVERIFY(sound.Busy());
        sound.Play(path.toStdString());
        QCOMPARE(sound.Accepted(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!sound.Busy(), 5000);
        sound.Play(path.toStdString());
        QCOMPARE(sound.Accepted(), 2);
        QTRY_COMPARE(sound.Started(), 2);
        QCOMPARE(beeps_, 0);
    }

    // Whatever the path holds when a request comes is what is played.
    void fileIsReadAfreshAtEveryRequest() {
        const QString path = Scratch() + "/replaced.wav";
        GlassSound sound([this] { ++beeps_; });
        Write(path, "not a sound");
        sound.Play(path.toStdString());
        QTRY_COMPARE(beeps_, 1);
        QCOMPARE(sound.Started(), 0);
        Write(path, Glass());
        sound.Play(path.toStdString());
        QTRY_COMPARE(sound.Started(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!sound.Busy(), 5000);
        QFile::remove(path);
        sound.Play(path.toStdString());
        QTRY_COMPARE(beeps_, 2);
        QCOMPARE(sound.Started(), 1);
    }

    void noSoundGivesTheDefaultSound_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("missing") << "missing.wav" << QByteArray();
        QTest::newRow("empty") << "empty.wav" << QByteArray("");
        QTest::newRow("not a wave file") << "text.wav" << QByteArray("RIFF....WAVEfmt nothing here");
        QTest::newRow("header cut short") << "short.wav" << Glass().left(30);
        QTest::newRow("a directory") << "folder.wav" << QByteArray();
        QTest::newRow("a named pipe nobody writes") << "pipe.wav" << QByteArray();
    }
    void noSoundGivesTheDefaultSound() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = Scratch() + "/" + name;
        if (name == "folder.wav") {
            QVERIFY(QDir().mkpath(path));
        } else if (name == "pipe.wav") {
            QFile::remove(path);
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (name != "missing.wav") {
            Write(path, bytes);
        }
        GlassSound sound([this] { ++beeps_; });
        sound.Play(path.toStdString());  // returns at once, even for the pipe
        QTRY_COMPARE(beeps_, 1);
        QCOMPARE(sound.Started(), 0);
        QVERIFY(!sound.Busy());
    }
};

QTEST_MAIN(GlassSoundTest)
#include "glass_sound_test.moc"
