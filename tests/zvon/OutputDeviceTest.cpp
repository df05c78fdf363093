// The device output: its render callback runs the engine's mix, a failed mix plays silence,
// interruptions stop and restart it, recording needs an input device; and the real SDL2 device
// under the dummy driver renders for a while without a single failed block.
#include "DSPSoundCard.h"
#include "OutputDevice.h"
#include "SystemTestSupport.h"
#include "audio/FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace ZVON;
using zvontest::ScopedSystem;

class OutputDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setAudioDeviceFactory([this] {
            auto device = std::make_unique<platform::FakeAudioDevice>();
            device->m_bHasCapture = m_bHasCapture;
            device->m_bFailOpen = m_bFailOpen;
            m_pFake = device.get();
            return device;
        });
    }
    void TearDown() override { platform::setAudioDeviceFactory(nullptr); }

    // A device-output system with 256-frame blocks at 48 kHz.
    std::unique_ptr<ScopedSystem> open(ZVON_INITFLAGS flags = 0)
    {
        auto system = std::make_unique<ScopedSystem>(ZVON_OUTPUTTYPE_DEVICE);
        EXPECT_EQ((*system)->setSoftwareFormat(48000, ZVON_SOUND_FORMAT_PCM16, 0, 6, 1), ZVON_OK);
        EXPECT_EQ((*system)->setDSPBufferSize(256, 4), ZVON_OK);
        EXPECT_EQ((*system)->init(4, flags, nullptr), ZVON_OK);
        return system;
    }
    static OutputDevice* device(ScopedSystem& system) { return static_cast<OutputDevice*>(system->getOutput()); }

    platform::FakeAudioDevice* m_pFake = nullptr;  // owned by the output
    bool m_bHasCapture = false;
    bool m_bFailOpen = false;
};

TEST_F(OutputDeviceTest, RenderCallbackMixesTheGraph)
{
    auto system = open();
    ASSERT_NE(m_pFake, nullptr);
    EXPECT_TRUE(m_pFake->isStarted()) << "init starts the device";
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

TEST_F(OutputDeviceTest, DeviceThatWillNotOpenFailsInit)
{
    m_bFailOpen = true;
    ScopedSystem system(ZVON_OUTPUTTYPE_DEVICE);
    EXPECT_EQ(system->init(4, 0, nullptr), static_cast<ZVON_RESULT>(62));
    EXPECT_FALSE(system->isInitialised());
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
    // Every callback was mixed in full: nothing was padded with silence.
    unsigned int hi = 0;
    unsigned int lo = 0;
    system->getDSPClock(&hi, &lo);
    EXPECT_EQ(uint64_t(lo), output->getFramesRendered());
    // The dummy driver keeps real-time pace; a loose floor shows the mixer kept up.
    EXPECT_GT(double(output->getFramesRendered()), 0.25 * seconds * 48000.0);
    ASSERT_EQ(system->close(), ZVON_OK);
}

} // namespace
