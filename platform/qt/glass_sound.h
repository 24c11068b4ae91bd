// The glass sound. Each request reads the wave file afresh, so a file
// replaced during the game is heard from the next kill on. The file is read
// and decoded away from the user-interface thread and played by the sound
// server; the caller never waits for either.
#ifndef DESKHUNT_PLATFORM_QT_GLASS_SOUND_H
#define DESKHUNT_PLATFORM_QT_GLASS_SOUND_H

#include <QAudioSink>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/wave.h"

namespace deskhunt::qt {

// A sound server that stops taking samples must not keep every later sound
// refused: a sound is given up this long after it should have ended.
constexpr int kStuckSoundGraceMs = 2000;

class GlassSound : public QObject {
public:
    // `fallback` is the system's default sound, for a file that is missing
    // or holds no sound we can play.
    explicit GlassSound(std::function<void()> fallback, QObject* parent = nullptr);
    ~GlassSound() override;

    // Returns at once. While an earlier sound is still being read or
    // played, the request is refused and that sound goes on.
    void Play(const std::string& path);

    // True from an accepted request until its sound has finished: until its
    // last sample has been heard, not merely handed to the sound server.
    bool Busy() const { return busy_; }
    // Requests accepted and sounds actually started, since construction;
    // default sounds given for files with no sound; sounds that had no
    // device to play on.
    int Accepted() const { return accepted_; }
    int Started() const { return started_; }
    int Fallbacks() const { return fallbacks_; }
    int Unplayed() const { return unplayed_; }

private:
    // The samples, decoded on the reader thread and ready to hand to a sink.
    struct Decoded {
        int sampleRate = 0;
        int channels = 0;
        QByteArray samples{};  // 16-bit, interleaved
        double seconds = 0;
    };

    void Start(std::optional<Decoded> sound);
    // Every sample handed over: the sound ends once the server has played
    // what it still holds.
    void AllHandedOver();
    void Finish();

    std::function<void()> fallback_{};
    // Reads and decodes the file off the user-interface thread, one sound
    // at a time. A thread of its own rather than a pool's: its start and
    // its join order it with this thread where a sanitizer can see it.
    std::thread reader_{};
    bool busy_ = false;
    int accepted_ = 0;
    int started_ = 0;
    int fallbacks_ = 0;
    int unplayed_ = 0;
    std::unique_ptr<QAudioSink> sink_{};
    QTimer stuck_{};
    QTimer ending_{};            // from the last sample handed over to it heard
    QElapsedTimer playing_{};    // since the sink started
    int soundMs_ = 0;            // the playing sound's length
    int bytesPerSecond_ = 0;
};

}  // namespace deskhunt::qt

#endif
