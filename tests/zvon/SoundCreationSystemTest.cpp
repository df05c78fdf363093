// End-to-end sound creation through the public System and Sound handles of a running system
// (silent non-real-time output): raw samples and streams, refusals, names and defaults.
#include "../support/WaitUntil.h"
#include "SoundI.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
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

// A file read through the caller's callbacks from a block of memory. Its open can be held (the
// loader thread waits in it until let go) or made to fail without setting a handle; the close
// counts its calls and the handles it was given.
struct UserCallbackFile {
    static inline std::mutex s_oLock;
    static inline std::condition_variable s_oChanged;
    static inline bool s_bHeld = false;
    static inline bool s_bInOpen = false;
    static inline bool s_bOpenFails = false;
    static inline int s_nCloses = 0;
    static inline int s_nNullCloses = 0;
    static inline const std::vector<unsigned char>* s_pData = nullptr;

    struct Handle {
        unsigned int nAt = 0;
    };

    static void reset(const std::vector<unsigned char>* data)
    {
        std::lock_guard<std::mutex> lock(s_oLock);
        s_bHeld = s_bInOpen = s_bOpenFails = false;
        s_nCloses = s_nNullCloses = 0;
        s_pData = data;
    }
    static ZVON_RESULT open(const char*, int, unsigned int* size, void** handle, void**)
    {
        std::unique_lock<std::mutex> lock(s_oLock);
        s_bInOpen = true;
        s_oChanged.notify_all();
        s_oChanged.wait(lock, [] { return !s_bHeld; });
        if (s_bOpenFails) {
            return ZVON_ERR_FILE_NOT_FOUND;  // the handle stays as the engine gave it
        }
        *size = unsigned(s_pData->size());
        *handle = new Handle;
        return ZVON_OK;
    }
    static ZVON_RESULT close(void* handle, void*)
    {
        std::lock_guard<std::mutex> lock(s_oLock);
        ++s_nCloses;
        if (!handle) {
            ++s_nNullCloses;
        }
        delete static_cast<Handle*>(handle);
        return ZVON_OK;
    }
    static ZVON_RESULT read(void* handle, void* buffer, unsigned int bytes, unsigned int* got, void*)
    {
        auto* h = static_cast<Handle*>(handle);
        const unsigned int n = std::min(bytes, unsigned(s_pData->size()) - h->nAt);
        std::memcpy(buffer, s_pData->data() + h->nAt, n);
        h->nAt += n;
        *got = n;
        return n < bytes ? ZVON_ERR_FILE_END : ZVON_OK;
    }
    static ZVON_RESULT seek(void* handle, unsigned int position, void*)
    {
        static_cast<Handle*>(handle)->nAt = std::min(position, unsigned(s_pData->size()));
        return ZVON_OK;
    }
    static void let(bool held)
    {
        std::lock_guard<std::mutex> lock(s_oLock);
        s_bHeld = held;
        s_oChanged.notify_all();
    }
};

// Waits for a non-blocking open to settle; its open state's result.
ZVON_RESULT settled(ZVON::Sound* sound)
{
    int state = ZVON::SoundI::kOpenLoading;
    ZVON_RESULT r = ZVON_OK;
    testing_support::waitUntil([&] { return state != ZVON::SoundI::kOpenLoading; }, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        r = sound->getOpenState(&state, nullptr, nullptr);
    });
    return r;
}

// While the loader thread fills in a non-blocking open's sound, its length and format are not
// read: they are not ready until the open has settled (they were read as the thread wrote them).
TEST_F(SoundCreationSystemTest, LengthAndFormatAreNotReadyWhileANonBlockingOpenLoads)
{
    UserCallbackFile::reset(&m_aData);
    UserCallbackFile::let(true);
    m_oInfo.length = 0;
    m_oInfo.useropen = &UserCallbackFile::open;
    m_oInfo.userclose = &UserCallbackFile::close;
    m_oInfo.userread = &UserCallbackFile::read;
    m_oInfo.userseek = &UserCallbackFile::seek;
    for (const ZVON_MODE kind : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_CREATE_STREAM)}) {
        SCOPED_TRACE(kind ? "stream" : "sample");
        UserCallbackFile::let(true);
        ZVON::Sound* sound = nullptr;
        ASSERT_EQ(m_pSystem->createSound("held", ZVON_MODE_OPEN_RAW | ZVON_MODE_NONBLOCKING | kind, &m_oInfo, &sound),
                  ZVON_OK);
        {
            std::unique_lock<std::mutex> lock(UserCallbackFile::s_oLock);
            UserCallbackFile::s_oChanged.wait(lock, [] { return UserCallbackFile::s_bInOpen; });
            UserCallbackFile::s_bInOpen = false;
        }
        unsigned int frames = 1;
        ZVON_SOUND_TYPE type = ZVON_SOUND_TYPE_UNKNOWN;
        ZVON_SOUND_FORMAT format = ZVON_SOUND_FORMAT_NONE;
        int channels = 0;
        int bits = 0;
        EXPECT_EQ(sound->getLength(&frames, ZVON_TIMEUNIT_PCM), ZVON_ERR_NOT_READY);
        EXPECT_EQ(sound->getLength(&frames, ZVON_TIMEUNIT_MS), ZVON_ERR_NOT_READY);
        EXPECT_EQ(sound->getFormat(&type, &format, &channels, &bits), ZVON_ERR_NOT_READY);
        UserCallbackFile::let(false);
        ASSERT_EQ(settled(sound), ZVON_OK);
        ASSERT_EQ(sound->getLength(&frames, ZVON_TIMEUNIT_PCM), ZVON_OK);
        EXPECT_EQ(frames, 2000u);
        ASSERT_EQ(sound->getFormat(&type, &format, &channels, &bits), ZVON_OK);
        EXPECT_EQ(type, ZVON_SOUND_TYPE_RAW);
        EXPECT_EQ(format, ZVON_SOUND_FORMAT_PCM16);
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(bits, 16);
        EXPECT_EQ(sound->release(), ZVON_OK);
    }
    EXPECT_EQ(UserCallbackFile::s_nCloses, 2);
}

// A user open that fails set no handle: its close is never called (it was, with a null handle,
// which crashes a close that closes what it is given), blocking or not.
TEST_F(SoundCreationSystemTest, AFailedUserOpenIsNotClosed)
{
    UserCallbackFile::reset(&m_aData);
    UserCallbackFile::s_bOpenFails = true;
    m_oInfo.length = 0;
    m_oInfo.useropen = &UserCallbackFile::open;
    m_oInfo.userclose = &UserCallbackFile::close;
    m_oInfo.userread = &UserCallbackFile::read;
    m_oInfo.userseek = &UserCallbackFile::seek;
    for (const ZVON_MODE kind : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_CREATE_STREAM)}) {
        ZVON::Sound* sound = nullptr;
        EXPECT_EQ(m_pSystem->createSound("missing", ZVON_MODE_OPEN_RAW | kind, &m_oInfo, &sound),
                  ZVON_ERR_FILE_NOT_FOUND);
        EXPECT_EQ(sound, nullptr);
        ASSERT_EQ(m_pSystem->createSound("missing", ZVON_MODE_OPEN_RAW | ZVON_MODE_NONBLOCKING | kind, &m_oInfo, &sound),
                  ZVON_OK);
        EXPECT_EQ(settled(sound), ZVON_ERR_FILE_NOT_FOUND);
        EXPECT_EQ(sound->release(), ZVON_OK);
    }
    EXPECT_EQ(UserCallbackFile::s_nNullCloses, 0);
    EXPECT_EQ(UserCallbackFile::s_nCloses, 0);
    // Opens that succeed are closed once each.
    UserCallbackFile::s_bOpenFails = false;
    ZVON::Sound* sound = nullptr;
    ASSERT_EQ(m_pSystem->createSound("there", ZVON_MODE_OPEN_RAW, &m_oInfo, &sound), ZVON_OK);
    EXPECT_EQ(sound->release(), ZVON_OK);
    EXPECT_EQ(UserCallbackFile::s_nCloses, 1);
}

} // namespace
