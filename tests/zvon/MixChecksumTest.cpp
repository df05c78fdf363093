// A fixed mix rendered to floating-point WAV data: its bytes must stay exactly what they are, so
// that speed work on the mixer cannot change what is heard. 16 looping 22,050 Hz mono voices,
// panned across the field and started at staggered positions, mixed to 48 kHz stereo.
#include "PlaybackTestSupport.h"

#include "zvon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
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

TEST(MixChecksumTest, AFixedMixRendersToTheSameBytes)
{
    const std::string path = zvontest::testFilePath("zvon_mix_", "checksum.wav");
    ZVON::System* system = nullptr;
    ASSERT_EQ(ZVON_System_Create(&system), ZVON_OK);
    ASSERT_EQ(system->setOutput(ZVON_OUTPUTTYPE_WAVWRITER_NRT), ZVON_OK);
    ASSERT_EQ(system->setSoftwareFormat(48000, ZVON_SOUND_FORMAT_PCMFLOAT, 2, 2, 1), ZVON_OK);
    ASSERT_EQ(system->setSpeakerMode(ZVON_SPEAKERMODE_STEREO), ZVON_OK);
    ASSERT_EQ(system->setSoftwareChannels(16), ZVON_OK);
    ASSERT_EQ(system->setDSPBufferSize(1000, 4), ZVON_OK);
    ASSERT_EQ(system->init(16, 0, const_cast<char*>(path.c_str())), ZVON_OK);

    // A tone with a little noise, so that every sample differs from its neighbours.
    std::vector<int16_t> samples(22050);
    uint32_t seed = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        samples[i] = int16_t(3000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 22050.0) + double(seed >> 24) - 128.0);
    }
    ZVON_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = unsigned(samples.size() * 2);
    info.numchannels = 1;
    info.defaultfrequency = 22050;
    info.format = ZVON_SOUND_FORMAT_PCM16;
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(samples.data()),
                                  ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY | ZVON_MODE_SOFTWARE | ZVON_MODE_LOOP_NORMAL,
                                  &info, &sound),
              ZVON_OK);
    for (int i = 0; i < 16; ++i) {
        ZVON::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
        channel->setPan(float(i) / 15.0f * 2.0f - 1.0f);
        channel->setPosition(unsigned(i * 97), ZVON_TIMEUNIT_PCM);
        channel->setVolume(0.25f + 0.05f * float(i % 4));
        if (i % 5 == 4) {
            channel->setFrequency(11025.0f + 1000.0f * float(i));   // a few other speeds too
        }
    }
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(system->update(), ZVON_OK);
    }
    sound->release();
    ASSERT_EQ(system->release(), ZVON_OK);

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 68u + 60u * 1000u * 2u * 4u);
    EXPECT_EQ(checksum(bytes), 0x885CED324F3932C4ull) << std::hex << "0x" << checksum(bytes);
}

} // namespace
