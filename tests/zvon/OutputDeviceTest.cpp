// The device output: its render callback runs the engine's mix, a failed mix plays silence,
// interruptions stop and restart it, recording needs an input device; a device that is slow to
// open, or never opens, holds up neither init, updates nor release, and the time that passes
// meanwhile is mixed into nothing; and the real SDL2 device under the dummy driver renders for a
// while without a single failed block.
#include "../support/WaitUntil.h"
#include "DSPSoundCard.h"
#include "OutputDevice.h"
#include "SystemTestSupport.h"
#include "ZvonOS.h"
#include "audio/AudioDeviceClosing.h"
#include "audio/FakeAudioDevice.h"
#include "clock/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using namespace ZVON;
using zvontest::ScopedSystem;

class OutputDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine's clock moves only when a test moves it: what is mixed into nothing is exact.
        ZVON_OS_Time_SetClock(&m_Clock);
        platform::setAudioDeviceFactory([this] {
            auto device = std::make_unique<platform::FakeAudioDevice>();
            device->m_bHasCapture = m_bHasCapture;
            device->m_bFailOpen = m_bFailOpen;
            device->m_pOpenGate = m_pGate;
            device->m_pCloseGate = m_pCloseGate;
            device->m_pJournal = m_pJournal;
            m_pFake = device.get();
            return device;
        });
    }
    void TearDown() override
    {
        platform::setAudioDeviceFactory(nullptr);
        if (m_pGate)
            m_pGate->release();
        if (m_pCloseGate)
            m_pCloseGate->release();
        EXPECT_TRUE(testing_support::waitUntil([] { return platform::audioDeviceClosesUnderWay() == 0; },
                                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
        ZVON_OS_Time_SetClock(nullptr);
    }

    // A device-output system with 256-frame blocks at 48 kHz, its device opened and taken over
    // (the device opens on a thread of its own; an update takes it over).
    std::unique_ptr<ScopedSystem> open(ZVON_INITFLAGS flags = 0)
    {
        auto system = initialise(flags);
        OutputDevice* out = device(*system);
        EXPECT_TRUE(testing_support::waitUntil([out] { return out->getDevice() != nullptr; },
                                               [&system] {
                                                   (*system)->update();
                                                   std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                               }));
        return system;
    }
    // The same, initialised only.
    std::unique_ptr<ScopedSystem> initialise(ZVON_INITFLAGS flags = 0)
    {
        auto system = std::make_unique<ScopedSystem>(ZVON_OUTPUTTYPE_DEVICE);
        EXPECT_EQ((*system)->setSoftwareFormat(48000, ZVON_SOUND_FORMAT_PCM16, 0, 6, 1), ZVON_OK);
        EXPECT_EQ((*system)->setDSPBufferSize(256, 4), ZVON_OK);
        EXPECT_EQ((*system)->init(4, flags, nullptr), ZVON_OK);
        return system;
    }
    static OutputDevice* device(ScopedSystem& system) { return static_cast<OutputDevice*>(system->getOutput()); }
    static unsigned int dspClock(ScopedSystem& system)
    {
        unsigned int lo = 0;
        system->getDSPClock(nullptr, &lo);
        return lo;
    }

    platform::FakeClock m_Clock;
    platform::FakeAudioDevice* m_pFake = nullptr;  // owned by the output (or by its opening thread)
    bool m_bHasCapture = false;
    bool m_bFailOpen = false;
    std::shared_ptr<platform::AudioOpenGate> m_pGate;  // null: the fake opens at once
    std::shared_ptr<platform::AudioOpenGate> m_pCloseGate;  // null: the fake closes at once
    std::shared_ptr<platform::FakeAudioDeviceJournal> m_pJournal = std::make_shared<platform::FakeAudioDeviceJournal>();
};

TEST_F(OutputDeviceTest, RenderCallbackMixesTheGraph)
{
    auto system = open();
    ASSERT_NE(m_pFake, nullptr);
    EXPECT_TRUE(m_pFake->isStarted()) << "the device is started once it is open";
    EXPECT_EQ(m_pFake->getFormat().rate, 48000);
    EXPECT_EQ(m_pFake->getFormat().channels, 2);
    zvontest::addConstantSource(**system, 0.25f);
    const std::vector<int16_t> samples = m_pFake->pull(256);
    for (int16_t s : samples) {
        ASSERT_EQ(s, 8192);
    }
    EXPECT_EQ(device(*system)->getFramesRendered(), 256u);
    EXPECT_EQ(device(*system)->getMixErrors(), 0u);
}

TEST_F(OutputDeviceTest, ASilentGraphFillsTheWholeBlockWithZeros)
{
    auto system = open();
    Output* output = (*system)->getOutput();
    std::vector<int16_t> buffer(256 * 2 + 2, 0x5555);
    ASSERT_EQ(output->mix(buffer.data(), 256), ZVON_OK);
    for (size_t i = 0; i < 256 * 2; ++i) {
        ASSERT_EQ(buffer[i], 0) << i;
    }
    EXPECT_EQ(buffer[256 * 2], 0x5555) << "nothing past the block";
}

TEST_F(OutputDeviceTest, LongRequestsAreMixedInConsecutiveBlocks)
{
    auto system = open();
    Output* output = (*system)->getOutput();
    const unsigned int tickBefore = output->m_nMixTick;
    m_pFake->pull(256 * 2 + 100);
    EXPECT_EQ(output->m_nMixTick, tickBefore + 3);
    EXPECT_EQ((*system)->getSoundCard()->getLastTick(), tickBefore + 2) << "the last block had the last tick";
    unsigned int hi = 0;
    unsigned int lo = 0;
    (*system)->getDSPClock(&hi, &lo);
    EXPECT_EQ(lo, 612u);
}

TEST_F(OutputDeviceTest, EmptyRequestsMixNothing)
{
    auto system = open();
    Output* output = (*system)->getOutput();
    int16_t buffer[8] = {};
    EXPECT_EQ(output->mix(nullptr, 4), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(output->mix(buffer, 0), ZVON_ERR_INVALID_PARAM);
    unsigned int lo = 7;
    (*system)->getDSPClock(nullptr, &lo);
    EXPECT_EQ(lo, 0u);
}

TEST_F(OutputDeviceTest, FailedMixPlaysSilence)
{
    auto system = open(ZVON_INIT_SOFTWARE_DISABLE);  // no soundcard unit: every mix fails
    ASSERT_NE(m_pFake, nullptr);
    ASSERT_EQ(m_pFake->start(), true);
    const std::vector<int16_t> samples = m_pFake->pull(128);
    for (int16_t s : samples) {
        ASSERT_EQ(s, 0) << "stale device memory must never be played";
    }
    EXPECT_EQ(device(*system)->getMixErrors(), 1u);
}

TEST_F(OutputDeviceTest, InterruptionStopsAndRestartsWithTheSameGraph)
{
    auto system = open();
    zvontest::addConstantSource(**system, 0.5f);
    DSPSoundCard* soundcard = (*system)->getSoundCard();
    device(*system)->handleInterruption(OutputDevice::kInterruptionBegins);
    EXPECT_FALSE(m_pFake->isStarted());
    EXPECT_EQ(device(*system)->getCallbacks(), 0u);
    device(*system)->handleInterruption(7);  // unknown states change nothing
    EXPECT_FALSE(m_pFake->isStarted());
    device(*system)->handleInterruption(OutputDevice::kInterruptionEnds);
    EXPECT_TRUE(m_pFake->isStarted());
    EXPECT_EQ((*system)->getSoundCard(), soundcard);
    EXPECT_EQ(m_pFake->pull(64).front(), 16384);
}

// A sound server that accepts and never answers holds the thread that opens the device, for
// half a minute or for good. Init, the updates and the release go on meanwhile; the time that
// passes is mixed into nothing (sounds play and end silently), up to half a second per update
// (a device would drop what it missed in a stall); an interruption stops that mix. The device the system no
// longer wants is closed by its own thread when the open returns, never started.
TEST_F(OutputDeviceTest, ADeviceThatDoesNotAnswerHoldsUpNeitherInitNorUpdatesNorRelease)
{
    m_pGate = std::make_shared<platform::AudioOpenGate>(std::chrono::seconds(10));
    auto system = initialise();
    EXPECT_EQ(m_pGate->passed(), 0) << "init waited for the device to open";
    EXPECT_FALSE(m_pGate->endedBySafetyNet());
    ASSERT_TRUE(testing_support::waitUntil([this] { return m_pGate->arrived() == 1; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    OutputDevice* out = device(*system);
    zvontest::addConstantSource(**system, 0.25f);
    struct Step {
        int nMillis;         // the engine's clock moves by this much
        int nInterruption;   // then this state is reported (-1 none)
        unsigned int nMixed; // frames the next update mixes into nothing
    };
    const Step steps[] = {
        {100, -1, 4800}, {0, -1, 0}, {10, -1, 480}, {3, -1, 144},
        {1000, -1, 24000},                                  // a stalled frame: half a second
        {50, OutputDevice::kInterruptionBegins, 0}, {200, -1, 0},
        {0, OutputDevice::kInterruptionEnds, 0}, {20, -1, 960},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.nMillis);
        m_Clock.advanceMillis(step.nMillis);
        if (step.nInterruption >= 0)
            out->handleInterruption(step.nInterruption);
        const unsigned int before = dspClock(*system);
        ASSERT_EQ((*system)->update(), ZVON_OK);
        EXPECT_EQ(dspClock(*system) - before, step.nMixed);
        EXPECT_EQ(out->getDevice(), nullptr);
    }
    EXPECT_EQ(out->getMixErrors(), 0u);
    EXPECT_EQ(m_pGate->passed(), 0) << "an update waited for the device to open";

    system.reset();
    EXPECT_EQ(m_pGate->passed(), 0) << "the release waited for the device to open";
    m_pGate->release();
    ASSERT_TRUE(testing_support::waitUntil([this] { return m_pJournal->m_nDestroyed.load() == 1; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    EXPECT_EQ(m_pJournal->m_nOpened.load(), 1);
    EXPECT_EQ(m_pJournal->m_nClosed.load(), 1);
    EXPECT_EQ(m_pJournal->m_nStarted.load(), 0);
    EXPECT_FALSE(m_pGate->endedBySafetyNet());
}

// A sound server that stops answering mid-run holds a device's close for as long as it is
// stopped: neither the output's close (a focus change takes the audio down) nor the system's
// release waits for it. The device's callbacks are stopped first, so the device, closed later on
// a thread of its own, never mixes into the system that is gone.
TEST_F(OutputDeviceTest, ACloseTheDeviceNeverAnswersHoldsUpNeitherTheCloseNorTheRelease)
{
    m_pCloseGate = std::make_shared<platform::AudioOpenGate>(std::chrono::seconds(10));
    for (const bool bRelease : {false, true}) {
        SCOPED_TRACE(bRelease ? "release" : "close");
        const int nArrived = m_pCloseGate->arrived();
        auto system = open();
        platform::FakeAudioDevice* pFake = m_pFake;
        ASSERT_TRUE(pFake->isStarted());
        zvontest::addConstantSource(**system, 0.25f);
        ASSERT_EQ(pFake->pull(256)[0], 8192);
        if (bRelease)
            system.reset();
        else
            ASSERT_EQ((*system)->close(), ZVON_OK);
        EXPECT_EQ(m_pCloseGate->passed(), 0) << "the frame's thread waited for the device to close";
        EXPECT_FALSE(m_pCloseGate->endedBySafetyNet());
        ASSERT_TRUE(testing_support::waitUntil([&] { return m_pCloseGate->arrived() == nArrived + 1; },
                                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }))
            << "the device is closed on a thread of its own";
        EXPECT_EQ(platform::audioDeviceClosesUnderWay(), nArrived + 1);
        // Still closing, the device calls back no more.
        EXPECT_FALSE(pFake->isStarted());
        EXPECT_EQ(pFake->pull(256)[0], 0x7777) << "the callback still mixed";
    }
    EXPECT_EQ(m_pJournal->m_nDestroyed.load(), 0);
    m_pCloseGate->release();
    ASSERT_TRUE(testing_support::waitUntil([this] { return m_pJournal->m_nDestroyed.load() == 2; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    EXPECT_EQ(m_pJournal->m_nClosed.load(), 2);
    // A closing thread counts its close ended just after the device is gone.
    EXPECT_TRUE(platform::awaitAudioDeviceCloses(std::chrono::seconds(30)));
    EXPECT_EQ(platform::audioDeviceClosesUnderWay(), 0);
    EXPECT_FALSE(m_pCloseGate->endedBySafetyNet());
}

// A device that opens late is started by the first update after, and from then on its callback
// mixes, right after the blocks mixed into nothing; one that never opens leaves the system
// mixing into nothing.
TEST_F(OutputDeviceTest, ADeviceThatOpensLateTakesOverTheMixAndOneThatFailsLeavesItSilent)
{
    for (const bool bFails : {false, true}) {
        SCOPED_TRACE(bFails);
        m_bFailOpen = bFails;
        m_pGate = std::make_shared<platform::AudioOpenGate>(std::chrono::seconds(10));
        m_pJournal = std::make_shared<platform::FakeAudioDeviceJournal>();
        auto system = initialise();
        EXPECT_EQ(m_pGate->passed(), 0) << "init waited for the device to open";
        zvontest::addConstantSource(**system, 0.5f);
        m_Clock.advanceMillis(10);
        ASSERT_EQ((*system)->update(), ZVON_OK);
        EXPECT_EQ(dspClock(*system), 480u);
        m_pGate->release();
        ASSERT_TRUE(testing_support::waitUntil([this] { return m_pGate->passed() == 1; },
                                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
        OutputDevice* out = device(*system);
        if (!bFails) {
            ASSERT_TRUE(testing_support::waitUntil([&] { return out->getDevice() != nullptr; },
                                                   [&] { (*system)->update(); }));
            EXPECT_TRUE(m_pFake->isStarted());
            const unsigned int before = dspClock(*system);
            m_Clock.advanceMillis(100);
            ASSERT_EQ((*system)->update(), ZVON_OK);
            EXPECT_EQ(dspClock(*system), before) << "the device mixes now, not the updates";
            EXPECT_EQ(m_pFake->pull(64).front(), 16384);
            EXPECT_EQ(dspClock(*system), before + 64);
        } else {
            for (int i = 0; i < 3; ++i) {
                const unsigned int before = dspClock(*system);
                m_Clock.advanceMillis(20);
                ASSERT_EQ((*system)->update(), ZVON_OK);
                EXPECT_EQ(dspClock(*system) - before, 960u);
                EXPECT_EQ(out->getDevice(), nullptr);
            }
            EXPECT_EQ(m_pJournal->m_nOpened.load(), 0);
        }
        EXPECT_FALSE(m_pGate->endedBySafetyNet());
    }
}

// A mono 16-bit sound of `frames` frames at 48 kHz to record into.
Sound* makeTarget(ScopedSystem& system, unsigned int frames)
{
    ZVON_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = frames * 2;
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = ZVON_SOUND_FORMAT_PCM16;
    Sound* sound = nullptr;
    EXPECT_EQ(system.handle()->createSound(nullptr, ZVON_MODE_OPEN_USER, &info, &sound), ZVON_OK);
    return sound;
}

std::vector<int16_t> rampFrom(int from, int count)
{
    std::vector<int16_t> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        v[size_t(i)] = int16_t((from + i) * 7);
    }
    return v;
}

TEST_F(OutputDeviceTest, RecordingNeedsAnInputDevice)
{
    auto system = open();
    Output* output = (*system)->getOutput();
    const ZVON_OUTPUT_DESCRIPTION_EX& d = output->getDescription();
    ZVON_RECORDING_INFO info;
    Sound* target = makeTarget(*system, 100);
    EXPECT_EQ(d.recordstart(output->prepareState(), &info, nullptr, false), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(d.recordstart(output->prepareState(), &info, target, false), static_cast<ZVON_RESULT>(50));
    EXPECT_EQ((*system)->recordStart(0, target, false), static_cast<ZVON_RESULT>(50));
    bool recording = true;
    (*system)->getRecordPosition(0, nullptr, &recording);
    EXPECT_FALSE(recording);
    target->release();
}

TEST_F(OutputDeviceTest, RecordingFillsTheCaptureRing)
{
    m_bHasCapture = true;
    auto system = open();
    Output* output = (*system)->getOutput();
    const ZVON_OUTPUT_DESCRIPTION_EX& d = output->getDescription();
    ZVON_RECORDING_INFO info;
    Sound* target = makeTarget(*system, 100);
    ASSERT_EQ(d.recordstart(output->prepareState(), &info, target, true), ZVON_OK);
    EXPECT_EQ(info.m_nRingLength, 4u * 256u);
    EXPECT_EQ(info.m_nRate, 48000);
    std::vector<int16_t> captured(300);
    for (size_t i = 0; i < captured.size(); ++i) {
        captured[i] = int16_t(i);
    }
    m_pFake->feed(captured);
    unsigned int position = 0;
    ASSERT_EQ(d.recordgetposition(output->prepareState(), &info, &position), ZVON_OK);
    EXPECT_EQ(position, 300u);
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0;
    unsigned int l2 = 0;
    const unsigned int ringBytes = 4u * 256u * 2u;
    ASSERT_EQ(d.recordlock(output->prepareState(), &info, 2 * 10, 2 * 5, &p1, &p2, &l1, &l2), ZVON_OK);
    EXPECT_EQ(l1, 10u);
    EXPECT_EQ(static_cast<int16_t*>(p1)[0], 10);
    ASSERT_EQ(d.recordlock(output->prepareState(), &info, ringBytes - 4, 8, &p1, &p2, &l1, &l2), ZVON_OK);
    EXPECT_EQ(l1, 4u);
    EXPECT_EQ(l2, 4u) << "split at the ring's end";
    EXPECT_EQ(d.recordlock(output->prepareState(), &info, ringBytes, 2, &p1, &p2, &l1, &l2), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(l1 + l2, 0u);
    EXPECT_EQ(d.recordstop(output->prepareState(), &info), ZVON_OK);
    target->release();
}

TEST_F(OutputDeviceTest, RecordingIntoASoundStopsAtItsEndOrWraps)
{
    m_bHasCapture = true;
    for (bool loop : {false, true}) {
        auto system = open();
        Sound* sound = makeTarget(*system, 1000);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ((*system)->recordStart(1, sound, loop), ZVON_ERR_INVALID_PARAM) << "one input driver only";
        ASSERT_EQ((*system)->recordStart(0, sound, loop), ZVON_OK);
        EXPECT_EQ(m_pFake->getFormat().rate, 48000);

        m_pFake->feed(rampFrom(0, 600));
        m_pFake->pull(64);  // the mix moves captured frames into the sound
        unsigned int position = 0;
        bool recording = false;
        ASSERT_EQ((*system)->getRecordPosition(0, &position, &recording), ZVON_OK);
        EXPECT_EQ(position, 600u);
        EXPECT_TRUE(recording);

        m_pFake->feed(rampFrom(600, 600));
        m_pFake->pull(64);
        ASSERT_EQ((*system)->getRecordPosition(0, &position, &recording), ZVON_OK);
        EXPECT_EQ(recording, loop) << "a one-shot recording ends with its sound";
        EXPECT_EQ(position, loop ? 200u : 0u);

        void* p1 = nullptr;
        void* p2 = nullptr;
        unsigned int l1 = 0;
        unsigned int l2 = 0;
        ASSERT_EQ(sound->lock(0, 2000, &p1, &p2, &l1, &l2), ZVON_OK);
        ASSERT_EQ(l1, 2000u);
        const auto* samples = static_cast<const int16_t*>(p1);
        EXPECT_EQ(samples[599], int16_t(599 * 7));
        EXPECT_EQ(samples[999], int16_t(999 * 7));
        EXPECT_EQ(samples[0], int16_t((loop ? 1000 : 0) * 7)) << "a looping recording wrote over its start";
        sound->unlock(p1, p2, l1, l2);
        EXPECT_EQ((*system)->recordStop(0), ZVON_OK);
        EXPECT_EQ((*system)->recordStop(3), ZVON_ERR_INVALID_PARAM);
        sound->release();
    }
}

// The real device, on SDL's dummy driver (no sound card needed).
TEST(OutputDeviceSDLTest, DummyDriverRendersWithoutFailedBlocks)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ScopedSystem system(ZVON_OUTPUTTYPE_DEVICE);
    ASSERT_EQ(system->setSoftwareFormat(48000, ZVON_SOUND_FORMAT_PCM16, 0, 6, 1), ZVON_OK);
    ASSERT_EQ(system->setDSPBufferSize(1024, 4), ZVON_OK);
    ASSERT_EQ(system->init(32, 0, nullptr), ZVON_OK);
    zvontest::addConstantSource(*system, 0.1f);
    auto* output = static_cast<OutputDevice*>(system->getOutput());
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
        ASSERT_EQ(system->update(), ZVON_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Stopping waits for a callback in flight, so the counters below hold still.
    output->handleInterruption(OutputDevice::kInterruptionBegins);
    EXPECT_GT(output->getCallbacks(), 0u);
    EXPECT_EQ(output->getMixErrors(), 0u);
    // Every callback was mixed in full: nothing was padded with silence. Until an update took the
    // device over, the updates mixed into nothing.
    unsigned int hi = 0;
    unsigned int lo = 0;
    system->getDSPClock(&hi, &lo);
    EXPECT_NE(output->getDevice(), nullptr);
    EXPECT_EQ(uint64_t(lo), output->getFramesRendered() + output->getFramesMixedSilently());
    // The dummy driver keeps real-time pace; a loose floor shows the mixer kept up.
    EXPECT_GT(double(output->getFramesRendered()), 0.25 * seconds * 48000.0);
    ASSERT_EQ(system->close(), ZVON_OK);
}

} // namespace
