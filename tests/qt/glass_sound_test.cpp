// The glass sound: asynchronous, one at a time, read afresh at every
// request, the default sound for a file that gives none, and never holding
// up the user-interface thread. Plays into the test's own PulseAudio null
// sink and listens to it there.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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


// The longest the user-interface thread may be kept from its events: a
// tick delayed more than this is seen as a stall.
constexpr double kWorstGapMs = 50.0;

enum class Fixture { Missing, Bytes, Huge, HugeRandom, Sox, Directory, Pipe, LinkLoop };

QByteArray RandomBytes(qsizetype n) {
    QByteArray bytes(n, '\0');
    quint32 x = 12345;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// A tone written by sox in the given encoding.
void Sox(const QByteArray& encoding, const QString& path, double seconds = 0.5) {
    QStringList args{"-n"};
    args += QString::fromLatin1(encoding).split(' ');
    args += {path, "synth", QString::number(seconds), "sine", "440", "gain", "-3"};
    QCOMPARE(QProcess::execute("sox", args), 0);
}

constexpr qint64 kHugeBytes = 200ll << 20;

void Make(Fixture fixture, const QString& path, const QByteArray& detail) {
    switch (fixture) {
        case Fixture::Missing: break;
        case Fixture::Bytes: Write(path, detail); break;
        case Fixture::Sox: Sox(detail, path); break;
        case Fixture::Directory: QVERIFY(QDir().mkpath(path)); break;
        case Fixture::Pipe: QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
        case Fixture::LinkLoop:
            QVERIFY(QFile::link(path + ".other", path));
            QVERIFY(QFile::link(path, path + ".other"));
            break;
        case Fixture::Huge: {
            // A wave header that honestly claims 200 MB, a second of the
            // glass sound, then (sparse) silence.
            QByteArray glass = Glass();
            const quint32 dataBytes = static_cast<quint32>(kHugeBytes - 44);
            const quint32 riffBytes = dataBytes + 36;
            for (int i = 0; i < 4; ++i) {
                glass[4 + i] = static_cast<char>(riffBytes >> (8 * i));
                glass[40 + i] = static_cast<char>(dataBytes >> (8 * i));
            }
            Write(path, glass);
            QVERIFY(QFile::resize(path, kHugeBytes));
            break;
        }
        case Fixture::HugeRandom: {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block = RandomBytes(1 << 20);
            for (qint64 written = 0; written < kHugeBytes; written += block.size())
                QCOMPARE(file.write(block), block.size());
            break;
        }
    }
}

// How loud the sound server's sink was, and for how long.
struct Heard {
    double peak = 0;     // loudest sample, 0 to 1
    double seconds = 0;  // time in 10 ms pieces with anything louder than 1 %
};

// Records the test's null sink "t" as the user would hear it, from the
// start of the test on (parec takes a second or two to deliver its first
// samples); Listen() hears what reached the sink since the last call.
class Recorder {
public:
    static constexpr int kRate = 44100;
    bool Start() {
        parec_.start("parec", {"-d", "t.monitor", "--raw", "--format=s16le", "--channels=1",
                               "--rate=" + QString::number(kRate), "--latency-msec=20"});
        if (!parec_.waitForStarted(5000)) return false;
        for (int i = 0; i < 200 && parec_.bytesAvailable() == 0; ++i) parec_.waitForReadyRead(50);
        parec_.readAll();
        return parec_.state() == QProcess::Running;
    }
    ~Recorder() {
        parec_.terminate();
        parec_.waitForFinished(5000);
    }
    Heard Listen() {
        // What the sink played up to now still has to pass parec's latency.
        QTest::qWait(200);
        raw_ += parec_.readAll();
        const auto* samples = reinterpret_cast<const qint16*>(raw_.constData());
        const qsizetype count = raw_.size() / 2;
        Heard heard;
        constexpr qsizetype kPiece = kRate / 100;
        for (qsizetype start = 0; start < count; start += kPiece) {
            int loudest = 0;
            for (qsizetype i = start; i < std::min(count, start + kPiece); ++i)
                loudest = std::max(loudest, std::abs(int{samples[i]}));
            heard.peak = std::max(heard.peak, loudest / 32768.0);
            if (loudest > 327) heard.seconds += 0.01;
        }
        raw_.remove(0, count * 2);
        return heard;
    }

private:
    QProcess parec_{};
    QByteArray raw_{};
};

// A timer on the user-interface thread every 2 ms: the longest time between
// two of its firings is the longest the thread was kept busy.
class UserInterfaceWatch {
public:
    UserInterfaceWatch() {
        clock_.start();
        last_ = 0;
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
        timer_.start(2);
    }
    double WorstGapMs() const { return static_cast<double>(worst_) / 1e6; }
    qint64 Elapsed() const { return clock_.elapsed(); }

private:
    QElapsedTimer clock_{};
    QTimer timer_{};
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

}  // namespace

Q_DECLARE_METATYPE(Fixture)

class GlassSoundTest : public QObject {
    Q_OBJECT

    int beeps_ = 0;
    Recorder recorder_;

private slots:
    void initTestCase() { QVERIFY(recorder_.Start()); }
    void init() {
        beeps_ = 0;
        recorder_.Listen();  // what earlier tests played is not this one's
    }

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

    // Whatever "Glass3.wav" holds, the user-interface thread never waits:
    // a timer on it keeps firing while the request is read, decoded and
    // played. A file with a sound in it is heard at the sound server; any
    // other gives the default sound and nothing reaches the server.
    void anyFileLeavesTheUserInterfaceRunning_data() {
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<bool>("audible");
        const QByteArray glass = Glass();
        QTest::newRow("missing") << Fixture::Missing << QByteArray() << false;
        QTest::newRow("empty") << Fixture::Bytes << QByteArray("") << false;
        QTest::newRow("not a wave file") << Fixture::Bytes << QByteArray("RIFF....WAVEfmt nothing here") << false;
        QTest::newRow("header cut short") << Fixture::Bytes << glass.left(30) << false;
        QTest::newRow("header with no data") << Fixture::Bytes << glass.left(44) << false;
        QTest::newRow("claims more data than there is") << Fixture::Bytes << glass.left(20000) << true;
        QTest::newRow("random bytes") << Fixture::Bytes << RandomBytes(100000) << false;
        QTest::newRow("200 MB, a sound at its start") << Fixture::Huge << QByteArray() << true;
        QTest::newRow("200 MB of random bytes") << Fixture::HugeRandom << QByteArray() << false;
        QTest::newRow("unsigned 8-bit") << Fixture::Sox << QByteArray("-r 44100 -c 1 -e unsigned-integer -b 8") << true;
        QTest::newRow("32-bit float") << Fixture::Sox << QByteArray("-r 44100 -c 2 -e floating-point -b 32") << true;
        QTest::newRow("8 kHz") << Fixture::Sox << QByteArray("-r 8000 -c 1 -e signed-integer -b 16") << true;
        QTest::newRow("IMA ADPCM") << Fixture::Sox << QByteArray("-r 22050 -c 1 -e ima-adpcm") << true;
        QTest::newRow("Microsoft ADPCM") << Fixture::Sox << QByteArray("-r 11025 -c 2 -e ms-adpcm") << true;
        QTest::newRow("six channels at 96 kHz") << Fixture::Sox << QByteArray("-r 96000 -c 6 -e signed-integer -b 24") << true;
        QTest::newRow("a directory") << Fixture::Directory << QByteArray() << false;
        QTest::newRow("a named pipe nobody writes") << Fixture::Pipe << QByteArray() << false;
        QTest::newRow("a symbolic link loop") << Fixture::LinkLoop << QByteArray() << false;
    }
    void anyFileLeavesTheUserInterfaceRunning() {
        QFETCH(Fixture, fixture);
        QFETCH(QByteArray, detail);
        QFETCH(bool, audible);
        const QString dir = Scratch() + "/" + QTest::currentDataTag();
        QVERIFY(QDir(dir).removeRecursively() || !QDir(dir).exists());
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + "/Glass3.wav";
        Make(fixture, path, detail);
        if (QTest::currentTestFailed()) return;

        UserInterfaceWatch watch;
        GlassSound sound([this] { ++beeps_; });
        sound.Play(path.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(beeps_ + sound.Started() + sound.Unplayed() > 0, 10000);
        // A long sound is not waited for to its end.
        QTRY_VERIFY_WITH_TIMEOUT(!sound.Busy() || watch.Elapsed() > 1500, 10000);
        const double worstGapMs = watch.WorstGapMs();
        const Heard heard = recorder_.Listen();
        qInfo("worst gap of the user-interface thread %.1f ms; loudest %.4f, %.2f s heard",
              worstGapMs, heard.peak, heard.seconds);
        QVERIFY2(worstGapMs < kWorstGapMs, qPrintable(QString::number(worstGapMs) + " ms"));
        QCOMPARE(sound.Unplayed(), 0);
        if (audible) {
            QCOMPARE(sound.Started(), 1);
            QCOMPARE(beeps_, 0);
            QVERIFY2(heard.seconds > 0.1, qPrintable(QString::number(heard.seconds)));
        } else {
            QCOMPARE(sound.Started(), 0);
            QCOMPARE(beeps_, 1);
            QCOMPARE(heard.peak, 0.0);
        }
    }

    // A sound server that stops taking samples (its sink suspended) holds a
    // sound for no longer than the sound's length and a grace period; then
    // requests are accepted again.
    void stalledSoundServerDoesNotRefuseSoundsForEver() {
        const QString path = Scratch() + "/stalled.wav";
        Write(path, Glass());
        QCOMPARE(QProcess::execute("pactl", {"suspend-sink", "t", "1"}), 0);
        GlassSound sound([this] { ++beeps_; });
        sound.Play(path.toStdString());
        QTRY_COMPARE(sound.Started(), 1);
        QElapsedTimer held;
        held.start();
        QTRY_VERIFY_WITH_TIMEOUT(!sound.Busy(), 10000);
        QCOMPARE(QProcess::execute("pactl", {"suspend-sink", "t", "0"}), 0);
        qInfo("held for %lld ms", static_cast<long long>(held.elapsed()));
        sound.Play(path.toStdString());
        QCOMPARE(sound.Accepted(), 2);
        QTRY_COMPARE(sound.Started(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!sound.Busy(), 5000);
    }

    // The sound that plays is the file as it was when the request came: the
    // file replaced, emptied or deleted meanwhile cuts nothing short, and the
    // next request reads what is there now.
    void fileChangedWhileItsSoundPlays_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("replaced by another file") << "replace";
        QTest::newRow("emptied in place") << "truncate";
        QTest::newRow("deleted") << "delete";
    }
    void fileChangedWhileItsSoundPlays() {
        QFETCH(QString, change);
        const QString path = Scratch() + "/changing.wav";
        QFile::remove(path);
        Sox("-r 44100 -c 1 -e signed-integer -b 16", path, 1.0);
        UserInterfaceWatch watch;
        GlassSound sound([this] { ++beeps_; });
        sound.Play(path.toStdString());
        QTRY_COMPARE(sound.Started(), 1);
        QTest::qWait(150);
        if (change == "replace") {
            Write(path + ".new", RandomBytes(5000));
            QVERIFY(std::rename(QFile::encodeName(path + ".new").constData(),
                                QFile::encodeName(path).constData()) == 0);
        } else if (change == "truncate") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        } else {
            QVERIFY(QFile::remove(path));
        }
        sound.Play(path.toStdString());  // refused: the first still plays
        QTRY_VERIFY_WITH_TIMEOUT(!sound.Busy(), 5000);
        const Heard heard = recorder_.Listen();
        QVERIFY2(heard.seconds > 0.8, qPrintable(QString::number(heard.seconds) + " s heard"));
        sound.Play(path.toStdString());
        QTRY_COMPARE(beeps_, 1);
        QCOMPARE(sound.Started(), 1);
        QVERIFY(watch.WorstGapMs() < kWorstGapMs);
    }
};

QTEST_MAIN(GlassSoundTest)
#include "glass_sound_test.moc"
