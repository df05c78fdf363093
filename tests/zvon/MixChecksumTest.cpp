// Fixed mixes rendered to floating-point WAV data: their bytes must stay exactly what they are,
// so that speed work on the mixer cannot change what is heard. Each case plays looping or
// one-shot voices of one sound, panned across the field and started at staggered positions,
// mixed to 48 kHz stereo, at every vector level the processor has; the checksums were taken
// from the mixer before it was made faster.
#include "PlaybackTestSupport.h"
#include "VectorLevelTestSupport.h"

#include "zvon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

// FNV-1a over the bytes.
uint64_t checksum(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001B3ull;
    }
    return h;
}

struct MixCase {
    const char* name;
    ZVON_SOUND_FORMAT format; // of the sound: PCM8 or PCM16
    int channels;             // of the sound
    ZVON_MODE loop;           // ZVON_MODE_LOOP_OFF, _NORMAL or _BIDI
    unsigned int loopStart;   // frames; both 0 keeps the whole sound
    unsigned int loopEnd;     // frames, inclusive
    int resampler;            // 0 no interpolation, 1 linear
    unsigned int block;       // frames per update
    int updates;
    int voices;
    // The frequency voice i plays at, in Hz: 0 keeps the sound's 22,050 Hz, a negative one plays
    // backwards. With retune, every voice changes volume, pan and frequency a third of the way in.
    float (*frequency)(int voice);
    bool retune;
    uint64_t expected;
};

// A tone with a little noise, so that every sample differs from its neighbours; the second
// channel of a stereo sound holds the tone a fifth higher.
std::vector<int16_t> toneSamples(int frames, int channels)
{
    std::vector<int16_t> samples(size_t(frames) * size_t(channels));
    uint32_t seed = 12345;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const double hz = c == 0 ? 440.0 : 660.0;
            samples[size_t(i * channels + c)] =
                int16_t(3000.0 * std::sin(2.0 * M_PI * hz * double(i) / 22050.0) + double(seed >> 24) - 128.0);
        }
    }
    return samples;
}

// Renders the case through the WAV writer and returns the file's bytes.
std::vector<uint8_t> renderToWav(const MixCase& mc)
{
    const std::string path = zvontest::testFilePath("zvon_mix_", "checksum.wav");
    ZVON::System* system = nullptr;
    EXPECT_EQ(ZVON_System_Create(&system), ZVON_OK);
    EXPECT_EQ(system->setOutput(ZVON_OUTPUTTYPE_WAVWRITER_NRT), ZVON_OK);
    EXPECT_EQ(system->setSoftwareFormat(48000, ZVON_SOUND_FORMAT_PCMFLOAT, 2, 2, mc.resampler), ZVON_OK);
    EXPECT_EQ(system->setSpeakerMode(ZVON_SPEAKERMODE_STEREO), ZVON_OK);
    EXPECT_EQ(system->setSoftwareChannels(mc.voices), ZVON_OK);
    EXPECT_EQ(system->setDSPBufferSize(mc.block, 4), ZVON_OK);
    EXPECT_EQ(system->init(mc.voices, 0, const_cast<char*>(path.c_str())), ZVON_OK);

    const int frames = mc.loop == ZVON_MODE_LOOP_OFF ? 7000 : 22050;
    const std::vector<int16_t> samples = toneSamples(frames, mc.channels);
    std::vector<int8_t> bytes8;
    for (int16_t s : samples)
        bytes8.push_back(int8_t(s >> 8));
    const bool eight = mc.format == ZVON_SOUND_FORMAT_PCM8;
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = unsigned(samples.size() * (eight ? 1 : 2));
    info.numchannels = mc.channels;
    info.defaultfrequency = 22050;
    info.format = mc.format;
    ZVON::Sound* sound = nullptr;
    const char* data = eight ? reinterpret_cast<const char*>(bytes8.data()) : reinterpret_cast<const char*>(samples.data());
    EXPECT_EQ(system->createSound(data, ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY | ZVON_MODE_SOFTWARE | mc.loop, &info,
                                  &sound),
              ZVON_OK);
    if (!sound) {
        system->release();
        return {};
    }
    if (mc.loopEnd > 0) {
        EXPECT_EQ(sound->setLoopPoints(mc.loopStart, ZVON_TIMEUNIT_PCM, mc.loopEnd, ZVON_TIMEUNIT_PCM), ZVON_OK);
    }

    std::vector<ZVON::Channel*> channels;
    for (int i = 0; i < mc.voices; ++i) {
        ZVON::Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
        if (!channel)
            break;
        channel->setPan(float(i) / float(mc.voices - 1) * 2.0f - 1.0f);
        channel->setPosition(unsigned(i * 97), ZVON_TIMEUNIT_PCM);
        channel->setVolume(0.25f + 0.05f * float(i % 4));
        if (const float hz = mc.frequency(i); hz != 0.0f)
            channel->setFrequency(hz);
        channels.push_back(channel);
    }
    for (int u = 0; u < mc.updates; ++u) {
        if (mc.retune && u == mc.updates / 3) {
            for (int i = 0; i < int(channels.size()); ++i) {
                channels[size_t(i)]->setVolume(0.6f - 0.03f * float(i % 7));
                channels[size_t(i)]->setPan(1.0f - float(i) / float(mc.voices - 1) * 2.0f);
                channels[size_t(i)]->setFrequency(16000.0f + 1700.0f * float(i % 5));
            }
        }
        EXPECT_EQ(system->update(), ZVON_OK);
    }
    sound->release();
    EXPECT_EQ(system->release(), ZVON_OK);

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

void PrintTo(const MixCase& mc, std::ostream* os)
{
    *os << mc.name;
}

class MixChecksumTest : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixChecksumTest, RendersToTheSameBytes)
{
    const MixCase& mc = GetParam();
    zvontest::forEachVectorLevel([&](ZVON::ZVON_VECTOR_LEVEL) {
        const std::vector<uint8_t> bytes = renderToWav(mc);
        ASSERT_EQ(bytes.size(), 68u + size_t(mc.updates) * mc.block * 2u * 4u);
        EXPECT_EQ(checksum(bytes), mc.expected) << std::hex << "0x" << checksum(bytes);
    });
}

constexpr ZVON_SOUND_FORMAT k16 = ZVON_SOUND_FORMAT_PCM16;
constexpr ZVON_SOUND_FORMAT k8 = ZVON_SOUND_FORMAT_PCM8;

// Voice i at the i % 4-th of four frequencies.
template <int A, int B, int C, int D>
float fourSpeeds(int voice)
{
    constexpr float hz[4] = {float(A), float(B), float(C), float(D)};
    return hz[voice % 4];
}

// Every fifth voice a little faster than the one before.
float everyFifthFaster(int voice)
{
    return voice % 5 == 4 ? 11025.0f + 1000.0f * float(voice) : 0.0f;
}

INSTANTIATE_TEST_SUITE_P(Mixes, MixChecksumTest, ::testing::Values(
    // The mix the speed benchmark plays, in small.
    MixCase{"Mono16Looping", k16, 1, ZVON_MODE_LOOP_NORMAL, 0, 0, 1, 1000, 60, 16, &everyFifthFaster, false,
            0x885CED324F3932C4ull},
    MixCase{"Mono16SpeedsAndDirections", k16, 1, ZVON_MODE_LOOP_NORMAL, 3000, 9000, 1, 333, 90, 12,
            &fourSpeeds<22050, 44100, -22050, 7993>, true, 0xD7EFD4B3B4907E99ull},
    // Voice 2 starts below the loop going backwards: it turns at frame 0 and walks up into the loop.
    MixCase{"Mono16BackAndForth", k16, 1, ZVON_MODE_LOOP_BIDI, 500, 1700, 1, 1000, 40, 8,
            &fourSpeeds<22050, 31000, -12345, 96000>, true, 0x4A4A0A78071EC7F9ull},
    MixCase{"Mono16OneShotsEnding", k16, 1, ZVON_MODE_LOOP_OFF, 0, 0, 1, 512, 40, 8,
            &fourSpeeds<22050, 11025, -22050, 40000>, false, 0x6135B6FB91B5D005ull},
    MixCase{"Mono16WithoutInterpolation", k16, 1, ZVON_MODE_LOOP_NORMAL, 0, 0, 0, 1000, 20, 8,
            &fourSpeeds<22050, 30000, -22050, 48000>, true, 0x87C58EC86614300Aull},
    MixCase{"Stereo16Looping", k16, 2, ZVON_MODE_LOOP_NORMAL, 0, 0, 1, 1000, 20, 8,
            &fourSpeeds<22050, 30000, -22050, 48000>, true, 0x31962072A5C9FBCBull},
    MixCase{"Mono8Looping", k8, 1, ZVON_MODE_LOOP_NORMAL, 0, 0, 1, 1000, 20, 8,
            &fourSpeeds<22050, 30000, -22050, 48000>, true, 0xA1D6D27CB2601B96ull}),
    [](const ::testing::TestParamInfo<MixCase>& p) { return std::string(p.param.name); });

} // namespace
