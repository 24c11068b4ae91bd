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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/qt/sound/glass_sound.h"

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

enum class Fixture { Missing, Bytes, Huge, HugeRandom, Sox, Long, Directory, Pipe, LinkLoop };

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

// A 16-bit mono PCM wave file of the given samples.
QByteArray Wave(const std::vector<qint16>& samples, int rate) {
    QByteArray out;
    const auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) out.append(char(v >> (8 * i))); };
    const auto u16 = [&](quint16 v) { out.append(char(v)); out.append(char(v >> 8)); };
    const quint32 data = static_cast<quint32>(samples.size() * 2);
    out.append("RIFF");
    u32(36 + data);
    out.append("WAVEfmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<quint32>(rate));
    u32(static_cast<quint32>(rate * 2));
    u16(2);
    u16(16);
    out.append("data");
    u32(data);
    for (qint16 v : samples) u16(static_cast<quint16>(v));
    return out;
}

// A sound whose start is easy to find in a recording: a loud click, then a
// quiet tone to its end. Where two such sounds overlap, the second click
// still stands out above the first one's tone.
constexpr int kClickRate = 44100;
constexpr double kClickSoundSeconds = 0.5;
QByteArray ClickSound() {
    std::vector<qint16> samples(static_cast<std::size_t>(kClickSoundSeconds * kClickRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool click = i < kClickRate / 50;  // 20 ms
        const double wave = std::sin(2 * 3.14159265358979 * 440 * double(i) / kClickRate);
        samples[i] = static_cast<qint16>(wave * (click ? 24000 : 1500));
    }
    return Wave(samples, kClickRate);
}

void Make(Fixture fixture, const QString& path, const QByteArray& detail) {
    switch (fixture) {
        case Fixture::Missing: break;
        case Fixture::Bytes: Write(path, detail); break;
        case Fixture::Sox: Sox(detail, path); break;
        case Fixture::Long: Sox(detail, path, deskhunt::kMaxSoundSeconds + 1); break;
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
            // Random bytes a megabyte longer than the reader reads.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block = RandomBytes(1 << 20);
            const qint64 total = static_cast<qint64>(deskhunt::kMaxSoundFileBytes) + block.size();
            for (qint64 written = 0; written < total; written += block.size())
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
    // What reached the sink up to now, as samples: parec's latency passed
    // (a tenth of a second more recorded than when asked), and since the
    // last call.
    std::vector<qint16> Take() {
        Read();
        const qsizetype wanted = raw_.size() + kRate / 10 * 2;
        QElapsedTimer deadline;
        deadline.start();
        while (raw_.size() < wanted && deadline.elapsed() < 5000) {
            QTest::qWait(10);  // the event loop runs: parec's output comes in
            Read();
        }
        const auto* begin = reinterpret_cast<const qint16*>(raw_.constData());
        std::vector<qint16> samples(begin, begin + raw_.size() / 2);
        raw_.remove(0, raw_.size() / 2 * 2);
        heardUpTo_ = 0;
        return samples;
    }
    // Whether the sink plays something louder than 1 % now; what was read
    // stays for the next Take or Listen.
    bool HearsSomething() {
        Read();
        const auto* samples = reinterpret_cast<const qint16*>(raw_.constData());
        for (qsizetype i = heardUpTo_; i < raw_.size() / 2; ++i)
            if (std::abs(int{samples[i]}) > 327) return true;
        heardUpTo_ = raw_.size() / 2;
        return false;
    }
    Heard Listen() {
        const std::vector<qint16> all = Take();
        const qint16* samples = all.data();
        const qsizetype count = static_cast<qsizetype>(all.size());
        Heard heard;
        constexpr qsizetype kPiece = kRate / 100;
        for (qsizetype start = 0; start < count; start += kPiece) {
            int loudest = 0;
            for (qsizetype i = start; i < std::min(count, start + kPiece); ++i)
                loudest = std::max(loudest, std::abs(int{samples[i]}));
            heard.peak = std::max(heard.peak, loudest / 32768.0);
            if (loudest > 327) heard.seconds += 0.01;
        }
        return heard;
    }

private:
    void Read() {
        raw_ += parec_.readAll();
    }
    QProcess parec_{};
    QByteArray raw_{};
    qsizetype heardUpTo_ = 0;
};

// Where each click of ClickSound() starts in a recording, in seconds: a 5 ms
// piece louder than half the click after one that is not.
std::vector<double> ClickStarts(const std::vector<qint16>& samples) {
    constexpr qsizetype kPiece = Recorder::kRate / 200;
    std::vector<double> starts;
    bool wasLoud = false;
    for (qsizetype start = 0; start + kPiece <= qsizetype(samples.size()); start += kPiece) {
        int loudest = 0;
        for (qsizetype i = start; i < start + kPiece; ++i)
            loudest = std::max(loudest, std::abs(int{samples[i]}));
        const bool loud = loudest > 12000;
        if (loud && !wasLoud) starts.push_back(double(start) / Recorder::kRate);
        wasLoud = loud;
    }
    return starts;
}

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
        QTest::newRow("cut to 1000 bytes, a click's worth") << Fixture::Bytes << glass.left(1000) << false;
        QTest::newRow("random bytes") << Fixture::Bytes << RandomBytes(100000) << false;
        QTest::newRow("200 MB, a sound at its start") << Fixture::Huge << QByteArray() << false;
        QTest::newRow("random bytes beyond the reader's bound") << Fixture::HugeRandom << QByteArray() << false;
        QTest::newRow("a sound longer than a glass sound may be")
            << Fixture::Long << QByteArray("-r 8000 -c 1 -e signed-integer -b 16") << false;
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

    // A file beyond the bounds (too many bytes, too long a sound) gives the
    // default sound at every request, and is read again at the next: once
    // it holds a glass sound, that plays.
    void refusedFileIsReadAgainAtTheNextRequest_data() {
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<QByteArray>("detail");
        QTest::newRow("200 MB") << Fixture::Huge << QByteArray();
        QTest::newRow("too long") << Fixture::Long << QByteArray("-r 8000 -c 1 -e signed-integer -b 16");
    }
    void refusedFileIsReadAgainAtTheNextRequest() {
        QFETCH(Fixture, fixture);
        QFETCH(QByteArray, detail);
        const QString path = Scratch() + "/refused.wav";
        QFile::remove(path);
        Make(fixture, path, detail);
        if (QTest::currentTestFailed()) return;
        GlassSound sound([this] { ++beeps_; });
        for (int request = 1; request <= 3; ++request) {
            sound.Play(path.toStdString());
            QTRY_COMPARE(beeps_, request);
            QVERIFY(!sound.Busy());
        }
        QCOMPARE(sound.Started(), 0);
        Write(path, Glass());
        sound.Play(path.toStdString());
        QTRY_COMPARE(sound.Started(), 1);
        QCOMPARE(beeps_, 3);
        QTRY_VERIFY_WITH_TIMEOUT(!sound.Busy(), 5000);
    }

    // A sound counts as playing until its last sample is heard: however
    // often sounds are asked for, the recording never shows one starting
    // before the one before it has played to its end, and the next one
    // follows soon after.
    void soundsNeverOverlap() {
        const QString path = Scratch() + "/click.wav";
        Write(path, ClickSound());
        GlassSound sound([this] { ++beeps_; });
        QElapsedTimer asking;
        asking.start();
        while (asking.elapsed() < 4000) {
            sound.Play(path.toStdString());  // as kills come, every few ticks
            QTest::qWait(10);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!sound.Busy(), 5000);
        const std::vector<double> starts = ClickStarts(recorder_.Take());
        QCOMPARE(beeps_, 0);
        QCOMPARE(int(starts.size()), sound.Started());
        QVERIFY2(starts.size() >= 3, qPrintable(QString::number(starts.size()) + " sounds heard"));
        double total = 0;
        double shortest = 1e9;
        for (std::size_t i = 1; i < starts.size(); ++i) {
            const double gap = starts[i] - starts[i - 1];
            total += gap;
            shortest = std::min(shortest, gap);
            // The pieces the starts are found in are 5 ms long.
            QVERIFY2(gap >= kClickSoundSeconds - 0.01,
                     qPrintable(QString("sound %1 starts %2 s after the one before, which lasts %3 s")
                                    .arg(i).arg(gap).arg(kClickSoundSeconds)));
        }
        const double mean = total / double(starts.size() - 1);
        qInfo("%zu sounds of %.3f s, start to start %.3f s on average, %.3f s at the shortest",
              starts.size(), kClickSoundSeconds, mean, shortest);
        QVERIFY2(mean < kClickSoundSeconds + 0.5, qPrintable(QString::number(mean) + " s"));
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
        const qint64 heldMs = held.elapsed();
        // No longer than the sound and the grace (give or take the event
        // loop on a busy machine); and not before the sound could have ended.
        const qint64 soundMs = 750;
        qInfo("held for %lld ms", static_cast<long long>(heldMs));
        QVERIFY2(heldMs <= soundMs + deskhunt::qt::kStuckSoundGraceMs + 300,
                 qPrintable(QString::number(heldMs) + " ms"));
        QVERIFY2(heldMs >= soundMs, qPrintable(QString::number(heldMs) + " ms"));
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
        // Changed while the sink plays it.
        QTRY_VERIFY_WITH_TIMEOUT(recorder_.HearsSomething(), 5000);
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
