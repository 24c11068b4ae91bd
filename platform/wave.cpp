/*
 * Turns the bytes of a wave file into interleaved 16-bit samples, and writes such samples out as a
 * wave file again. DecodeWave walks the chunks, has ParseFormat check the format chunk, and gives
 * the data chunk to the decoder that the format's tag selects. Headers and ADPCM blocks are read
 * through Reader, whose reads past the end give zeros and set a flag, so a group of reads needs
 * one check of Overrun afterwards. The decoders count on the ranges ParseFormat has enforced, such
 * as at least one channel, since they divide by it.
 */
#include "platform/wave.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/regular_file.h"

namespace deskhunt {
namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatMsAdpcm = 0x0002;
constexpr std::uint16_t kFormatFloat = 0x0003;
constexpr std::uint16_t kFormatImaAdpcm = 0x0011;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

constexpr int kMaxChannels = 8;
// Keeps the conversion from double to a frame count in range: the default 1e9 seconds at 384000 Hz
// is 3.84e14 frames, above this 2^48 (about 2.8e14), so DecodeWave uses this instead.
constexpr std::size_t kUnlimitedFrames = std::size_t{1} << 48;
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 384000;

// Little-endian reads from a bounded view; a read past the end gives 0 and
// marks the view as overrun.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // pos_ never passes the size, because every advance is checked first; otherwise this unsigned
    // difference would wrap to a huge number.
    std::size_t Left() const { return bytes_.size() - pos_; }
    bool Overrun() const { return overrun_; }
    void Skip(std::size_t n) {
        if (n > Left()) {
            overrun_ = true;
            pos_ = bytes_.size();
        } else {
            pos_ += n;
        }
    }
    std::uint8_t U8() {
        if (Left() < 1) return Fail();
        return bytes_[pos_++];
    }
    // One read after the other: the operands of | may be read in any order.
    std::uint16_t U16() {
        const std::uint16_t lo = U8();
        return static_cast<std::uint16_t>(lo | (U8() << 8));
    }
    std::uint32_t U32() {
        const std::uint32_t lo = U16();
        return lo | (std::uint32_t{U16()} << 16);
    }
    std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
    // Unlike the other reads, a short Take is not an overrun: it returns what is left, and the
    // caller sees the shortage in the span's size. DecodeWave finds a cut data chunk that way.
    std::span<const std::uint8_t> Take(std::size_t n) {
        n = std::min(n, Left());
        auto out = bytes_.subspan(pos_, n);
        pos_ += n;
        return out;
    }

private:
    std::uint8_t Fail() {
        overrun_ = true;
        return 0;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool overrun_ = false;
};

struct Format {
    std::uint16_t tag = 0;
    int channels = 0;
    std::uint32_t rate = 0;
    int blockAlign = 0;
    int bits = 0;
    int samplesPerBlock = 0;                        // Microsoft ADPCM
    std::vector<std::array<int, 2>> coefficients;   // Microsoft ADPCM
};

std::int16_t Clamp16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

std::optional<Format> ParseFormat(std::span<const std::uint8_t> chunk) {
    Reader r(chunk);
    Format f;
    f.tag = r.U16();
    f.channels = r.U16();
    f.rate = r.U32();
    r.U32();  // bytes per second: not needed
    f.blockAlign = r.U16();
    f.bits = r.U16();
    if (r.Overrun()) return std::nullopt;
    // The 16 bytes read so far are all a plain PCM header must have; the size of the extra part
    // may be absent and then counts as 0.
    const std::uint16_t extra = r.Left() >= 2 ? r.U16() : 0;
    if (f.tag == kFormatExtensible) {
        // The extension holds 2 + 4 bytes and a 16-byte sub-format, 22 in all.
        if (extra < 22) return std::nullopt;
        r.U16();  // valid bits
        r.U32();  // channel mask
        f.tag = r.U16();  // the sub-format's first two bytes name the format
        r.Skip(14);
        if (r.Overrun()) return std::nullopt;
    } else if (f.tag == kFormatMsAdpcm) {
        f.samplesPerBlock = r.U16();
        const int count = r.U16();
        // A block names its coefficient pair with a single byte, so more than 256 pairs could not
        // be addressed. The bound also limits the loop below, which reads zeros if the chunk ends
        // early and is checked after it.
        if (r.Overrun() || count < 1 || count > 256) return std::nullopt;
        for (int i = 0; i < count; ++i) {
            const int c1 = r.S16();
            const int c2 = r.S16();
            f.coefficients.push_back({c1, c2});
        }
        if (r.Overrun()) return std::nullopt;
    }
    if (f.channels < 1 || f.channels > kMaxChannels || f.rate < kMinRate || f.rate > kMaxRate)
        return std::nullopt;
    return f;
}

// Each decoder refuses a sound of more than maxFrames frames before
// decoding any of it.
bool DecodeLinear(const Format& f, std::span<const std::uint8_t> data, std::size_t maxFrames, PcmSound& out) {
    const bool isFloat = f.tag == kFormatFloat;
    if (isFloat ? (f.bits != 32 && f.bits != 64)
                : (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32))
        return false;
    const std::size_t sampleBytes = static_cast<std::size_t>(f.bits) / 8;
    std::size_t frameBytes = sampleBytes * f.channels;
    // Some writers pad samples in wider containers; the block size tells.
    if (f.blockAlign > 0 && static_cast<std::size_t>(f.blockAlign) > frameBytes &&
        f.blockAlign % f.channels == 0)
        frameBytes = static_cast<std::size_t>(f.blockAlign);
    // Distance from one channel's sample to the next. For 24-bit stereo with a block of 8 bytes,
    // frameBytes goes from 6 to 8 and the stride is 4, though each sample is still read as 3
    // bytes.
    const std::size_t stride = frameBytes / f.channels;
    // Rounds down, so a partial frame at the end is dropped and no sample pointer below reaches
    // past the data.
    const std::size_t frames = data.size() / frameBytes;
    if (frames > maxFrames) return false;
    out.samples.resize(frames * f.channels);
    for (std::size_t i = 0; i < frames * f.channels; ++i) {
        const std::uint8_t* p = data.data() + (i / f.channels) * frameBytes + (i % f.channels) * stride;
        long v = 0;
        if (isFloat) {
            double x = 0;
            if (f.bits == 32) {
                float fl = 0;
                // Copied rather than read through a cast pointer, as the bytes need not be aligned
                // for a float.
                std::memcpy(&fl, p, 4);
                x = fl;
            } else {
                std::memcpy(&x, p, 8);
            }
            // NaN would pass through clamp unchanged and has no defined result in lround;
            // infinities become silence too.
            if (!std::isfinite(x)) x = 0;
            v = std::lround(std::clamp(x, -1.0, 1.0) * 32767.0);
        } else if (f.bits == 8) {
            // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
            // 255 becomes 32512.
            v = (long{p[0]} - 128) << 8;
        } else {
            // The top two bytes of a little-endian sample of 16, 24 or 32 bits.
            v = static_cast<std::int16_t>(p[sampleBytes - 2] | (p[sampleBytes - 1] << 8));
        }
        out.samples[i] = Clamp16(v);
    }
    return true;
}

constexpr std::array<int, 89> kImaSteps{
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr std::array<int, 8> kImaIndexShift{-1, -1, -1, -1, 2, 4, 6, 8};

struct ImaChannel {
    int predictor = 0;
    int index = 0;
    // Decodes one nibble: bits 0 to 2 weigh a quarter, a half and the whole of the step, on top of
    // a fixed eighth, and bit 3 is the sign. From predictor 0 and index 0 (step 7), nibble 7 adds
    // 0 + 1 + 3 + 7 = 11 and moves the index to 8, step 16. The index must be within 0 to 88 on
    // entry; the clamp here and the one in DecodeIma see to it.
    std::int16_t Next(int nibble) {
        const int step = kImaSteps[index];
        int diff = step >> 3;
        if (nibble & 1) diff += step >> 2;
        if (nibble & 2) diff += step >> 1;
        if (nibble & 4) diff += step;
        predictor = std::clamp(nibble & 8 ? predictor - diff : predictor + diff, -32768, 32767);
        index = std::clamp(index + kImaIndexShift[nibble & 7], 0, 88);
        return static_cast<std::int16_t>(predictor);
    }
};

bool DecodeIma(const Format& f, std::span<const std::uint8_t> data, std::size_t maxFrames, PcmSound& out) {
    const int ch = f.channels;
    // A block is a 4-byte header per channel followed by at least one group of 4 bytes per
    // channel, and whole groups only. This also rules out a block size of 0, by which the code
    // below divides.
    if (f.bits != 4 || f.blockAlign < 4 * ch + 4 * ch || (f.blockAlign - 4 * ch) % (4 * ch) != 0)
        return false;
    const std::size_t block = static_cast<std::size_t>(f.blockAlign);
    // Each group holds 8 frames and the header one more: a mono block of 256 bytes gives 252 * 8 /
    // 4 + 1 = 505.
    const int perBlock = (f.blockAlign - 4 * ch) * 8 / (4 * ch) + 1;
    // Divides instead of multiplying, so that the comparison cannot overflow.
    if (data.size() / block > maxFrames / static_cast<std::size_t>(perBlock)) return false;
    out.samples.reserve(data.size() / block * static_cast<std::size_t>(perBlock) * ch);
    for (std::size_t start = 0; start + block <= data.size(); start += block) {
        Reader r(data.subspan(start, block));
        // Every block starts afresh from its own header, so nothing carries over from the block
        // before; an incomplete last block is dropped.
        std::vector<ImaChannel> state(ch);
        std::vector<std::int16_t> frames(static_cast<std::size_t>(perBlock) * ch);
        for (int c = 0; c < ch; ++c) {
            state[c].predictor = r.S16();
            // The file's byte can be up to 255, which would index past the step table.
            state[c].index = std::clamp<int>(r.U8(), 0, 88);
            r.U8();
            frames[c] = static_cast<std::int16_t>(state[c].predictor);
        }
        // Each channel's nibbles come in runs of four bytes, eight samples.
        for (int group = 0; group < (perBlock - 1) / 8; ++group) {
            for (int c = 0; c < ch; ++c) {
                for (int b = 0; b < 4; ++b) {
                    const int byte = r.U8();
                    // Frame 0 came from the header, hence the 1. In group 1, byte 2 holds frames
                    // 13 and 14, the low nibble first.
                    const int n = 1 + group * 8 + b * 2;
                    frames[static_cast<std::size_t>(n) * ch + c] = state[c].Next(byte & 0x0F);
                    frames[static_cast<std::size_t>(n + 1) * ch + c] = state[c].Next(byte >> 4);
                }
            }
        }
        out.samples.insert(out.samples.end(), frames.begin(), frames.end());
    }
    return true;
}

// Factors in 256ths, indexed by the raw nibble: small steps (230) shrink delta to about nine
// tenths, the largest negative one (768) triples it.
constexpr std::array<int, 16> kMsAdaptation{230, 230, 230, 230, 307, 409, 512, 614,
                                            768, 614, 512, 409, 307, 230, 230, 230};

// The step's bounds: the format's floor, and a ceiling that keeps every
// product of the step in range (the step can triple at each nibble).
constexpr int kMsMinDelta = 16;
constexpr int kMsMaxDelta = std::numeric_limits<int>::max() / 768;

bool DecodeMsAdpcm(const Format& f, std::span<const std::uint8_t> data, std::size_t maxFrames, PcmSound& out) {
    const int ch = f.channels;
    // The per-channel arrays below have room for two channels. The header takes 7 bytes per
    // channel: a coefficient index, then delta and two samples of 16 bits each.
    if (f.bits != 4 || ch > 2 || f.coefficients.empty() || f.blockAlign < 7 * ch) return false;
    const std::size_t block = static_cast<std::size_t>(f.blockAlign);
    // The smaller of the declared count and what the block can hold, where 0 means none was
    // declared. A mono block of 256 bytes holds (256 - 7) * 2 + 2 = 500 frames, two of them from
    // the header.
    const int perBlock = std::min(f.samplesPerBlock > 0 ? f.samplesPerBlock : 1 << 30,
                                  (f.blockAlign - 7 * ch) * 2 / ch + 2);
    if (perBlock < 2) return false;
    if (data.size() / block > maxFrames / static_cast<std::size_t>(perBlock)) return false;
    out.samples.reserve(data.size() / block * static_cast<std::size_t>(perBlock) * ch);
    for (std::size_t start = 0; start + block <= data.size(); start += block) {
        Reader r(data.subspan(start, block));
        std::array<std::array<int, 2>, 2> coef{};
        std::array<int, 2> delta{}, s1{}, s2{};
        for (int c = 0; c < ch; ++c) {
            const std::size_t k = r.U8();
            if (k >= f.coefficients.size()) return false;
            coef[c] = f.coefficients[k];
        }
        // The header is grouped by field, not by channel, so each field needs its own loop over
        // the channels.
        for (int c = 0; c < ch; ++c) delta[c] = r.S16();
        for (int c = 0; c < ch; ++c) s1[c] = r.S16();
        for (int c = 0; c < ch; ++c) s2[c] = r.S16();
        // s2 is the older of the two starting samples and therefore goes out first.
        for (int c = 0; c < ch; ++c) out.samples.push_back(static_cast<std::int16_t>(s2[c]));
        for (int c = 0; c < ch; ++c) out.samples.push_back(static_cast<std::int16_t>(s1[c]));
        // Two nibbles a byte, high one first, the channels taking turns.
        const long total = static_cast<long>(perBlock - 2) * ch;
        long produced = 0;
        int c = 0;
        while (produced < total && !r.Overrun()) {
            const int byte = r.U8();
            for (const int nibble : {byte >> 4, byte & 0x0F}) {
                // With an odd number of nibbles, the last byte's low nibble is padding.
                if (produced == total) break;
                const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
                // Wide: two products of 16-bit numbers overflow an int.
                const std::int64_t predict =
                    (std::int64_t{s1[c]} * coef[c][0] + std::int64_t{s2[c]} * coef[c][1]) >> 8;
                // Coefficients are in 256ths, so {256, 0} predicts the previous sample. With s1 at
                // 100, delta 16 and nibble 3 the sample is 100 + 48 = 148; delta would then become
                // 230 * 16 >> 8 = 14 and is held at 16. Delta must change only after the sample
                // has used it.
                const int sample = Clamp16(predict + std::int64_t{signedNibble} * delta[c]);
                s2[c] = s1[c];
                s1[c] = sample;
                delta[c] = static_cast<int>(std::clamp<std::int64_t>(
                    std::int64_t{kMsAdaptation[nibble]} * delta[c] >> 8, kMsMinDelta, kMsMaxDelta));
                out.samples.push_back(static_cast<std::int16_t>(sample));
                c = (c + 1) % ch;
                ++produced;
            }
        }
        if (r.Overrun()) return false;
    }
    return true;
}

}  // namespace

std::optional<PcmSound> DecodeWave(std::span<const std::uint8_t> bytes, double maxSeconds) {
    Reader r(bytes);
    // With 12 bytes present both Takes below return a full 4 bytes, as memcmp needs.
    if (r.Left() < 12) return std::nullopt;
    const auto riff = r.Take(4);
    r.U32();  // the RIFF size is often wrong; the chunks themselves are read
    const auto wave = r.Take(4);
    if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(wave.data(), "WAVE", 4) != 0)
        return std::nullopt;

    std::optional<Format> format;
    std::span<const std::uint8_t> data;
    bool haveData = false;
    bool cut = false;
    // Stops at the first data chunk, so a format chunk must come before it. Each round uses at
    // least 8 bytes, which makes the loop end whatever sizes the chunks claim.
    while (r.Left() >= 8 && !haveData) {
        const auto id = r.Take(4);
        const std::uint32_t size = r.U32();
        const auto body = r.Take(size);  // cut to what the file holds
        if (std::memcmp(id.data(), "fmt ", 4) == 0) {
            format = ParseFormat(body);
            if (!format) return std::nullopt;
        } else if (std::memcmp(id.data(), "data", 4) == 0) {
            data = body;
            haveData = true;
            cut = body.size() < size;
        }
        // Chunks start at even offsets, and the padding byte is not counted in the size.
        if (size % 2 == 1) r.Skip(1);
    }
    if (!format || !haveData) return std::nullopt;

    PcmSound sound;
    sound.sampleRate = static_cast<int>(format->rate);
    sound.channels = format->channels;
    // A negative limit counts as 0, since converting a negative double to size_t is undefined. Ten
    // seconds at 44100 Hz allow 441000 frames.
    const double frames = std::floor(std::max(maxSeconds, 0.0) * format->rate);
    const std::size_t maxFrames =
        frames >= static_cast<double>(kUnlimitedFrames) ? kUnlimitedFrames : static_cast<std::size_t>(frames);
    bool ok = false;
    switch (format->tag) {
    case kFormatPcm:
    case kFormatFloat: ok = DecodeLinear(*format, data, maxFrames, sound); break;
    case kFormatImaAdpcm: ok = DecodeIma(*format, data, maxFrames, sound); break;
    case kFormatMsAdpcm: ok = DecodeMsAdpcm(*format, data, maxFrames, sound); break;
    default: break;
    }
    if (!ok || sound.samples.empty()) return std::nullopt;
    // Checked after decoding because the limit is in time, not bytes: at 44100 Hz, 4409 frames are
    // too few.
    if (cut && sound.Seconds() < kMinCutSoundSeconds) return std::nullopt;
    return sound;
}

// An unreadable file, an oversized one and one that does not decode all give the same empty
// result, so the caller cannot tell them apart.
std::optional<PcmSound> ReadGlassSound(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (ReadRegularFile(path, kMaxSoundFileBytes, bytes) != FileStatus::Read) return std::nullopt;
    return DecodeWave(bytes, kMaxSoundSeconds);
}

std::vector<std::uint8_t> EncodeWave(const PcmSound& sound) {
    std::vector<std::uint8_t> out;
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
    out.reserve(44 + dataBytes);
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36, plus the samples.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    // A 16-byte format chunk has no extra part, which ParseFormat accepts.
    u32(16);
    u16(kFormatPcm);
    u16(static_cast<std::uint32_t>(sound.channels));
    u32(static_cast<std::uint32_t>(sound.sampleRate));
    u32(static_cast<std::uint32_t>(sound.sampleRate * sound.channels * 2));
    u16(static_cast<std::uint32_t>(sound.channels * 2));
    u16(16);
    tag("data");
    u32(dataBytes);
    // Low byte first, so -2 is written as FE FF. Two bytes a sample keep the chunk's size even, so
    // no padding byte follows.
    for (std::int16_t s : sound.samples) u16(static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace deskhunt
