// The host whose sound device does not answer (a sound server that accepts and never replies):
// the frames keep coming from the first one on, the audio taken down at a focus change and
// rebuilt after it waits for no device either, and the signal to end is heard at the next frame.
#include "../../support/WaitUntil.h"
#include "AppDelegate.h"
#include "BXApp.h"
#include "ZvonSoundEngine.h"

#include "audio/FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

// An application that runs the framework's loop, and so the sound engine's updates, every frame.
class SoundUpdatingApp : public BXApp {
public:
    void onUpdate(int nElapsed) override
    {
        ++m_nUpdates;
        BXApp::onUpdate(nElapsed);
    }
    int m_nUpdates = 0;
};

class SoundDeviceShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravelmoor-sound-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
        // The headless host's silent output gives way to the device, as in a window.
        setenv("RAVELMOOR_AUDIO_OUTPUT", "device", 1);
        platform::setAudioDeviceFactory([gate = m_pGate, journal = m_pJournal] {
            auto device = std::make_unique<platform::FakeAudioDevice>();
            device->m_pOpenGate = gate;
            device->m_pJournal = journal;
            return device;
        });
    }
    void TearDown() override
    {
        m_pDelegate.reset();
        m_pGate->release();
        // Every device the host asked for is closed and gone once its open returns.
        EXPECT_TRUE(testing_support::waitUntil(
            [this] { return m_pJournal->m_nDestroyed.load() == m_pGate->arrived(); },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
        platform::setAudioDeviceFactory(nullptr);
        unsetenv("RAVELMOOR_AUDIO_OUTPUT");
        std::filesystem::remove_all(m_dir);
    }

    bool launch()
    {
        ShellOptions options;
        options.m_bHeadless = true;
        options.m_bVirtualClock = true;
        options.m_sDataDir = m_dir.string();
        options.m_nSeed = 5;
        m_pDelegate = std::make_unique<AppDelegate>(options, [this] {
            auto pApp = std::make_unique<SoundUpdatingApp>();
            m_pApp = pApp.get();
            return pApp;
        });
        std::string error;
        const bool bLaunched = m_pDelegate->applicationDidFinishLaunching(error);
        EXPECT_TRUE(bLaunched) << error;
        return bLaunched;
    }
    ZvonSoundEngine* engine() const { return static_cast<ZvonSoundEngine*>(m_pApp->getSoundEngine()); }

    std::filesystem::path m_dir;
    // The safety net only ends a wait that the host should never have made.
    std::shared_ptr<platform::AudioOpenGate> m_pGate = std::make_shared<platform::AudioOpenGate>(std::chrono::seconds(10));
    std::shared_ptr<platform::FakeAudioDeviceJournal> m_pJournal = std::make_shared<platform::FakeAudioDeviceJournal>();
    std::unique_ptr<AppDelegate> m_pDelegate;
    SoundUpdatingApp* m_pApp = nullptr;  // owned by the system object
};

TEST_F(SoundDeviceShellTest, FramesKeepComingAndTheEndIsHeardWhileTheDeviceDoesNotAnswer)
{
    ASSERT_TRUE(launch());
    EXPECT_EQ(m_pGate->passed(), 0) << "the launch waited for the sound device";
    ASSERT_NE(engine(), nullptr);
    ASSERT_NE(engine()->getSystem(), nullptr) << "the audio system is up, mixing into nothing";
    for (int i = 0; i < 10; i++)
        m_pDelegate->renderScene();
    EXPECT_EQ(m_pApp->m_nUpdates, 10);

    // A focus change takes the audio down; the rebuild after the resume opens another device.
    m_pDelegate->handleEvent(platform::HostEvent::at(platform::HostEvent::FOCUS_LOST, 0, 0));
    EXPECT_EQ(engine()->getSystem(), nullptr);
    m_pDelegate->handleEvent(platform::HostEvent::at(platform::HostEvent::FOCUS_GAINED, 0, 0));
    for (int i = 0; i < ZvonSoundEngine::RESTART_UPDATES + 5; i++)
        m_pDelegate->renderScene();
    EXPECT_NE(engine()->getSystem(), nullptr) << "the audio came back";
    EXPECT_EQ(m_pApp->m_nUpdates, 10 + ZvonSoundEngine::RESTART_UPDATES + 5);
    EXPECT_TRUE(testing_support::waitUntil([this] { return m_pGate->arrived() == 2; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }))
        << "the rebuild opens a device of its own";

    ASSERT_EQ(std::raise(SIGTERM), 0);
    m_pDelegate->renderScene();
    EXPECT_TRUE(m_pDelegate->isQuitting());
    EXPECT_EQ(m_pGate->passed(), 0) << "a frame waited for the sound device";
    EXPECT_FALSE(m_pGate->endedBySafetyNet());
}

} // namespace
