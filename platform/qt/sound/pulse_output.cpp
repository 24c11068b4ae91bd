#include "platform/qt/sound/pulse_output.h"

#include <QMetaObject>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <utility>

namespace deskhunt::qt {
namespace {

// How far ahead of the speaker the stream is filled: short, so that a kill
// is heard at once; the samples are at hand in memory, so a busy machine
// does not starve it.
constexpr pa_usec_t kLatencyUs = 50'000;

}  // namespace

// Holds the main loop's lock for a scope, and then the guard.
class PulseOutput::Locked {
public:
    explicit Locked(const PulseOutput& out) : loop_(out.loop_), guard_(out.guard_) {
        if (loop_) pa_threaded_mainloop_lock(loop_);
        guard_.lock();
    }
    ~Locked() {
        guard_.unlock();
        if (loop_) pa_threaded_mainloop_unlock(loop_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
    std::recursive_mutex& guard_;
};

PulseOutput::PulseOutput(QObject* parent) : QObject(parent) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ && pa_threaded_mainloop_start(loop_) != 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
    if (!loop_) return;  // no sound at all, and nothing to retry with
    pa_threaded_mainloop_set_name(loop_, "deskhunt sound");
    {
        const Locked lock(*this);
        // The first try may start a server the way the desktop has it set
        // up (libpulse's autospawn); a retry only looks for one.
        Connect(true);
    }
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] {
        const Locked lock(*this);
        if (link_ == Link::Absent) Connect(false);
    });
    retry_.start();
}

PulseOutput::~PulseOutput() {
    if (!loop_) return;
    {
        const Locked lock(*this);
        number_ = 0;
        DropContext();
    }
    // Returns once libpulse's thread has ended: nothing calls us after this.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

std::uint64_t PulseOutput::Play(int sampleRate, int channels, std::vector<std::int16_t> samples) {
    const Locked lock(*this);
    if (link_ == Link::Absent || samples.empty()) return 0;
    if (number_ != 0) DropSound();
    number_ = ++lastNumber_;
    rate_ = sampleRate;
    channels_ = channels;
    samples_ = std::move(samples);
    sent_ = 0;
    // While the connection is being made, the sound waits for it.
    if (link_ == Link::Ready) OpenStream();
    return number_;
}

void PulseOutput::Drop() {
    const Locked lock(*this);
    DropSound();
}

void PulseOutput::DropSound() {
    CancelDrain();
    if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY) {
        if (pa_operation* flush = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(flush);
    }
    TakeSound();
}

std::uint64_t PulseOutput::TakeSound() {
    const std::uint64_t number = number_;
    number_ = 0;
    samples_.clear();
    sent_ = 0;
    return number;
}

void PulseOutput::CancelDrain() {
    if (!drain_) return;
    // A cancelled operation's callback is never called.
    pa_operation_cancel(drain_);
    pa_operation_unref(drain_);
    drain_ = nullptr;
}

template <typename F>
void PulseOutput::Post(F f) {
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void PulseOutput::Connect(bool mayStartServer) {
    DropContext();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Deskhunt");
    if (!context_) return;
    link_ = Link::Connecting;
    pa_context_set_state_callback(context_, &PulseOutput::OnContextState, this);
    const auto flags = mayStartServer ? PA_CONTEXT_NOFLAGS : PA_CONTEXT_NOAUTOSPAWN;
    if (pa_context_connect(context_, nullptr, flags, nullptr) < 0) {
        // No server to be found: the state callback may already have said
        // so; the retry timer looks again.
        link_ = Link::Absent;
        Fail();
    }
}

void PulseOutput::DropContext() {
    CloseStream();
    if (!context_) return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    link_ = Link::Absent;
}

void PulseOutput::OpenStream() {
    if (number_ == 0 || link_ != Link::Ready) return;
    if (stream_ && (streamRate_ != rate_ || streamChannels_ != channels_ ||
                    !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))))
        CloseStream();
    if (stream_) {
        if (pa_stream_get_state(stream_) == PA_STREAM_READY) Feed(pa_stream_writable_size(stream_));
        return;  // a stream still being made is fed once it is ready
    }
    pa_sample_spec samples{};
    samples.format = PA_SAMPLE_S16LE;
    samples.rate = static_cast<std::uint32_t>(rate_);
    samples.channels = static_cast<std::uint8_t>(channels_);
    pa_channel_map map;
    pa_channel_map_init_extend(&map, samples.channels, PA_CHANNEL_MAP_WAVEEX);
    if (!pa_sample_spec_valid(&samples) ||
        !(stream_ = pa_stream_new(context_, "Glass sound", &samples, &map))) {
        Fail();
        return;
    }
    streamRate_ = rate_;
    streamChannels_ = channels_;
    pa_stream_set_state_callback(stream_, &PulseOutput::OnStreamState, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::OnWritable, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kLatencyUs, &samples));
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
        CloseStream();
        Fail();
    }
}

void PulseOutput::CloseStream() {
    CancelDrain();
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void PulseOutput::Feed(std::size_t writable) {
    if (number_ == 0 || !stream_ || drain_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples_.data());
    const std::size_t total = samples_.size() * sizeof(std::int16_t);
    const std::size_t n = std::min(writable, total - sent_);
    if (n > 0) {
        // libpulse copies the bytes.
        if (pa_stream_write(stream_, bytes + sent_, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            Fail();
            return;
        }
        sent_ += n;
    }
    if (sent_ == total) {
        // Done once the server has played it all; a sound shorter than the
        // stream's start-up fill is played by the drain as well.
        drain_ = pa_stream_drain(stream_, &PulseOutput::OnDrained, this);
        if (!drain_) Fail();
    }
}

void PulseOutput::Fail() {
    if (number_ == 0) return;
    const std::uint64_t number = TakeSound();
    Post([this, number] { emit failed(number); });
}

void PulseOutput::OnContextState(pa_context* context, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    const std::lock_guard guard(out->guard_);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        out->link_ = Link::Ready;
        out->OpenStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        if (out->link_ == Link::Ready) out->Post([out] { emit out->lost(); });
        out->link_ = Link::Absent;
        // The context itself is let go at the next try, not inside its own
        // callback.
        out->CloseStream();
        out->Fail();
        break;
    default:
        break;
    }
}

void PulseOutput::OnStreamState(pa_stream* stream, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    const std::lock_guard guard(out->guard_);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        out->Feed(pa_stream_writable_size(stream));
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // No sink to play on, or the sink went: the next sound makes a new
        // stream.
        out->CloseStream();
        out->Fail();
        break;
    default:
        break;
    }
}

void PulseOutput::OnWritable(pa_stream*, std::size_t bytes, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    const std::lock_guard guard(out->guard_);
    out->Feed(bytes);
}

void PulseOutput::OnDrained(pa_stream*, int success, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    const std::lock_guard guard(out->guard_);
    if (out->drain_) {
        pa_operation_unref(out->drain_);
        out->drain_ = nullptr;
    }
    if (!success) {
        out->Fail();
        return;
    }
    if (out->number_ == 0) return;
    const std::uint64_t number = out->TakeSound();
    out->Post([out, number] { emit out->played(number); });
}

}  // namespace deskhunt::qt
