// The one way sound leaves the game: a connection to the sound server
// (PulseAudio, or PipeWire through its pulse server) and one playback
// stream on it, both kept for the game's whole life and made anew only
// when the server is lost or a sound comes in another format.
//
// Every call to libpulse is asynchronous and runs either on libpulse's own
// thread or under its lock, which that thread holds only for moments:
// nothing here ever waits for the server. The stream's callbacks are
// libpulse's and ours alone; a stream or connection is let go only under
// the lock, with its callbacks cleared and its operations cancelled first,
// so no callback can reach anything that is gone.
//
// A connection that is lost, or never made, is tried again every
// kRetryMs (a connect to a socket that is not there fails at once).
#ifndef DESKHUNT_PLATFORM_QT_SOUND_PULSE_OUTPUT_H
#define DESKHUNT_PLATFORM_QT_SOUND_PULSE_OUTPUT_H

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <mutex>
#include <vector>

struct pa_context;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;

namespace deskhunt::qt {

class PulseOutput : public QObject {
    Q_OBJECT

public:
    // How often a missing server is looked for.
    static constexpr int kRetryMs = 2000;

    explicit PulseOutput(QObject* parent = nullptr);
    ~PulseOutput() override;

    // Hands a sound over to the server (16-bit samples, interleaved); it
    // plays after whatever the stream still holds. Returns its number, or 0
    // when no server is reachable. Then exactly one of played(number) or
    // failed(number) follows, unless Drop() comes first.
    std::uint64_t Play(int sampleRate, int channels, std::vector<std::int16_t> samples);
    // Drops what is left of the sound being played, unheard.
    void Drop();

signals:
    // Every sample of sound `number` has been played by the server.
    void played(std::uint64_t number);
    // Sound `number` cannot play (its stream or the server failed).
    void failed(std::uint64_t number);
    // A connection that worked is gone: the server went away.
    void lost();

private:
    enum class Link { Absent, Connecting, Ready };

    // All of these run under the main loop's lock.
    void Connect(bool mayStartServer);
    void DropContext();
    void DropSound();
    // Forgets the sound being played; returns its number (0 if none).
    std::uint64_t TakeSound();
    void CancelDrain();
    void OpenStream();
    void CloseStream();
    void Feed(std::size_t writable);
    void Fail();
    // Posts a call to the user-interface thread.
    template <typename F> void Post(F f);

    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWritable(pa_stream* stream, std::size_t bytes, void* self);
    static void OnDrained(pa_stream* stream, int success, void* self);

    class Locked;

    pa_threaded_mainloop* loop_ = nullptr;
    QTimer retry_{};

    // Guarded by the main loop's lock, and by guard_ as well: libpulse's
    // lock is taken inside libpulse, where a thread sanitizer cannot see
    // it; guard_ is taken after it, by the callbacks (libpulse's thread
    // holds its lock while it calls them) and by every call from outside.
    mutable std::recursive_mutex guard_{};
    pa_context* context_ = nullptr;
    Link link_ = Link::Absent;
    bool wasReady_ = false;
    pa_stream* stream_ = nullptr;
    int streamRate_ = 0;
    int streamChannels_ = 0;
    pa_operation* drain_ = nullptr;
    // The sound being played: its number, samples and how many bytes of
    // them the server has taken.
    std::uint64_t number_ = 0;
    std::uint64_t lastNumber_ = 0;
    int rate_ = 0;
    int channels_ = 0;
    std::vector<std::int16_t> samples_{};
    std::size_t sent_ = 0;
};

}  // namespace deskhunt::qt

#endif
