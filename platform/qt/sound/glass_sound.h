// The glass sound. Each request reads the wave file afresh, so a file
// replaced during the game is heard from the next kill on. The file is read
// and decoded away from the user-interface thread and played by the sound
// server through the one stream of platform/qt/sound/pulse_output.h; the caller
// never waits for either.
#ifndef DESKHUNT_PLATFORM_QT_SOUND_GLASS_SOUND_H
#define DESKHUNT_PLATFORM_QT_SOUND_GLASS_SOUND_H

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/qt/sound/pulse_output.h"
#include "platform/wave.h"

namespace deskhunt::qt {

// A sound server that stops taking samples must not keep every later sound
// refused: a sound is given up this long after it should have ended, by
// this program's own clock, whatever the server says or does not say.
constexpr int kStuckSoundGraceMs = 2000;

// What the game says, once each time, when the sound server it played on
// goes away.
inline constexpr const char* kSoundLostLine =
    "deskhunt: the sound server went away; the game plays on silently and sounds again once a "
    "server is back";

class GlassSound : public QObject {
public:
    // `fallback` is the system's default sound, for a file that is missing
    // or holds no sound we can play.
    explicit GlassSound(std::function<void()> fallback, QObject* parent = nullptr);
    ~GlassSound() override;

    // Returns at once. While an earlier sound is still being read or
    // played, the request is refused and that sound goes on.
    void Play(const std::string& path);

    // True from an accepted request until its sound has finished: until the
    // server has played its last sample, not merely taken it; or until it
    // is given up (see kStuckSoundGraceMs), or its server is lost.
    bool Busy() const { return busy_; }
    // Requests accepted and sounds handed to the sound server, since
    // construction; default sounds given for files with no sound; sounds
    // that had no sound server to play on.
    int Accepted() const { return accepted_; }
    int Started() const { return started_; }
    int Fallbacks() const { return fallbacks_; }
    int Unplayed() const { return unplayed_; }

private:
    void Start(std::optional<PcmSound> sound);
    void Finish(std::uint64_t number);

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
    PulseOutput output_{};
    std::uint64_t playing_ = 0;  // the output's number for the sound in play
    QTimer stuck_{};
};

}  // namespace deskhunt::qt

#endif
