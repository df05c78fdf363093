// End-to-end sound creation through the public System and Sound handles of a running system
// (silent non-real-time output): raw samples and streams, refusals, names and defaults.
#include "../support/WaitUntil.h"
#include "SoundI.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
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
    // A slow source, such as a network server that trickles: once kReadsAhead reads have come, a
    // read waits until the test has begun the release of s_pSlowSound and the release shows in
    // the sound's flags (at once where the release cuts the reads short first; where it waited
    // for the open first, never: the safety net ends that wait). The reads that start once the
    // release has begun are counted (each gives what it was asked for), and after kReadValve of
    // them the data ends.
    static constexpr int kReadsAhead = 2;
    static constexpr int kReadValve = 1000;
    static inline std::atomic<ZVON::SoundI*> s_pSlowSound{nullptr};
    static inline std::atomic<bool> s_bReleaseBegun{false};
    static inline std::atomic<int> s_nSlowReads{0};
    static inline std::atomic<int> s_nReadsInRelease{0};
    static ZVON_RESULT slowRead(void* handle, void* buffer, unsigned int bytes, unsigned int* got, void* user)
    {
        *got = 0;
        const auto nap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        if (s_bReleaseBegun) {
            if (++s_nReadsInRelease > kReadValve) {
                return ZVON_ERR_FILE_END;
            }
        } else if (++s_nSlowReads > kReadsAhead) {
            testing_support::waitUntil([] { return s_bReleaseBegun.load(); }, nap);
            testing_support::waitUntil(
                [] { return (s_pSlowSound.load()->m_nFlags.load() & ZVON::SoundI::kFlagReleasing) != 0; }, nap,
                std::chrono::seconds(20));
        }
        return read(handle, buffer, bytes, got, user);
    }
    static void let(bool held)
    {
        std::lock_guard<std::mutex> lock(s_oLock);
        s_bHeld = held;
        s_oChanged.notify_all();
    }
};

// The create-info of a sound read through UserCallbackFile with `read` as its reads.
void readThroughCallbacks(ZVON_CREATESOUNDEXINFO* info, ZVON_FILE_READCALLBACK read)
{
    info->length = 0;
    info->useropen = &UserCallbackFile::open;
    info->userclose = &UserCallbackFile::close;
    info->userread = read;
    info->userseek = &UserCallbackFile::seek;
}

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

// Opens a raw sample or stream (kind) of the user's callbacks without blocking, its open held
// in the source's open until UserCallbackFile::let(false); null when the open was refused.
ZVON::Sound* openHeld(ZVON::System* system, ZVON_CREATESOUNDEXINFO* info, ZVON_MODE kind)
{
    UserCallbackFile::let(true);
    ZVON::Sound* sound = nullptr;
    if (system->createSound("held", ZVON_MODE_OPEN_RAW | ZVON_MODE_NONBLOCKING | kind, info, &sound) != ZVON_OK)
        return nullptr;
    return sound;
}

// Every public call on a sound but release and getOpenState, each with arguments it takes on a
// ready raw sound (a setter sets what the sound has already, where it can).
struct SoundCall {
    const char* sName;
    ZVON_RESULT (*pfnCall)(ZVON::Sound* sound);
};

const std::vector<SoundCall>& everySoundCall()
{
    using ZVON::Sound;
    static const std::vector<SoundCall> s_aCalls = {
        {"getSystemObject", [](Sound* s) { ZVON::System* o = nullptr; return s->getSystemObject(&o); }},
        {"lock", [](Sound* s) {
             void* p1 = nullptr;
             void* p2 = nullptr;
             unsigned int l1 = 0;
             unsigned int l2 = 0;
             const ZVON_RESULT r = s->lock(0, 4, &p1, &p2, &l1, &l2);
             return r == ZVON_OK ? s->unlock(p1, p2, l1, l2) : r;
         }},
        {"unlock", [](Sound* s) { return s->unlock(nullptr, nullptr, 0, 0); }},
        {"setDefaults", [](Sound* s) { return s->setDefaults(22050.0f, 1.0f, 0.0f, 128); }},
        {"getDefaults", [](Sound* s) { float f = 0; float v = 0; float p = 0; int pr = 0; return s->getDefaults(&f, &v, &p, &pr); }},
        {"setVariations", [](Sound* s) { return s->setVariations(0.0f, 0.0f, 0.0f); }},
        {"getVariations", [](Sound* s) { float f = 0; float v = 0; float p = 0; return s->getVariations(&f, &v, &p); }},
        {"set3DMinMaxDistance", [](Sound* s) { return s->set3DMinMaxDistance(1.0f, 10000.0f); }},
        {"get3DMinMaxDistance", [](Sound* s) { float lo = 0; float hi = 0; return s->get3DMinMaxDistance(&lo, &hi); }},
        {"set3DConeSettings", [](Sound* s) { return s->set3DConeSettings(360.0f, 360.0f, 1.0f); }},
        {"get3DConeSettings", [](Sound* s) { float i = 0; float o = 0; float v = 0; return s->get3DConeSettings(&i, &o, &v); }},
        {"set3DCustomRolloff", [](Sound* s) { return s->set3DCustomRolloff(nullptr, 0); }},
        {"get3DCustomRolloff", [](Sound* s) { ZVON_VECTOR* p = nullptr; int n = 0; return s->get3DCustomRolloff(&p, &n); }},
        {"getName", [](Sound* s) { char name[64]; return s->getName(name, int(sizeof name)); }},
        {"getLength", [](Sound* s) { unsigned int n = 0; return s->getLength(&n, ZVON_TIMEUNIT_PCM); }},
        {"getLengthMs", [](Sound* s) { unsigned int n = 0; return s->getLength(&n, ZVON_TIMEUNIT_MS); }},
        {"getFormat", [](Sound* s) {
             ZVON_SOUND_TYPE t = ZVON_SOUND_TYPE_UNKNOWN;
             ZVON_SOUND_FORMAT f = ZVON_SOUND_FORMAT_NONE;
             int c = 0;
             int b = 0;
             return s->getFormat(&t, &f, &c, &b);
         }},
        {"getNumSubSounds", [](Sound* s) { int n = 0; return s->getNumSubSounds(&n); }},
        {"getSubSound", [](Sound* s) { Sound* sub = nullptr; return s->getSubSound(0, &sub); }},
        {"getNumTags", [](Sound* s) { int n = 0; int u = 0; return s->getNumTags(&n, &u); }},
        {"getTag", [](Sound* s) { ZVON::ZVON_TAG tag{}; return s->getTag(nullptr, 0, &tag); }},
        {"getMusicNumChannels", [](Sound* s) { int n = 0; return s->getMusicNumChannels(&n); }},
        {"setMusicChannelVolume", [](Sound* s) { return s->setMusicChannelVolume(0, 1.0f); }},
        {"getMusicChannelVolume", [](Sound* s) { float v = 0; return s->getMusicChannelVolume(0, &v); }},
        {"setMode", [](Sound* s) { return s->setMode(ZVON_MODE_LOOP_OFF); }},
        {"getMode", [](Sound* s) { ZVON_MODE m = 0; return s->getMode(&m); }},
        {"setLoopCount", [](Sound* s) { return s->setLoopCount(-1); }},
        {"getLoopCount", [](Sound* s) { int n = 0; return s->getLoopCount(&n); }},
        {"setLoopPoints", [](Sound* s) { return s->setLoopPoints(0, ZVON_TIMEUNIT_PCM, 99, ZVON_TIMEUNIT_PCM); }},
        {"getLoopPoints", [](Sound* s) {
             unsigned int a = 0;
             unsigned int b = 0;
             return s->getLoopPoints(&a, ZVON_TIMEUNIT_PCM, &b, ZVON_TIMEUNIT_PCM);
         }},
        {"setSoundGroup", [](Sound* s) { return s->setSoundGroup(nullptr); }},
        {"getSoundGroup", [](Sound* s) { ZVON::SoundGroup* g = nullptr; return s->getSoundGroup(&g); }},
        {"setUserData", [](Sound* s) { return s->setUserData(nullptr); }},
        {"getUserData", [](Sound* s) { void* d = nullptr; return s->getUserData(&d); }},
    };
    return s_aCalls;
}

// While the loader thread fills in a non-blocking open's sound, every call but release and
// getOpenState answers not ready, and reads and writes nothing the loader writes (format, length,
// name, mode, loop points, tags, the song's channels, ...: they were read and written as the
// thread wrote them). Once the open has settled they answer.
TEST_F(SoundCreationSystemTest, EveryCallIsNotReadyWhileANonBlockingOpenLoads)
{
    UserCallbackFile::reset(&m_aData);
    readThroughCallbacks(&m_oInfo, &UserCallbackFile::read);
    for (const ZVON_MODE kind : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_CREATE_STREAM)}) {
        SCOPED_TRACE(kind ? "stream" : "sample");
        ZVON::Sound* sound = openHeld(m_pSystem, &m_oInfo, kind);
        ASSERT_NE(sound, nullptr);
        {
            std::unique_lock<std::mutex> lock(UserCallbackFile::s_oLock);
            UserCallbackFile::s_oChanged.wait(lock, [] { return UserCallbackFile::s_bInOpen; });
            UserCallbackFile::s_bInOpen = false;
        }
        for (const SoundCall& call : everySoundCall()) {
            EXPECT_EQ(call.pfnCall(sound), ZVON_ERR_NOT_READY) << call.sName;
        }
        int state = -1;
        EXPECT_EQ(sound->getOpenState(&state, nullptr, nullptr), ZVON_OK);
        EXPECT_EQ(state, ZVON::SoundI::kOpenLoading);
        UserCallbackFile::let(false);
        ASSERT_EQ(settled(sound), ZVON_OK);
        for (const SoundCall& call : everySoundCall()) {
            EXPECT_NE(call.pfnCall(sound), ZVON_ERR_NOT_READY) << call.sName;
        }
        unsigned int frames = 1;
        ZVON_SOUND_TYPE type = ZVON_SOUND_TYPE_UNKNOWN;
        ZVON_SOUND_FORMAT format = ZVON_SOUND_FORMAT_NONE;
        int channels = 0;
        int bits = 0;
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

// A thread calls everything on a sound, over and over, while its non-blocking open runs and
// settles: nothing it does races the loader thread (the thread sanitizer build checks; it
// reported the tag list walked while the loader wrote it, loop points written into the sample
// being filled, the name, the mode, the song's channels). Every call answers, ready or not.
TEST_F(SoundCreationSystemTest, PollingEveryCallWhileANonBlockingOpenRunsRacesNothing)
{
    UserCallbackFile::reset(&m_aData);
    readThroughCallbacks(&m_oInfo, &UserCallbackFile::read);
    for (const ZVON_MODE kind : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_CREATE_STREAM)}) {
        SCOPED_TRACE(kind ? "stream" : "sample");
        ZVON::Sound* sound = openHeld(m_pSystem, &m_oInfo, kind);
        ASSERT_NE(sound, nullptr);
        std::atomic<bool> settledSeen{false};
        std::atomic<int> rounds{0};
        std::atomic<bool> unanswered{false};
        std::thread poller([&] {
            // A few rounds more once the open has settled, so calls meet the loader's last writes.
            int after = 0;
            while (after < 3) {
                for (const SoundCall& call : everySoundCall()) {
                    const ZVON_RESULT r = call.pfnCall(sound);
                    if (r == ZVON_ERR_INVALID_HANDLE || r == ZVON_ERR_INTERNAL) {
                        unanswered = true;
                    }
                }
                int state = -1;
                sound->getOpenState(&state, nullptr, nullptr);
                ++rounds;
                if (state != ZVON::SoundI::kOpenLoading || settledSeen) {
                    ++after;
                }
            }
        });
        // The poller has met the sound while the open is held, then the open goes on under it.
        testing_support::waitUntil([&] { return rounds.load() >= 2; },
                                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        UserCallbackFile::let(false);
        EXPECT_EQ(settled(sound), ZVON_OK);
        settledSeen = true;
        poller.join();
        EXPECT_FALSE(unanswered);
        EXPECT_EQ(sound->release(), ZVON_OK);
    }
}

// A release while a non-blocking open reads a slow source cuts the open's reads short first,
// then waits for the open to settle. It waited first, and the loader read on for as long as the
// source lasted: a network server that sends a byte every 0.4 s held Sound::release and
// System::release for good. Counted here: the reads that start once the release has begun.
TEST_F(SoundCreationSystemTest, ReleaseDuringASlowOpenCutsItsReadsShortBeforeWaiting)
{
    m_aData.resize(4 << 20);
    readThroughCallbacks(&m_oInfo, &UserCallbackFile::slowRead);
    m_oInfo.decodebuffersize = 256 * 1024;  // frames: a stream's first fill takes 64 reads
    for (const bool wholeSystem : {false, true}) {
        for (const ZVON_MODE kind : {ZVON_MODE(0), ZVON_MODE(ZVON_MODE_CREATE_STREAM)}) {
            SCOPED_TRACE(std::string(kind ? "stream" : "sample") + (wholeSystem ? ", System::release" : ", Sound::release"));
            UserCallbackFile::reset(&m_aData);
            UserCallbackFile::s_nSlowReads = 0;
            UserCallbackFile::s_bReleaseBegun = false;
            UserCallbackFile::s_nReadsInRelease = 0;
            UserCallbackFile::s_pSlowSound = nullptr;
            ZVON::System* system = m_pSystem;
            if (wholeSystem) {
                ASSERT_EQ(ZVON_System_Create(&system), ZVON_OK);
                ASSERT_EQ(system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT), ZVON_OK);
                ASSERT_EQ(system->init(8, 0, nullptr), ZVON_OK);
            }
            UserCallbackFile::let(true);
            ZVON::Sound* sound = nullptr;
            ASSERT_EQ(system->createSound("slow", ZVON_MODE_OPEN_RAW | ZVON_MODE_NONBLOCKING | kind, &m_oInfo, &sound),
                      ZVON_OK);
            UserCallbackFile::s_pSlowSound = static_cast<ZVON::SoundI*>(sound);
            UserCallbackFile::let(false);
            ASSERT_TRUE(testing_support::waitUntil(
                [] { return UserCallbackFile::s_nSlowReads.load() > UserCallbackFile::kReadsAhead; },
                [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
            UserCallbackFile::s_bReleaseBegun = true;
            EXPECT_EQ(wholeSystem ? system->release() : sound->release(), ZVON_OK);
            EXPECT_EQ(UserCallbackFile::s_nReadsInRelease.load(), 0);
            EXPECT_EQ(UserCallbackFile::s_nCloses, 1);
        }
    }
}

// A user open that fails set no handle: its close is never called (it was, with a null handle,
// which crashes a close that closes what it is given), blocking or not.
TEST_F(SoundCreationSystemTest, AFailedUserOpenIsNotClosed)
{
    UserCallbackFile::reset(&m_aData);
    UserCallbackFile::s_bOpenFails = true;
    readThroughCallbacks(&m_oInfo, &UserCallbackFile::read);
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
