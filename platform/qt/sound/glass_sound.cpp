#include "platform/qt/sound/glass_sound.h"

#include <QMetaObject>

#include <cmath>
#include <cstdio>

namespace deskhunt::qt {

GlassSound::GlassSound(std::function<void()> fallback, QObject* parent)
    : QObject(parent), fallback_(std::move(fallback)) {
    stuck_.setSingleShot(true);
    connect(&stuck_, &QTimer::timeout, this, [this] {
        // Whatever the server still holds of it is not heard late.
        output_.Drop();
        Finish(playing_);
    });
    connect(&output_, &PulseOutput::played, this, &GlassSound::Finish);
    connect(&output_, &PulseOutput::failed, this, &GlassSound::Finish);
    connect(&output_, &PulseOutput::lost, this, [] { std::fprintf(stderr, "%s\n", kSoundLostLine); });
}

GlassSound::~GlassSound() {
    // A read in flight ends by itself (it never waits on the file); its
    // result, posted to this object, is dropped with it.
    if (reader_.joinable()) reader_.join();
}

void GlassSound::Play(const std::string& path) {
    if (busy_) return;
    busy_ = true;
    ++accepted_;
    // The last read has posted its result, which has run (busy_ was
    // cleared there): its thread is done or about to be.
    if (reader_.joinable()) reader_.join();
    reader_ = std::thread([this, path] {
        // Too large a file or too long a sound is none: it gets the
        // default sound, and the next request reads the file again.
        std::optional<PcmSound> sound = ReadGlassSound(path);
        QMetaObject::invokeMethod(
            this, [this, sound = std::move(sound)]() mutable { Start(std::move(sound)); },
            Qt::QueuedConnection);
    });
}

void GlassSound::Start(std::optional<PcmSound> sound) {
    if (!sound || sound->samples.empty()) {
        ++fallbacks_;
        if (fallback_) fallback_();
        busy_ = false;
        return;
    }
    const int soundMs = static_cast<int>(std::ceil(sound->Seconds() * 1000.0));
    playing_ = output_.Play(sound->sampleRate, sound->channels, std::move(sound->samples));
    if (playing_ == 0) {
        // No sound server: the game goes on without sound, and says nothing
        // at every kill.
        ++unplayed_;
        busy_ = false;
        return;
    }
    ++started_;
    stuck_.start(soundMs + kStuckSoundGraceMs);
}

void GlassSound::Finish(std::uint64_t number) {
    // A late word about a sound already given up is not about this one.
    if (number == 0 || number != playing_) return;
    playing_ = 0;
    stuck_.stop();
    busy_ = false;
}

}  // namespace deskhunt::qt
