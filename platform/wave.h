// Decoding the glass sound's wave file, with no toolkit. Nothing here trusts
// the file: any bytes give either a sound or nothing. (The file is read with
// platform/regular_file.h.)
#ifndef DESKHUNT_PLATFORM_WAVE_H
#define DESKHUNT_PLATFORM_WAVE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace deskhunt {

// Decoded sound: 16-bit signed samples, interleaved by channel.
struct PcmSound {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;

    std::size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
    double Seconds() const { return sampleRate > 0 ? double(Frames()) / sampleRate : 0; }
};

// Decodes a RIFF WAVE file held in memory: integer PCM of 8, 16, 24 or 32
// bits, IEEE float of 32 or 64 bits, IMA and Microsoft ADPCM, also in the
// extensible header; 1 to 8 channels at 1 kHz to 384 kHz. A data chunk that
// claims more bytes than the file holds (a file cut short) gives what it
// holds if that is at least kMinCutSoundSeconds of sound, and nothing if it
// is less: the first moments of a sound are a click, not the sound, and a
// damaged file is better told by the default sound. Anything else, a sound
// with no samples, or one longer than maxSeconds, gives nothing; a long one
// is refused before anything is decoded.
std::optional<PcmSound> DecodeWave(std::span<const std::uint8_t> bytes, double maxSeconds = 1e9);

// The least a cut data chunk must still hold to be played.
constexpr double kMinCutSoundSeconds = 0.1;

// The glass sound's bounds. No glass sound comes near them; a file beyond
// them is treated as one with no sound in it.
constexpr std::size_t kMaxSoundFileBytes = 4u << 20;
constexpr double kMaxSoundSeconds = 10;

// The sound the glass sound plays from path: the file read as
// platform/regular_file.h reads, within the bounds above, and decoded.
std::optional<PcmSound> ReadGlassSound(const std::string& path);

// A canonical 44-byte-header 16-bit PCM wave file of the sound.
std::vector<std::uint8_t> EncodeWave(const PcmSound& sound);

}  // namespace deskhunt

#endif
