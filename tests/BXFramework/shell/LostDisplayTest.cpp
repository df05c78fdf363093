// The host's window losing its X display (a real X server, Xvfb, killed), with the saved data's
// store free or held by another process: after the window opened and before the first frame, the
// first frame ends the run as a lost display ends it ("the display went away", status 1), and the
// window's event queue, which the drawing library reads through the dead connection (a crash
// there), is not read again; before each step of the window's making, the run ends with status 1
// and the loss said, never by a signal. The host runs in a child process, which the server's end
// leaves with a dead connection; the time limit is a safety net, never a guess at how long it
// takes.
#include "AppDelegate.h"
#include "ShellSupport.h"

#include "gl/Surface.h"
#include "kvstore/SqliteKeyValueStore.h"

#include "../../support/ChildStatus.h"
#include "../../support/XServer.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// In a child: the host started in a window on the display, its store held; tells the parent
// through `launched` once it is up, waits for `gone` (the server killed), then for the watch to
// note the loss, and runs the first frame and the run's end. Its exit status: 0 when the frame
// asked the run to end, left the queue unread and the end failed the run; other values for faults.
int firstFrameAfterTheDisplayWent(const std::string& display, const std::string& data, const std::string& said,
                                  int launched, int gone)
{
    const int log = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0 || ::dup2(log, 2) < 0)
        return 10;
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ShellOptions options;
    options.m_nScale = 1;
    options.m_sDataDir = data;
    options.m_nSeed = 5;
    AppDelegate delegate(options, [] { return std::make_unique<shelltest::RecordingApp>(); });
    std::string error;
    if (!delegate.applicationDidFinishLaunching(error)) {
        std::fprintf(stderr, "launch: %s\n", error.c_str());
        return 11;
    }
    char byte = 1;
    if (::write(launched, &byte, 1) != 1 || ::read(gone, &byte, 1) != 1)
        return 12;
    // The watch notes the loss on a thread of its own.
    for (int waited = 0; waited < 3000 && !delegate.getSurface()->isDisplayLost(); ++waited)
        ::usleep(10'000);
    if (!delegate.getSurface()->isDisplayLost())
        return 13;
    // A mark in the queue: reading the queue takes it out.
    SDL_Event mark{};
    mark.type = SDL_USEREVENT;
    if (SDL_PushEvent(&mark) != 1)
        return 14;
    delegate.renderScene();
    if (SDL_PeepEvents(&mark, 1, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT) != 1)
        return 15;
    if (!delegate.isQuitting())
        return 16;
    return delegate.finishRun() == 1 ? 0 : 17;
}

// In a child: the host's whole run in a window on the display, three frames of the stand-in
// application; before the window's making takes `step`, the child tells the parent through
// `reached` and waits for `gone` (the server killed). Its exit status is the run's.
int runWithTheDisplayGoingAt(const std::string& display, const std::string& data, const std::string& said,
                             const char* step, int reached, int gone)
{
    const int log = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0 || ::dup2(log, 2) < 0)
        return 10;
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    platform::gl::setWindowMakingHook([step, reached, gone](const char* pStep) {
        char byte = 1;
        if (std::string(pStep) == step && (::write(reached, &byte, 1) != 1 || ::read(gone, &byte, 1) != 1))
            ::_exit(12);
    });
    ShellOptions options;
    options.m_nScale = 1;
    options.m_sDataDir = data;
    options.m_nSeed = 5;
    options.m_nFrames = 3;
    AppDelegate delegate(options, [] { return std::make_unique<shelltest::RecordingApp>(); });
    return delegate.run();
}

TEST(LostDisplayTest, AtEachStepOfTheWindowsMakingTheRunEndsWithStatusOneSayingSoStoreFreeOrHeld)
{
    struct Case {
        const char* step;
        const char* said;  // what the run says of the display
    };
    // Before SDL's video starts nothing has met the display: it does not answer.
    const Case cases[] = {{"video", "does not answer"},
                          {"window", "the display went away"},
                          {"context", "the display went away"},
                          {"framebuffer", "the display went away"}};
    for (const bool bHeld : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.step) + (bHeld ? ", the store held" : ", the store free"));
            testing_support::XServer server;
            if (server.display.empty())
                GTEST_SKIP() << "Xvfb cannot be started here";
            std::string pattern = (fs::temp_directory_path() / "ravelmoor-lost-XXXXXX").string();
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            const fs::path folder = pattern;
            const std::string data = (folder / "data").string();
            fs::create_directories(data);
            ASSERT_TRUE(platform::SqliteKeyValueStore::openInDirectory(data)->put("earlier", std::vector<uint8_t>{1}));
            sqlite3* pHolder = nullptr;
            if (bHeld) {
                ASSERT_EQ(sqlite3_open((fs::path(data) / platform::SqliteKeyValueStore::FILE_NAME).string().c_str(),
                                       &pHolder), SQLITE_OK);
                ASSERT_EQ(sqlite3_exec(pHolder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            }
            int reached[2];
            int gone[2];
            ASSERT_EQ(::pipe2(reached, O_CLOEXEC), 0);
            ASSERT_EQ(::pipe2(gone, O_CLOEXEC), 0);
            const std::string said = (folder / "said.txt").string();
            bool bReached = false;
            std::thread killer([&] {
                char byte = 0;
                if (::read(reached[0], &byte, 1) == 1) {
                    bReached = true;
                    server.kill();
                }
                (void)::write(gone[1], &byte, 1);
            });
            const std::optional<int> status = testing_support::statusOfChild(
                [&] {
                    ::close(reached[0]);
                    ::close(gone[1]);
                    return runWithTheDisplayGoingAt(server.display, data, said, c.step, reached[1], gone[0]);
                },
                120);
            ::close(reached[1]);
            killer.join();
            for (int fd : {reached[0], gone[0], gone[1]})
                ::close(fd);
            if (pHolder != nullptr)
                sqlite3_close(pHolder);
            std::ifstream in(said);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(bReached) << text;
            ASSERT_TRUE(status.has_value()) << "the host still ran\n" << text;
            ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n" << text;
            EXPECT_EQ(WEXITSTATUS(*status), 1) << text;
            EXPECT_NE(text.find(c.said), std::string::npos) << text;
            fs::remove_all(folder);
        }
    }
}

TEST(LostDisplayTest, BeforeTheFirstFrameWithTheStoreHeldTheRunEndsSayingSoAndTheQueueIsLeftUnread)
{
    testing_support::XServer server;
    if (server.display.empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    std::string pattern = (fs::temp_directory_path() / "ravelmoor-lost-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::string data = (folder / "data").string();
    fs::create_directories(data);
    ASSERT_TRUE(platform::SqliteKeyValueStore::openInDirectory(data)->put("earlier", std::vector<uint8_t>{1, 2, 3}));
    // Another process (this one) holds the whole store as the host starts, and lets go once the
    // display is gone.
    sqlite3* pHolder = nullptr;
    ASSERT_EQ(sqlite3_open((fs::path(data) / platform::SqliteKeyValueStore::FILE_NAME).string().c_str(), &pHolder),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pHolder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    int launched[2];
    int gone[2];
    ASSERT_EQ(::pipe2(launched, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(gone, O_CLOEXEC), 0);
    const std::string said = (folder / "said.txt").string();
    std::thread killer([&] {
        char byte = 0;
        if (::read(launched[0], &byte, 1) == 1) {
            server.kill();
            sqlite3_close(pHolder);
            pHolder = nullptr;
        }
        (void)::write(gone[1], &byte, 1);
    });
    const std::optional<int> status = testing_support::statusOfChild(
        [&] {
            ::close(launched[0]);
            ::close(gone[1]);
            return firstFrameAfterTheDisplayWent(server.display, data, said, launched[1], gone[0]);
        },
        120);
    ::close(launched[1]);
    killer.join();
    for (int fd : {launched[0], gone[0], gone[1]})
        ::close(fd);
    if (pHolder != nullptr)
        sqlite3_close(pHolder);
    std::ifstream in(said);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(status.has_value()) << "the host still ran\n" << text;
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n" << text;
    EXPECT_EQ(WEXITSTATUS(*status), 0) << text;
    EXPECT_NE(text.find("the display went away"), std::string::npos) << text;
    fs::remove_all(folder);
}

} // namespace
