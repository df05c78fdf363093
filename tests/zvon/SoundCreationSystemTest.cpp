// End-to-end sound creation through the public System and Sound handles of a running system
// (silent non-real-time output): raw samples and streams, refusals, names and defaults.
#include "zvon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class SoundCreationSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ZVON_System_Create(&m_pSystem), ZVON_OK);
        ASSERT_EQ(m_pSystem->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT), ZVON_OK);
        ASSERT_EQ(m_pSystem->init(32, 0, nullptr), ZVON_OK);
        m_aData.resize(8000);
        for (size_t i = 0; i < m_aData.size(); ++i) {
            m_aData[i] = static_cast<unsigned char>(i * 13 + 1);
        }
        m_oInfo = ZVON_CREATESOUNDEXINFO{};
        m_oInfo.cbsize = sizeof(m_oInfo);
        m_oInfo.length = static_cast<unsigned int>(m_aData.size());
        m_oInfo.numchannels = 2;
        m_oInfo.defaultfrequency = 22050;
        m_oInfo.format = ZVON_SOUND_FORMAT_PCM16;
    }
    void TearDown() override { EXPECT_EQ(m_pSystem->release(), ZVON_OK); }

    ZVON::System* m_pSystem = nullptr;
    std::vector<unsigned char> m_aData;
    ZVON_CREATESOUNDEXINFO m_oInfo{};
};

TEST_F(SoundCreationSystemTest, RawSampleAndStreamThroughThePublicHandles)
{
    const char* data = reinterpret_cast<const char*>(m_aData.data());
    ZVON::Sound* sample = nullptr;
    // The game's mode 0x29 (loop off, 2D, hardware asked for) becomes a software sample.
    ASSERT_EQ(m_pSystem->createSound(data, 0x29 | ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY, &m_oInfo, &sample),
              ZVON_OK);
    ASSERT_NE(sample, nullptr);
    ZVON_MODE mode = 0;
    ASSERT_EQ(sample->getMode(&mode), ZVON_OK);
    EXPECT_TRUE(mode & ZVON_MODE_SOFTWARE);
    EXPECT_FALSE(mode & ZVON_MODE_HARDWARE);
    EXPECT_EQ(mode & ZVON_MODE_LOOP_MASK, ZVON_MODE_LOOP_OFF);
    unsigned int frames = 0;
    ASSERT_EQ(sample->getLength(&frames, ZVON_TIMEUNIT_PCM), ZVON_OK);
    EXPECT_EQ(frames, 2000u);
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0, l2 = 0;
    ASSERT_EQ(sample->lock(0, 8000, &p1, &p2, &l1, &l2), ZVON_OK);
    ASSERT_EQ(l1, 8000u);
    EXPECT_EQ(std::memcmp(p1, m_aData.data(), 8000), 0);
    ASSERT_EQ(sample->unlock(p1, p2, l1, l2), ZVON_OK);
    float frequency = 0;
    ASSERT_EQ(sample->getDefaults(&frequency, nullptr, nullptr, nullptr), ZVON_OK);
    EXPECT_EQ(frequency, 22050.0f);
    ASSERT_EQ(sample->set3DMinMaxDistance(2, 20), ZVON_OK);
    EXPECT_EQ(sample->release(), ZVON_OK);

    ZVON::Sound* stream = nullptr;
    ASSERT_EQ(m_pSystem->createStream(data, ZVON_MODE_LOOP_NORMAL | ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY,
                                      &m_oInfo, &stream),
              ZVON_OK);
    ASSERT_EQ(stream->getMode(&mode), ZVON_OK);
    EXPECT_TRUE(mode & ZVON_MODE_CREATE_STREAM);
    EXPECT_EQ(mode & ZVON_MODE_LOOP_MASK, ZVON_MODE_LOOP_NORMAL);
    EXPECT_EQ(stream->release(), ZVON_OK);
}

TEST_F(SoundCreationSystemTest, ReleasingAPlayingSoundStopsItsChannel)
{
    m_oInfo.length = static_cast<unsigned int>(m_aData.size());
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(m_pSystem->createSound(reinterpret_cast<const char*>(m_aData.data()),
                                     ZVON_MODE_LOOP_NORMAL | ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY, &m_oInfo, &sound),
              ZVON_OK);
    ZVON::Channel* channel = nullptr;
    ASSERT_EQ(m_pSystem->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
    bool playing = false;
    ASSERT_EQ(channel->isPlaying(&playing), ZVON_OK);
    EXPECT_TRUE(playing);
    ASSERT_EQ(m_pSystem->update(), ZVON_OK);
    ASSERT_EQ(sound->release(), ZVON_OK);
    channel->isPlaying(&playing);
    EXPECT_FALSE(playing);
    ASSERT_EQ(m_pSystem->update(), ZVON_OK);  // the mixer no longer touches the freed sample
}

TEST_F(SoundCreationSystemTest, RefusalsLeaveNoSound)
{
    ZVON::Sound* sound = reinterpret_cast<ZVON::Sound*>(1);
    EXPECT_EQ(m_pSystem->createSound(nullptr, 0, nullptr, &sound), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_pSystem->createSound("x", 0, nullptr, nullptr), ZVON_ERR_INVALID_PARAM);
    // No codec of this build takes headerless data without the raw bit.
    const char* data = reinterpret_cast<const char*>(m_aData.data());
    EXPECT_EQ(m_pSystem->createSound(data, ZVON_MODE_OPEN_MEMORY, &m_oInfo, &sound), ZVON_ERR_FORMAT);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(m_pSystem->createSound("/no/such/sound.wav", 0, nullptr, &sound), ZVON_ERR_FILE_NOT_FOUND);
    // More channels than the mixer takes as input.
    m_oInfo.numchannels = 7;
    m_oInfo.length = 7 * 2 * 100;
    EXPECT_EQ(m_pSystem->createSound(data, ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY, &m_oInfo, &sound),
              ZVON_ERR_TOO_MANY_CHANNELS);
    m_oInfo.cbsize = 4;
    EXPECT_EQ(m_pSystem->createSound(data, ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_MEMORY, &m_oInfo, &sound),
              ZVON_ERR_INVALID_PARAM);
}

} // namespace
