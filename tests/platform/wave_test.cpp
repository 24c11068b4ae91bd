// The wave decoder: any bytes give a sound or nothing, never a crash.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/wave.h"

namespace deskhunt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutTag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}

// A wave file with a plain fmt chunk and a data chunk that claims
// claimedBytes (by default the size of data).
Bytes Wave(std::uint16_t tag, int channels, std::uint32_t rate, int bits, const Bytes& data,
           std::int64_t claimedBytes = -1) {
    Bytes b;
    PutTag(b, "RIFF");
    Put32(b, static_cast<std::uint32_t>(36 + data.size()));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, tag);
    Put16(b, static_cast<std::uint32_t>(channels));
    Put32(b, rate);
    Put32(b, rate * static_cast<std::uint32_t>(channels * bits / 8));
    Put16(b, static_cast<std::uint32_t>(channels * bits / 8));
    Put16(b, static_cast<std::uint32_t>(bits));
    PutTag(b, "data");
    Put32(b, static_cast<std::uint32_t>(claimedBytes < 0 ? std::int64_t(data.size()) : claimedBytes));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Float32(std::initializer_list<float> values) {
    Bytes b;
    for (float v : values) {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        Put32(b, u);
    }
    return b;
}

struct DecodeCase {
    const char* name;
    Bytes file;
    bool decodes;
    std::vector<std::int16_t> samples;  // checked when it decodes
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeWaveTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeWaveTest, GivesTheSamplesOrNothing) {
    const DecodeCase& c = GetParam();
    const auto sound = DecodeWave(c.file);
    ASSERT_EQ(sound.has_value(), c.decodes);
    if (sound) {
        EXPECT_EQ(sound->samples, c.samples);
    }
}

Bytes RandomBytes(std::size_t n) {
    std::mt19937 gen(7);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen());
    return b;
}

Bytes HeaderOnly() {
    Bytes b = Wave(1, 1, 44100, 16, {});
    b.resize(b.size() - 8);  // no data chunk at all
    return b;
}

Bytes OddChunkBeforeData() {
    Bytes b;
    PutTag(b, "RIFF");
    Put32(b, 0);
    PutTag(b, "WAVE");
    PutTag(b, "LIST");
    Put32(b, 3);
    b.insert(b.end(), {1, 2, 3, 0});  // padded to an even size
    const Bytes rest = Wave(1, 1, 22050, 16, {0x10, 0x00, 0xF0, 0xFF});
    b.insert(b.end(), rest.begin() + 12, rest.end());
    return b;
}

Bytes Extensible(std::uint16_t subformat, const Bytes& data) {
    Bytes b;
    PutTag(b, "RIFF");
    Put32(b, 0);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 40);
    Put16(b, 0xFFFE);
    Put16(b, 1);
    Put32(b, 48000);
    Put32(b, 48000 * 2);
    Put16(b, 2);
    Put16(b, 16);
    Put16(b, 22);
    Put16(b, 16);
    Put32(b, 4);
    Put16(b, subformat);
    for (std::uint8_t g : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                           0x9B, 0x71})
        b.push_back(g);
    PutTag(b, "data");
    Put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeWaveTest,
    ::testing::Values(
        DecodeCase{"Empty", {}, false, {}},
        DecodeCase{"RandomBytes", RandomBytes(5000), false, {}},
        DecodeCase{"HeaderWithNoData", HeaderOnly(), false, {}},
        DecodeCase{"EmptyData", Wave(1, 1, 44100, 16, {}), false, {}},
        DecodeCase{"Pcm16", Wave(1, 1, 44100, 16, {0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80}), true,
                   {0, 32767, -32768}},
        DecodeCase{"ClaimsMoreThanThereIsAndHoldsOnlyAClick",
                   Wave(1, 1, 44100, 16, {0x01, 0x00, 0x02, 0x00}, 1'000'000'000), false, {}},
        DecodeCase{"AShortSoundThatIsWhole", Wave(1, 1, 44100, 16, {0x01, 0x00, 0x02, 0x00}), true,
                   {1, 2}},
        DecodeCase{"HalfASampleAtTheEnd", Wave(1, 1, 44100, 16, {0x01, 0x00, 0x02}), true, {1}},
        DecodeCase{"Unsigned8", Wave(1, 1, 8000, 8, {0x80, 0xFF, 0x00}), true, {0, 32512, -32768}},
        DecodeCase{"Signed24", Wave(1, 1, 44100, 24, {0xAA, 0x34, 0x12, 0x00, 0x00, 0x80}), true,
                   {0x1234, -32768}},
        DecodeCase{"Signed32", Wave(1, 1, 44100, 32, {0, 0, 0x34, 0x12}), true, {0x1234}},
        DecodeCase{"Float32", Wave(3, 1, 44100, 32, Float32({0.0f, 1.0f, -1.0f, 0.5f, 2.0f})),
                   true, {0, 32767, -32767, 16384, 32767}},
        DecodeCase{"Float32NotANumberIsSilence",
                   Wave(3, 1, 44100, 32, Float32({std::nanf(""), 0.25f})), true, {0, 8192}},
        DecodeCase{"StereoInterleaved", Wave(1, 2, 44100, 16, {1, 0, 2, 0, 3, 0, 4, 0}), true,
                   {1, 2, 3, 4}},
        DecodeCase{"OddChunkBeforeData", OddChunkBeforeData(), true, {16, -16}},
        DecodeCase{"ExtensiblePcm", Extensible(1, {0x05, 0x00}), true, {5}},
        DecodeCase{"ExtensibleUnknown", Extensible(0x55, {0x05, 0x00}), false, {}},
        DecodeCase{"NoChannels", Wave(1, 0, 44100, 16, {1, 0}), false, {}},
        DecodeCase{"NineChannels", Wave(1, 9, 44100, 16, Bytes(18, 1)), false, {}},
        DecodeCase{"RateZero", Wave(1, 1, 0, 16, {1, 0}), false, {}},
        DecodeCase{"TwelveBits", Wave(1, 1, 44100, 12, {1, 0}), false, {}},
        DecodeCase{"Mp3IsNotDecoded", Wave(0x55, 1, 44100, 16, {1, 0}), false, {}},
        DecodeCase{"NotRiff", [] { Bytes b = Wave(1, 1, 44100, 16, {1, 0}); b[0] = 'X'; return b; }(),
                   false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeWaveTest, EveryTruncationOfAFileIsSafe) {
    // Cutting a valid file anywhere gives the sound's beginning, if at least
    // a tenth of a second of it is left, or else nothing. At 1 kHz, stereo:
    // 300 frames, 4 bytes each, after a 44-byte header.
    PcmSound tone{1000, 2, {}};
    for (int i = 0; i < 600; ++i) tone.samples.push_back(static_cast<std::int16_t>(i * 50));
    const Bytes file = EncodeWave(tone);
    constexpr std::size_t kLeastFrames = 100;
    for (std::size_t n = 0; n <= file.size(); ++n) {
        const auto sound = DecodeWave(std::span(file).first(n));
        const std::size_t frames = n > 44 ? (n - 44) / 4 : 0;
        ASSERT_EQ(sound.has_value(), frames >= kLeastFrames) << n << " bytes";
        if (sound) {
            EXPECT_EQ(sound->Frames(), frames);
            EXPECT_TRUE(std::equal(sound->samples.begin(), sound->samples.end(),
                                   tone.samples.begin()));
        }
    }
    EXPECT_EQ(DecodeWave(file)->samples, tone.samples);
}

TEST(DecodeWaveTest, ACutFileHoldingLessThanATenthOfASecondGivesNothing) {
    // The game's own glass sound cut short: 1000 bytes is a click of 10 ms
    // and gets the default sound; a little over a tenth of a second plays.
    const std::string glassPath = DESKHUNT_SOURCE_DIR "/Glass3.wav";
    std::ifstream in(glassPath, std::ios::binary);
    ASSERT_TRUE(in) << glassPath;
    const Bytes glass((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto whole = DecodeWave(glass);
    ASSERT_TRUE(whole);
    const double bytesPerSecond = whole->sampleRate * whole->channels * 2.0;
    struct Cut {
        std::size_t bytes;
        bool plays;
    };
    for (const Cut cut : {Cut{1000, false}, Cut{44 + std::size_t(bytesPerSecond * 0.09), false},
                          Cut{44 + std::size_t(bytesPerSecond * 0.11), true}, Cut{20000, true}}) {
        const auto sound = DecodeWave(std::span(glass).first(cut.bytes));
        EXPECT_EQ(sound.has_value(), cut.plays) << cut.bytes << " bytes";
        if (sound) {
            EXPECT_GE(sound->Seconds(), kMinCutSoundSeconds);
        }
    }
}
TEST(DecodeWaveTest, RandomMutationsGiveAWellFormedSoundOrNothing) {
    // Flipped bytes anywhere in the header and the first data: a sound or
    // nothing, and a sound is one the player can take: a rate and channel
    // count in range, whole frames, and no more samples than the file's
    // bytes can encode (two a byte at most, as 4-bit ADPCM gives).
    PcmSound tone{22050, 1, std::vector<std::int16_t>(300, 1000)};
    const Bytes file = EncodeWave(tone);
    std::mt19937 gen(11);
    for (int round = 0; round < 20000; ++round) {
        Bytes copy = file;
        for (int k = 0; k < 4; ++k) copy[gen() % 64] = static_cast<std::uint8_t>(gen());
        const auto sound = DecodeWave(copy);
        if (!sound) continue;
        ASSERT_GE(sound->sampleRate, 1000) << "round " << round;
        ASSERT_LE(sound->sampleRate, 384000) << "round " << round;
        ASSERT_GE(sound->channels, 1) << "round " << round;
        ASSERT_LE(sound->channels, 8) << "round " << round;
        ASSERT_EQ(sound->samples.size() % sound->channels, 0u) << "round " << round;
        ASSERT_LE(sound->samples.size(), 2 * copy.size()) << "round " << round;
    }
}

// A mono ADPCM wave file: tag 0x11 (IMA) or 2 (Microsoft), with the fmt
// chunk's extra bytes as given.
Bytes Adpcm(std::uint16_t tag, std::uint32_t rate, int blockAlign, const Bytes& extra, const Bytes& data) {
    Bytes b;
    PutTag(b, "RIFF");
    Put32(b, 0);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, static_cast<std::uint32_t>(18 + extra.size()));
    Put16(b, tag);
    Put16(b, 1);
    Put32(b, rate);
    Put32(b, rate / 2);
    Put16(b, static_cast<std::uint32_t>(blockAlign));
    Put16(b, 4);
    Put16(b, static_cast<std::uint32_t>(extra.size()));
    b.insert(b.end(), extra.begin(), extra.end());
    PutTag(b, "data");
    Put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Microsoft ADPCM's extra bytes: samples a block, then the coefficient pairs.
Bytes MsExtra(int samplesPerBlock, std::initializer_list<std::array<int, 2>> coefficients) {
    Bytes b;
    Put16(b, static_cast<std::uint32_t>(samplesPerBlock));
    Put16(b, static_cast<std::uint32_t>(coefficients.size()));
    for (const auto& [c1, c2] : coefficients) {
        Put16(b, static_cast<std::uint16_t>(c1));
        Put16(b, static_cast<std::uint16_t>(c2));
    }
    return b;
}

// One Microsoft ADPCM block of a mono file: coefficient 0, the step, the
// two samples before it, then the nibbles.
Bytes MsBlock(int delta, int s1, int s2, const Bytes& nibbles) {
    Bytes b{0};
    Put16(b, static_cast<std::uint16_t>(delta));
    Put16(b, static_cast<std::uint16_t>(s1));
    Put16(b, static_cast<std::uint16_t>(s2));
    b.insert(b.end(), nibbles.begin(), nibbles.end());
    return b;
}

Bytes FromHex(const char* hex) {
    Bytes b;
    for (const char* p = hex; p[0] && p[1]; p += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    return b;
}

// Microsoft ADPCM where a careless decoder overflows: the step triples at
// each nibble 8 (from 32767 it passes an int's range after a few), and two
// coefficients of -32768 on two samples of -32768 add up to 2^31. Each
// decodes without undefined behaviour (the sanitizer build stops at any)
// and saturates as the format says: at the 16-bit ends, and the step at
// no less than 16.
struct SaturatingCase {
    const char* name;
    Bytes file;
    std::int16_t first;  // the block's first decoded sample
    std::int16_t last;   // and its last
};
void PrintTo(const SaturatingCase& c, std::ostream* os) { *os << c.name; }
class MsAdpcmSaturationTest : public ::testing::TestWithParam<SaturatingCase> {};

TEST_P(MsAdpcmSaturationTest, StaysInRange) {
    const auto sound = DecodeWave(GetParam().file);
    ASSERT_TRUE(sound.has_value());
    ASSERT_EQ(sound->samples.size(), 10u);
    EXPECT_EQ(sound->samples[2], GetParam().first);
    EXPECT_EQ(sound->samples.back(), GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MsAdpcmSaturationTest,
    ::testing::Values(
        // Found by fuzzing: 66 bytes, a step of 32767 and eight nibbles 8.
        SaturatingCase{"StepTriplingFromTheTop",
                       FromHex("524946463a00000057415645666d74201a00000002000100401f0000401f00000b000400"
                               "08000a00010000010000646174610b00000000ff7f000000008888888800"),
                       -32768, -32768},
        // A negative step from the header is used once, then floored.
        SaturatingCase{"StepAtTheLeastSixteen",
                       Adpcm(2, 8000, 11, MsExtra(10, {{0, 0}}), MsBlock(-5, 0, 0, {0x11, 0x11, 0x11, 0x11})),
                       -5, 16},
        SaturatingCase{"PredictionOfTwoMostNegativeProducts",
                       Adpcm(2, 8000, 11, MsExtra(10, {{-32768, -32768}}),
                             MsBlock(16, -32768, -32768, {0x00, 0x00, 0x00, 0x00})),
                       32767, 128}),
    [](const auto& info) { return std::string(info.param.name); });

// A sound longer than asked for is refused before it is decoded, in every
// encoding; up to that length it decodes. (The glass sound asks for 10 s:
// a 16 MB IMA ADPCM file at 1 kHz would be 9 hours.)
struct LengthCase {
    const char* name;
    Bytes file;
    bool decodes;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
class SoundLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SoundLengthTest, LongerThanTheBoundIsRefused) {
    const auto sound = DecodeWave(GetParam().file, 10.0);
    ASSERT_EQ(sound.has_value(), GetParam().decodes);
    if (sound) {
        EXPECT_LE(sound->Seconds(), 10.0);
    }
}

// Blocks of IMA ADPCM of 36 bytes: 65 samples each.
Bytes ImaFile(int blocks) { return Adpcm(0x11, 1000, 36, {0, 0}, Bytes(static_cast<std::size_t>(blocks) * 36, 0x17)); }
// Blocks of Microsoft ADPCM of 256 bytes: 500 samples each.
Bytes MsFile(int blocks) {
    Bytes data;
    for (int i = 0; i < blocks; ++i) {
        const Bytes block = MsBlock(16, 0, 0, Bytes(249, 0x21));
        data.insert(data.end(), block.begin(), block.end());
    }
    return Adpcm(2, 1000, 256, MsExtra(500, {{256, 0}}), data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundLengthTest,
    ::testing::Values(LengthCase{"PcmOfTenSeconds", Wave(1, 1, 1000, 16, Bytes(20000, 1)), true},
                      LengthCase{"PcmOfAFrameMore", Wave(1, 1, 1000, 16, Bytes(20002, 1)), false},
                      LengthCase{"StereoPcmOfAFrameMore", Wave(1, 2, 1000, 16, Bytes(40004, 1)), false},
                      LengthCase{"ImaUnderTenSeconds", ImaFile(153), true},
                      LengthCase{"ImaOverTenSeconds", ImaFile(154), false},
                      LengthCase{"MsAdpcmOfTenSeconds", MsFile(20), true},
                      LengthCase{"MsAdpcmOverTenSeconds", MsFile(21), false}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A fresh name for a scratch folder, so parallel runs do not meet.
std::string UniqueName(const char* stem) {
    return std::string(stem) + std::to_string(std::random_device{}());
}

// Files written by sox in other encodings decode to what sox itself
// decodes them to, sample for sample (ADPCM within rounding).
struct SoxCase {
    const char* name;
    const char* encoding;  // sox options for the written file
    int tolerance;
};
void PrintTo(const SoxCase& c, std::ostream* os) { *os << c.name; }
class SoxEncodingTest : public ::testing::TestWithParam<SoxCase> {};

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST_P(SoxEncodingTest, DecodesLikeSox) {
    const SoxCase& c = GetParam();
    const fs::path dir = fs::temp_directory_path() / UniqueName("deskhunt-sox-");
    fs::create_directories(dir);
    const fs::path encoded = dir / (std::string(c.name) + ".wav");
    const fs::path reference = dir / (std::string(c.name) + "-ref.wav");
    const std::string make = "sox -n " + std::string(c.encoding) + " '" + encoded.string() +
                             "' synth 0.3 sine 440 sine 1250 remix - gain -3 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string decode = "sox '" + encoded.string() + "' -D -e signed-integer -b 16 '" +
                               reference.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(decode.c_str()), 0) << decode;

    const auto ours = DecodeWave(ReadAll(encoded));
    const auto theirs = DecodeWave(ReadAll(reference));
    fs::remove_all(dir);
    ASSERT_TRUE(ours.has_value());
    ASSERT_TRUE(theirs.has_value());
    EXPECT_EQ(ours->sampleRate, theirs->sampleRate);
    EXPECT_EQ(ours->channels, theirs->channels);
    ASSERT_EQ(ours->samples.size(), theirs->samples.size());
    int worst = 0;
    for (std::size_t i = 0; i < ours->samples.size(); ++i)
        worst = std::max(worst, std::abs(ours->samples[i] - theirs->samples[i]));
    EXPECT_LE(worst, c.tolerance);
    EXPECT_GT(ours->Seconds(), 0.25);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoxEncodingTest,
    ::testing::Values(SoxCase{"Unsigned8", "-r 44100 -c 1 -e unsigned-integer -b 8", 0},
                      SoxCase{"Float32", "-r 44100 -c 2 -e floating-point -b 32", 1},
                      SoxCase{"Rate8k", "-r 8000 -c 1 -e signed-integer -b 16", 0},
                      SoxCase{"Signed24Stereo", "-r 48000 -c 2 -e signed-integer -b 24", 1},
                      SoxCase{"ImaAdpcm", "-r 22050 -c 1 -e ima-adpcm", 1},
                      SoxCase{"ImaAdpcmStereo", "-r 22050 -c 2 -e ima-adpcm", 1},
                      SoxCase{"MsAdpcm", "-r 22050 -c 1 -e ms-adpcm", 1},
                      SoxCase{"MsAdpcmStereo", "-r 44100 -c 2 -e ms-adpcm", 1}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
}  // namespace deskhunt
