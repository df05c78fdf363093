// The host's frame loop serves the main run loop: calls posted to it, zero-delay calls and
// repeating timers run within the first frames of a headless run, on the real clock (the wait
// between frames is the main loop's own wait) and on the virtual clock (the loop follows it).
// The host's folders reach the social client's device facts and user defaults.
#include "AppDelegate.h"
#include "GLBundle.h"
#include "ShellSupport.h"

#include "defaults/UserDefaults.h"
#include "device/DeviceInfo.h"
#include "kvstore/SqliteKeyValueStore.h"
#include "keychain/FileKeychain.h"
#include "runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

struct FrameLoopCase {
    const char* m_pName;
    bool m_bVirtualClock;
};

class FrameLoopTest : public ::testing::TestWithParam<FrameLoopCase> {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravelmoor-frames-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

TEST_P(FrameLoopTest, PostedCallsZeroDelayCallsAndTimersRunWithinTheFirstFrames)
{
    ShellOptions options;
    options.m_bHeadless = true;
    options.m_bVirtualClock = GetParam().m_bVirtualClock;
    options.m_sDataDir = m_dir.string();
    options.m_nFrames = 6;
    AppDelegate* pDelegate = nullptr;
    int nPostedAt = -1, nZeroDelayAt = -1, nFromThreadAt = -1, nWokenAt = -1;
    std::vector<int> timerFrames;
    platform::RunLoop::TimerId nTimer = 0;
    std::thread other;

    // The work is queued from inside the application's start, on whichever loop is main() then.
    AppDelegate delegate(options, [&] {
        platform::RunLoop& loop = platform::RunLoop::main();
        loop.post([&] { nPostedAt = pDelegate->getFrame(); });
        loop.callAfter(0, [&] { nZeroDelayAt = pDelegate->getFrame(); });
        nTimer = loop.addTimer(10'000, [&] { timerFrames.push_back(pDelegate->getFrame()); });
        // A call posted from another thread runs on the main thread too.
        std::thread([&loop, &nFromThreadAt, &pDelegate] {
            loop.post([&] {
                EXPECT_TRUE(platform::RunLoop::isMainThread());
                nFromThreadAt = pDelegate->getFrame();
            });
        }).join();
        if (!GetParam().m_bVirtualClock) {
            // On the real clock the frame waits inside the loop: a call posted 50 ms in (while
            // the host waits between its first frames) wakes it and runs within a frame or two.
            other = std::thread([&loop, &nWokenAt, &pDelegate] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                loop.post([&] { nWokenAt = pDelegate->getFrame(); });
            });
        }
        return std::make_unique<shelltest::RecordingApp>();
    });
    pDelegate = &delegate;
    ASSERT_EQ(delegate.run(), 0);
    if (other.joinable())
        other.join();
    platform::RunLoop::main().cancelTimer(nTimer);

    EXPECT_EQ(nPostedAt, 0) << "a posted call runs before the first frame is drawn";
    EXPECT_EQ(nZeroDelayAt, 0);
    EXPECT_EQ(nFromThreadAt, 0);
    if (!GetParam().m_bVirtualClock) {
        EXPECT_GE(nWokenAt, 0) << "the call posted during the run never ran";
        EXPECT_LE(nWokenAt, 3);
    }
    ASSERT_FALSE(timerFrames.empty()) << "the 10 ms timer never fired";
    EXPECT_LE(timerFrames.front(), 1);
    // Every frame lasts 33 ms, so the timer comes back at least every frame after its first.
    EXPECT_GE(timerFrames.size(), 4u);
    EXPECT_EQ(delegate.getFrame(), 6);
}

INSTANTIATE_TEST_SUITE_P(Clocks, FrameLoopTest,
                         ::testing::Values(FrameLoopCase{"RealClock", false}, FrameLoopCase{"VirtualClock", true}),
                         [](const ::testing::TestParamInfo<FrameLoopCase>& param) { return std::string(param.param.m_pName); });

TEST(FrameLoopVirtualClockTest, TheVirtualMainLoopIsRemovedWithTheHost)
{
    platform::RunLoop* pBefore = &platform::RunLoop::main();
    std::string pattern = (std::filesystem::temp_directory_path() / "ravelmoor-frames-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(pattern.data());
    {
        ShellOptions options;
        options.m_bHeadless = true;
        options.m_bVirtualClock = true;
        options.m_sDataDir = dir.string();
        AppDelegate delegate(options, [] { return std::make_unique<shelltest::RecordingApp>(); });
        std::string error;
        ASSERT_TRUE(delegate.applicationDidFinishLaunching(error)) << error;
        EXPECT_NE(&platform::RunLoop::main(), pBefore);
        // On the virtual clock a 100 ms call waits for the fourth frame (frames at 0, 33, 66, 100 ms).
        int nRanAt = -1;
        platform::RunLoop::main().callAfter(100'000, [&] { nRanAt = delegate.getFrame(); });
        for (int i = 0; i < 5; i++)
            delegate.renderScene();
        EXPECT_EQ(nRanAt, 3);
    }
    EXPECT_EQ(&platform::RunLoop::main(), pBefore);
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

TEST(HostFoldersTest, DataDirMovesKeychainAndDocumentsAndResourcesAreSharedWithTheClient)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ravelmoor-folders-XXXXXX").string();
    const std::filesystem::path root = mkdtemp(pattern.data());
    const std::filesystem::path data = root / "data", resources = root / "resources";
    std::filesystem::create_directories(resources);
    { std::ofstream(resources / "vudarovod_internal_settings.xml") << "<config/>"; }
    ShellOptions options;
    options.m_bHeadless = true;
    options.m_bVirtualClock = true;
    options.m_sDataDir = data.string();
    options.m_sResources = resources.string();
    {
        AppDelegate delegate(options, [] { return std::make_unique<shelltest::RecordingApp>(); });
        std::string error;
        ASSERT_TRUE(delegate.applicationDidFinishLaunching(error)) << error;
        const platform::DeviceInfo& info = platform::DeviceInfo::current();
        EXPECT_EQ(info.m_sDataDirectory, data.string());
        EXPECT_EQ(info.m_sDocumentsDirectory, (data / "Documents").string());
        EXPECT_TRUE(std::filesystem::is_directory(data / "Documents"));
        EXPECT_EQ(platform::FileKeychain::defaultPath(), (data / "keychain.sqlite").string());
        EXPECT_EQ(info.pathForResource("vudarovod_internal_settings", "xml"),
                  (resources / "vudarovod_internal_settings.xml").string());
        EXPECT_EQ(GLBundle::directories().front(), resources.string());
        // The client's user defaults are kept in the same saved data.
        platform::UserDefaults::standard().setInteger("probe", 7);
        std::string openError;
        auto store = platform::SqliteKeyValueStore::openInDirectory(data.string(), &openError);
        ASSERT_TRUE(store) << openError;
        EXPECT_TRUE(store->contains("userdefault.probe"));
    }
    std::filesystem::remove_all(root);
}

} // namespace
