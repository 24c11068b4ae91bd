#include "platform/qt/glass_sound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QBuffer>
#include <QMediaDevices>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace deskhunt::qt {

GlassSound::GlassSound(std::function<void()> fallback, QObject* parent)
    : QObject(parent), fallback_(std::move(fallback)) {
    stuck_.setSingleShot(true);
    connect(&stuck_, &QTimer::timeout, this, &GlassSound::Finish);
    ending_.setSingleShot(true);
    ending_.setTimerType(Qt::PreciseTimer);
    connect(&ending_, &QTimer::timeout, this, &GlassSound::Finish);
}

GlassSound::~GlassSound() {
    // A read in flight ends by itself (it never waits on the file); its
    // result, posted to this object, is dropped with it.
    if (reader_.joinable()) reader_.join();
    if (sink_) sink_->stop();
}

void GlassSound::Play(const std::string& path) {
    if (busy_) return;
    busy_ = true;
    ++accepted_;
    // The last read has posted its result, which has run (busy_ was
    // cleared there): its thread is done or about to be.
    if (reader_.joinable()) reader_.join();
    reader_ = std::thread([this, path] {
        std::optional<Decoded> decoded;
        // Too large a file or too long a sound is none: it gets the
        // default sound, and the next request reads the file again.
        if (std::optional<PcmSound> sound = ReadGlassSound(path)) {
            // Copied here, not on the user-interface thread: a long sound
            // is megabytes.
            decoded = Decoded{sound->sampleRate, sound->channels,
                              QByteArray(reinterpret_cast<const char*>(sound->samples.data()),
                                         static_cast<qsizetype>(sound->samples.size() * sizeof(std::int16_t))),
                              sound->Seconds()};
        }
        QMetaObject::invokeMethod(
            this, [this, decoded = std::move(decoded)]() mutable { Start(std::move(decoded)); },
            Qt::QueuedConnection);
    });
}

void GlassSound::Start(std::optional<Decoded> sound) {
    if (!sound || sound->samples.isEmpty()) {
        ++fallbacks_;
        if (fallback_) fallback_();
        busy_ = false;
        return;
    }
    // No sound server or no output device: the game goes on without sound,
    // and without Qt complaining on standard error at every kill.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    QAudioFormat format;
    format.setSampleRate(sound->sampleRate);
    format.setChannelCount(sound->channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isNull() || !device.isFormatSupported(format)) {
        ++unplayed_;
        busy_ = false;
        return;
    }
    sink_ = std::make_unique<QAudioSink>(device, format);
    // The samples go with the sink, which may outlive this request a little.
    auto* buffer = new QBuffer(sink_.get());
    buffer->setData(sound->samples);
    buffer->open(QIODevice::ReadOnly);
    connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Idle: every sample has been handed over; Stopped: the device failed.
        if (state == QAudio::IdleState) AllHandedOver();
        if (state == QAudio::StoppedState) Finish();
    });
    ++started_;
    soundMs_ = static_cast<int>(std::ceil(sound->seconds * 1000.0));
    bytesPerSecond_ = format.bytesForDuration(1'000'000);
    playing_.start();
    sink_->start(buffer);
    if (sink_ && sink_->state() == QAudio::StoppedState) {
        Finish();
        return;
    }
    stuck_.start(static_cast<int>(std::ceil(sound->seconds * 1000.0)) + kStuckSoundGraceMs);
}

void GlassSound::AllHandedOver() {
    if (!sink_ || ending_.isActive()) return;
    // The server still holds up to a buffer's worth of samples; stopping
    // the sink now would cut them off, and a sound started now would be
    // heard over them. So the sound ends when that much more has played,
    // and never before its whole length has played since it started.
    const int bufferedMs = bytesPerSecond_ > 0
        ? static_cast<int>(std::ceil(sink_->bufferSize() * 1000.0 / bytesPerSecond_))
        : 0;
    const int untilLength = soundMs_ - static_cast<int>(playing_.elapsed());
    ending_.start(std::max(bufferedMs, untilLength));
}

void GlassSound::Finish() {
    stuck_.stop();
    ending_.stop();
    if (!sink_) return;
    sink_->disconnect(this);
    sink_->stop();
    // Not deleted inside its own signal; parented so that it goes with us
    // should the event loop end first.
    QAudioSink* done = sink_.release();
    done->setParent(this);
    done->deleteLater();
    busy_ = false;
}

}  // namespace deskhunt::qt
