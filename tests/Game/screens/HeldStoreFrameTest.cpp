// Another program holds the saved data as the game starts (the whole file, its write lock, or a
// read it keeps open) and all through the run: the frame thread never waits for it. SQLite's
// sleeps on the frame thread are counted by a VFS that sees every one, whichever busy handler asks
// for it: none from the launch to the first frame (the social client's first value written
// among it), none in the frames after it, none at the end of the run (the last saves, the client's end, the store's close).
// What the store could not take is named as lost, and the run fails.
#include "../../support/SleepCountingVfs.h"
#include "../../support/StoreHolder.h"
#include "AppDelegate.h"
#include "Game.h"
#include "VudaRovodSocialFacade.h"

#include "kvstore/SqliteKeyValueStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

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

TEST_P(HeldStoreFrames, TheFrameThreadWaitsForItNeitherBeforeTheFirstFrameNorAtTheEnd)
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
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing_support::SleepCountingVfs::sleepsHere(), nBefore) << "waits at the end of the run\n" << said;
    // The player's answer could not be written while the other program held the store: named, and
    // the run fails.
    EXPECT_FALSE(bWhole) << said;
    EXPECT_NE(said.find("are lost"), std::string::npos) << said;
    EXPECT_NE(said.find("\"userdefault."), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldStoreFrames, ::testing::Values("EXCLUSIVE", "IMMEDIATE", "SHARED"),
                         [](const ::testing::TestParamInfo<const char*>& hold) { return std::string(hold.param); });

} // namespace
