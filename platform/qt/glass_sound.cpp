#include "platform/qt/glass_sound.h"

#include <QAudioFormat>
#include <QBuffer>
#include <QMediaDevices>
#include <QMetaObject>

#include <vector>

namespace deskhunt::qt {

GlassSound::GlassSound(std::function<void()> fallback, QObject* parent)
    : QObject(parent), fallback_(std::move(fallback)) {
    reader_.setMaxThreadCount(1);
}

GlassSound::~GlassSound() {
    // A read in flight ends by itself (it never waits on the file); its
    // result, posted to this object, is dropped with it.
    reader_.waitForDone();
    if (sink_) sink_->stop();
}

void GlassSound::Play(const std::string& path) {
    if (busy_) return;
    busy_ = true;
    ++accepted_;
    reader_.start([this, path] {
        std::vector<std::uint8_t> bytes;
        std::optional<PcmSound> sound;
        if (ReadSoundFile(path, kMaxSoundFileBytes, bytes) == SoundFileStatus::Read)
            sound = DecodeWave(bytes);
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
    QAudioFormat format;
    format.setSampleRate(sound->sampleRate);
    format.setChannelCount(sound->channels);
    format.setSampleFormat(QAudioFormat::Int16);
    sink_ = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    // The samples go with the sink, which may outlive this request a little.
    auto* buffer = new QBuffer(sink_.get());
    buffer->setData(reinterpret_cast<const char*>(sound->samples.data()),
                    static_cast<qsizetype>(sound->samples.size() * sizeof(std::int16_t)));
    buffer->open(QIODevice::ReadOnly);
    connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Idle: every sample has been handed over; Stopped: the device failed.
        if (state == QAudio::IdleState || state == QAudio::StoppedState) Finish();
    });
    ++started_;
    sink_->start(buffer);
    if (sink_ && sink_->state() == QAudio::StoppedState) Finish();
}

void GlassSound::Finish() {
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
