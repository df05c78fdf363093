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

TEST_F(OutputDeviceTest, RecordingNeedsAnInputDevice)
{
    auto system = open();
    Output* output = (*system)->getOutput();
    const ZVON_OUTPUT_DESCRIPTION_EX& d = output->getDescription();
    ZVON_RECORDING_INFO info;
    int sound = 0;
    auto* target = reinterpret_cast<Sound*>(&sound);
    EXPECT_EQ(d.recordstart(output->prepareState(), &info, nullptr, false), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(d.recordstart(output->prepareState(), &info, target, false), static_cast<ZVON_RESULT>(50));
}

TEST_F(OutputDeviceTest, RecordingFillsTheCaptureRing)
{
    m_bHasCapture = true;
    auto system = open();
    Output* output = (*system)->getOutput();
    const ZVON_OUTPUT_DESCRIPTION_EX& d = output->getDescription();
    ZVON_RECORDING_INFO info;
    int sound = 0;
    ASSERT_EQ(d.recordstart(output->prepareState(), &info, reinterpret_cast<Sound*>(&sound), true), ZVON_OK);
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
