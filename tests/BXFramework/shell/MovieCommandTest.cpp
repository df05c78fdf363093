// The movie command through the shell with the movie player's scripted twin: the bundle name
// split at its last '.', nothing for a missing file, the player's modes and notifications in the
// order the shell wires them, the game rendering on, the end releasing the player.
#include "GLBundle.h"
#include "GLSystem.h"
#include "InAppPurchaseManager.h"
#include "InterfaceCPP.h"
#include "RootViewController.h"
#include "ShellSupport.h"
#include "SocialFacade.h"

#include "clock/Clock.h"
#include "launcher/RecordingLauncher.h"
#include "movie/ScriptedMoviePlayer.h"
#include "notify/NotificationCenter.h"
#include "store/PurchaseStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Lines = std::vector<std::string>;
using platform::ScriptedMoviePlayer;

// The shell with a bundle folder of its own holding the movie files asked for, and the scripted
// twin as the platform's movie player.
struct MovieShell {
    // The bundle folder list is process-wide state, so the list found here is kept for the
    // destructor to put back.
    explicit MovieShell(const std::vector<std::string>& files)
        : m_sBundle(::testing::TempDir() + "movie-bundle"), m_OldDirectories(GLBundle::directories())
    {
        // The folder's name is the same for each shell, so files left by an earlier one go first;
        // a leftover movie could otherwise be found by a test that expects it missing.
        std::filesystem::remove_all(m_sBundle);
        std::filesystem::create_directories(m_sBundle);
        for (const std::string& name : files)
            std::ofstream(m_sBundle + "/" + name) << "movie";
        GLBundle::setDirectories({m_sBundle});
        // The factory keeps a second reference to each player it makes, so a test can send
        // notifications from a player and read its calls after the shell has let it go. It
        // captures this, so it must not stay installed once the shell is destroyed.
        m_PreviousFactory = platform::MoviePlayer::setFactory([this](const std::string& path) {
            m_Players.push_back(platform::makeRef<ScriptedMoviePlayer>(path));
            return platform::Ref<platform::MoviePlayer>(m_Players.back());
        });
        m_pSystem = shelltest::systemOver(m_pApp, m_clock, std::nullopt);
        // Taken once the controller and the system exist, so that observers() counts just what is
        // added afterwards, by a movie for example.
        m_nObservers = platform::NotificationCenter::defaultCenter().observerCount();
    }
    ~MovieShell()
    {
        // The controller and the system go while the scripted factory and the bundle folder are
        // still in place; the process-wide settings are put back after them.
        m_pController.reset();
        m_pSystem.reset();
        platform::MoviePlayer::setFactory(std::move(m_PreviousFactory));
        GLBundle::setDirectories(m_OldDirectories);
    }
    // Renders first and takes the pending command afterwards, so a movie asked for before a call
    // has its player by the time that call returns. A code of 0 means that no command waits.
    void frame()
    {
        m_clock.advanceMillis(33);
        // The present step writes into the application's own list, which puts it in one sequence
        // with the update and the draw.
        m_pController->renderScene([this] { m_pApp->m_Lines.push_back("present"); });
        if (const int nCode = InterfaceCPP::getCmd())
            m_pController->performCommand(nCode);
    }
    // Observers the shell added to the default centre.
    size_t observers() const { return platform::NotificationCenter::defaultCenter().observerCount() - m_nObservers; }

    std::string m_sBundle;
    std::vector<std::string> m_OldDirectories;
    platform::MoviePlayer::Factory m_PreviousFactory;
    std::vector<platform::Ref<ScriptedMoviePlayer>> m_Players;
    platform::FakeClock m_clock;
    platform::RecordingLauncher m_launcher;
    RecordingSocialFacade m_social;
    platform::PurchaseStore m_store{platform::PurchasePolicy::Approve};
    InAppPurchaseManager m_manager{m_store};
    // Declared after the launcher, the facade and the manager it is built from, so it is made
    // after them and destroyed before them.
    std::unique_ptr<RootViewController> m_pController =
        std::make_unique<RootViewController>(m_launcher, m_social, m_manager);
    shelltest::RecordingApp* m_pApp = nullptr;  // owned by the system
    std::unique_ptr<GLSystem> m_pSystem;
    size_t m_nObservers = 0;
};

TEST(MovieCommandTest, TheNotificationsPlayThenReleaseThePlayerWhileTheGameRendersOn)
{
    // With two dots in the name, the file is found only if the split gives "promo.final" and
    // "m4v"; a split at the first dot would look for another file.
    MovieShell shell({"promo.final.m4v"});
    shell.m_pSystem->playMovie("promo.final.m4v");
    shell.frame();
    ASSERT_EQ(shell.m_Players.size(), 1u);
    ScriptedMoviePlayer& player = *shell.m_Players[0];
    EXPECT_EQ(player.contentPath(), shell.m_sBundle + "/promo.final.m4v");
    EXPECT_EQ(player.scalingMode(), platform::MovieScalingMode::AspectFit);
    EXPECT_EQ(player.movieControlMode(), platform::MovieControlMode::Default);
    EXPECT_TRUE(shell.m_pController->isPlayingMovie());
    EXPECT_EQ(shell.m_pController->moviePlayer(), &player);
    EXPECT_TRUE(player.calls().empty());  // nothing plays before the preload is done
    // One observation is for the end of the preload, the other for the end of playback; the counts
    // below fall to 1 and then to 0 as each is heard.
    EXPECT_EQ(shell.observers(), 2u);

    player.finishPreload();
    EXPECT_EQ(player.calls(), Lines{"play"});
    EXPECT_EQ(shell.observers(), 1u);  // the preload is heard once
    // A repeated preload notification must not start the movie again, so the calls stay at a
    // single "play".
    player.finishPreload();
    EXPECT_EQ(player.calls(), Lines{"play"});

    // The game updates and draws under the movie.
    shell.m_pApp->m_Lines.clear();
    shell.frame();
    EXPECT_EQ(shell.m_pApp->m_Lines, (Lines{"update 33", "draw", "present"}));

    player.finishPlayback();
    EXPECT_FALSE(shell.m_pController->isPlayingMovie());
    EXPECT_EQ(shell.m_pController->moviePlayer(), nullptr);
    EXPECT_EQ(player.retainCount(), 1);  // released: only the test holds it now
    EXPECT_EQ(shell.observers(), 0u);
    player.finishPlayback();  // heard by nobody
    EXPECT_EQ(player.calls(), Lines{"play"});
}

TEST(MovieCommandTest, AMissingMovieFileMakesNoPlayer)
{
    MovieShell shell({"promo_helegom.m4v"});
    // Three ways to miss the one file there: another name, another type, and no dot at all, where
    // the split itself fails.
    for (const char* pName : {"promo_breewich.m4v", "promo_helegom.mp4", "promo_helegom"}) {
        shell.m_pSystem->playMovie(pName);
        shell.frame();
    }
    EXPECT_TRUE(shell.m_Players.empty());
    EXPECT_FALSE(shell.m_pController->isPlayingMovie());
    EXPECT_EQ(shell.observers(), 0u);
}

// An area of 64 bytes leaves room for 63 characters and the terminating null, so a name of 100
// characters is cut to 63, and so is a type of 70. The cut is not a failure: the split still
// returns true.
TEST(MovieCommandTest, NamesAreSplitAtTheirLastDotIntoAreasOf64Bytes)
{
    const struct {
        std::string input;
        bool bSplit;
        std::string name, type;
    } cases[] = {
        {"promo_helegom.m4v", true, "promo_helegom", "m4v"},
        {"promo.final.m4v", true, "promo.final", "m4v"},
        {"movie.", true, "movie", ""},
        {".m4v", true, "", "m4v"},
        {"movie", false, "", ""},
        {std::string(100, 'n') + ".m4v", true, std::string(63, 'n'), "m4v"},
        {"m." + std::string(70, 't'), true, "m", std::string(63, 't')},
    };
    for (const auto& c : cases) {
        std::string name, type;
        EXPECT_EQ(RootViewController::splitMovieName(c.input.c_str(), name, type), c.bSplit) << c.input;
        // Without a dot only the false result is checked; what the two strings then hold is left
        // open.
        if (c.bSplit) {
            EXPECT_EQ(name, c.name) << c.input;
            EXPECT_EQ(type, c.type) << c.input;
        }
    }
    std::string name, type;
    EXPECT_FALSE(RootViewController::splitMovieName(nullptr, name, type));
}

TEST(MovieCommandTest, AMovieThatFailsBeforeItsPreloadLeavesNoObservationBehind)
{
    MovieShell shell({"broken.m4v"});
    shell.m_pSystem->playMovie("broken.m4v");
    shell.frame();
    ASSERT_EQ(shell.m_Players.size(), 1u);
    // Playback ends here with the preload observation still waiting, so ending the movie has to
    // remove both observations, not just the one that was heard.
    shell.m_Players[0]->finishPlayback(platform::MovieFinishReason::PlaybackError, "no video stream");
    EXPECT_FALSE(shell.m_pController->isPlayingMovie());
    EXPECT_EQ(shell.m_pController->moviePlayer(), nullptr);
    EXPECT_EQ(shell.observers(), 0u);
    // A preload that finishes late must not start a player the shell has already released.
    shell.m_Players[0]->finishPreload();
    EXPECT_TRUE(shell.m_Players[0]->calls().empty());
}

TEST(MovieCommandTest, ASecondMovieStopsTheFirstWhoseNotificationsAreNoLongerHeard)
{
    MovieShell shell({"one.m4v", "two.m4v"});
    shell.m_pSystem->playMovie("one.m4v");
    shell.frame();
    shell.m_Players[0]->finishPreload();
    shell.m_pSystem->playMovie("two.m4v");
    shell.frame();
    ASSERT_EQ(shell.m_Players.size(), 2u);
    // The first player is stopped and released when the second movie's command is performed,
    // without any notification of its own end.
    EXPECT_EQ(shell.m_Players[0]->calls(), (Lines{"play", "stop"}));
    EXPECT_EQ(shell.m_Players[0]->retainCount(), 1);
    // A late end from the first player must not be taken for the second's, or the running movie
    // would be closed.
    shell.m_Players[0]->finishPlayback();
    EXPECT_TRUE(shell.m_pController->isPlayingMovie());  // the second one is still on
    shell.m_Players[1]->finishPreload();
    EXPECT_EQ(shell.m_Players[1]->calls(), Lines{"play"});
    // Only the second movie's end is still awaited; an observation left over from the first would
    // make this 2.
    EXPECT_EQ(shell.observers(), 1u);
}

TEST(MovieCommandTest, TheShellGoingAwayStopsTheMovie)
{
    MovieShell shell({"one.m4v"});
    shell.m_pSystem->playMovie("one.m4v");
    shell.frame();
    shell.m_Players[0]->finishPreload();
    // Destroys the controller in mid-movie, with no end of playback sent; the fixture's own reset
    // later finds it empty and does nothing.
    shell.m_pController.reset();
    EXPECT_EQ(shell.m_Players[0]->calls(), (Lines{"play", "stop"}));
    EXPECT_EQ(shell.observers(), 0u);
}

} // namespace
