// Another program holds the saved data as the game starts (the whole file, its write lock, or a
// read it keeps open) and all through the run: the frame thread never waits for it before the
// store's end. SQLite's sleeps on the frame thread are counted by a VFS that sees every one,
// whichever busy handler asks for it: none from the launch to the first frame (the social client's
// first value written among it), none in the frames after it; the store's end, with values still
// to write, waits once, bounded, well under a second in all (the time its sleeps asked for, not
// the clock's): its try as the run ends, before anything is printed at the end, and its close
// after the client's end share that wait. What the store could not take is named as lost, and the
// run fails.
#include "../../support/SleepCountingVfs.h"
#include "../../support/StoreHolder.h"
#include "../../support/WaitUntil.h"
#include "AppDelegate.h"
#include "Game.h"
#include "VudaRovodSocialFacade.h"

#include "kvstore/SqliteKeyValueStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

class HeldStoreFrames : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        testing_support::SleepCountingVfs::install();
        std::string pattern = (std::filesystem::temp_directory_path() / "ravelmoor-held-XXXXXX").string();
        m_Dir = mkdtemp(pattern.data());
        unsetenv("RAVELMOOR_AUDIO_OUTPUT");
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    std::filesystem::path m_Dir;
};

TEST_P(HeldStoreFrames, TheFrameThreadWaitsForItNotBeforeTheFirstFrameNorInItsFramesAndOnceBoundedAtTheEnd)
{
    const std::filesystem::path data = m_Dir / "data";
    {
        // A store the game made before: the player's answer to the social service in it.
        auto pStore = platform::SqliteKeyValueStore::openInDirectory(data.string());
        ASSERT_NE(pStore, nullptr);
        ASSERT_TRUE(pStore->put("userdefault.earlier", std::vector<uint8_t>{'s', 'x'}));
    }
    testing_support::StoreHolder holder((data / platform::SqliteKeyValueStore::FILE_NAME).string(), GetParam());
    ASSERT_TRUE(holder.held());

    ShellOptions options;
    options.m_bHeadless = true;
    options.m_sDataDir = data.string();
    options.m_bSocialApproval = false; // written before the first frame
    options.m_nSeed = 5;
    testing::internal::CaptureStderr();
    const uint64_t nBefore = testing_support::SleepCountingVfs::sleepsHere();
    const uint64_t nMicrosBefore = testing_support::SleepCountingVfs::microsSleptHere();
    bool bWhole = true;
    {
        AppDelegate delegate(options, [] { return std::make_unique<Game>(); }, std::make_unique<VudaRovodSocialFacade>());
        delegate.reportSavedDataTo(&bWhole);
        std::string error;
        ASSERT_TRUE(delegate.applicationDidFinishLaunching(error)) << error;
        delegate.renderScene();
        EXPECT_EQ(delegate.getFrame(), 1);
        EXPECT_EQ(testing_support::SleepCountingVfs::sleepsHere(), nBefore) << "waits before the first frame";

        for (int i = 0; i < 10; i++)
            delegate.renderScene();
        EXPECT_EQ(testing_support::SleepCountingVfs::sleepsHere(), nBefore) << "waits in the splash's frames";
        delegate.handleEvent(platform::HostEvent::at(platform::HostEvent::QUIT, 0, 0));
        delegate.finishRun();
        // The end's try: a wait for the hold to end, not one try.
        EXPECT_GT(testing_support::SleepCountingVfs::sleepsHere(), nBefore) << "no wait as the run ends";
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // With the store's close, a bounded one.
    EXPECT_LE(testing_support::SleepCountingVfs::microsSleptHere() - nMicrosBefore,
              uint64_t{platform::SqliteKeyValueStore::FINAL_WAIT_MS} * 1000)
        << "waits at the end of the run\n" << said;
    // The player's answer could not be written while the other program held the store: named, and
    // the run fails.
    EXPECT_FALSE(bWhole) << said;
    EXPECT_NE(said.find("are lost"), std::string::npos) << said;
    EXPECT_NE(said.find("\"userdefault."), std::string::npos) << said;
}

// On the virtual clock a frame waits for a held store (a run repeats frame for frame), up to
// AppDelegate::REPLY_WAIT_MICROS. A quit signal that comes while the splash waits so ends the
// wait: what the frame thread slept from the launch to the end of the run, the store's bounded
// close included, is a short look beside the close's bound, not the frame's whole wait.
TEST_F(HeldStoreFrames, AQuitSignalEndsTheVirtualClocksWaitForTheStore)
{
    const std::filesystem::path data = m_Dir / "data";
    {
        auto pStore = platform::SqliteKeyValueStore::openInDirectory(data.string());
        ASSERT_NE(pStore, nullptr);
        ASSERT_TRUE(pStore->put("userdefault.earlier", std::vector<uint8_t>{'s', 'x'}));
    }
    testing_support::StoreHolder holder((data / platform::SqliteKeyValueStore::FILE_NAME).string(), "EXCLUSIVE");
    ASSERT_TRUE(holder.held());

    ShellOptions options;
    options.m_bHeadless = true;
    options.m_bVirtualClock = true;
    options.m_sDataDir = data.string();
    options.m_bSocialApproval = false;
    options.m_nSeed = 5;
    testing::internal::CaptureStderr();
    const uint64_t nSleepsBefore = testing_support::SleepCountingVfs::sleepsHere();
    const uint64_t nMicrosBefore = testing_support::SleepCountingVfs::microsSleptHere();
    {
        AppDelegate delegate(options, [] { return std::make_unique<Game>(); }, nullptr);
        std::string error;
        ASSERT_TRUE(delegate.applicationDidFinishLaunching(error)) << error;
        delegate.renderScene(); // the splash, drawn before anything waits
        // The signal comes once the frame thread has begun to wait (the splash's frames lead there).
        const std::thread::id frameThread = std::this_thread::get_id();
        std::atomic<bool> bRaised{false};
        std::atomic<bool> bStop{false};
        std::thread signaller([&bRaised, &bStop, frameThread, nSleepsBefore] {
            if (testing_support::waitUntil(
                    [&] { return bStop || testing_support::SleepCountingVfs::sleepsOf(frameThread) > nSleepsBefore; },
                    [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }) &&
                !bStop) {
                std::raise(SIGTERM);
                bRaised = true;
            }
        });
        for (int i = 0; i < 300 && !bRaised; i++)
            delegate.renderScene();
        bStop = true;
        signaller.join();
        ASSERT_TRUE(bRaised) << "the frame thread never waited for the store";
        for (int i = 0; i < 3; i++)
            delegate.renderScene();
        delegate.finishRun();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GT(testing_support::SleepCountingVfs::sleepsHere(), nSleepsBefore) << said;
    EXPECT_LE(testing_support::SleepCountingVfs::microsSleptHere() - nMicrosBefore,
              uint64_t{AppDelegate::QUIT_LOOK_MS + platform::SqliteKeyValueStore::FINAL_WAIT_MS} * 1000 * 2)
        << "the frame thread waited on after the quit signal\n" << said;
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldStoreFrames, ::testing::Values("EXCLUSIVE", "IMMEDIATE", "SHARED"),
                         [](const ::testing::TestParamInfo<const char*>& hold) { return std::string(hold.param); });

} // namespace
