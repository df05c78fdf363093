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
#include <functional>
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

// A data folder of the test's own with a store holding one record, which another process (this
// one) may hold whole while the host runs.
struct HeldDataFolder {
    fs::path folder;
    std::string data;
    sqlite3* pHolder = nullptr;

    HeldDataFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "ravelmoor-lost-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        data = (folder / "data").string();
        fs::create_directories(data);
        platform::SqliteKeyValueStore::openInDirectory(data)->put("earlier", std::vector<uint8_t>{1, 2, 3});
    }
    ~HeldDataFolder()
    {
        release();
        if (!folder.empty())
            fs::remove_all(folder);
    }
    HeldDataFolder(const HeldDataFolder&) = delete;
    HeldDataFolder& operator=(const HeldDataFolder&) = delete;

    bool hold()
    {
        return sqlite3_open((fs::path(data) / platform::SqliteKeyValueStore::FILE_NAME).string().c_str(), &pHolder) ==
                   SQLITE_OK &&
               sqlite3_exec(pHolder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void release()
    {
        if (pHolder != nullptr)
            sqlite3_close(pHolder);
        pHolder = nullptr;
    }
};

// What a child run whose X server was killed at its word left.
struct KilledRun {
    std::optional<int> status;  // the child's wait status; none when it still ran
    bool bKilled = false;       // the child asked, and the server was killed
    std::string said;           // what the child wrote to the file `said`
};

// Runs body(ask, gone) in a child: once the child writes a byte to `ask`, the server is killed and
// afterKill() runs, and then a byte comes on `gone` (also when the child ended without asking).
KilledRun runKillingTheServerAtTheChildsWord(testing_support::XServer& server, const std::string& said,
                                             const std::function<int(int ask, int gone)>& body,
                                             const std::function<void()>& afterKill = {})
{
    KilledRun run;
    int ask[2];
    int gone[2];
    if (::pipe2(ask, O_CLOEXEC) != 0 || ::pipe2(gone, O_CLOEXEC) != 0)
        return run;
    std::thread killer([&] {
        char byte = 0;
        if (::read(ask[0], &byte, 1) == 1) {
            run.bKilled = true;
            server.kill();
            if (afterKill)
                afterKill();
        }
        (void)::write(gone[1], &byte, 1);
    });
    run.status = testing_support::statusOfChild(
        [&] {
            ::close(ask[0]);
            ::close(gone[1]);
            return body(ask[1], gone[0]);
        },
        120);
    ::close(ask[1]);
    killer.join();
    for (int fd : {ask[0], gone[0], gone[1]})
        ::close(fd);
    std::ifstream in(said);
    run.said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

// In a child: its windows open on the display, what it says goes to the file `said`, and the
// host's options for a run in a window there.
bool windowsOnTheDisplay(const std::string& display, const std::string& said)
{
    const int log = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0 || ::dup2(log, 2) < 0)
        return false;
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    return true;
}

ShellOptions windowedOptions(const std::string& data)
{
    ShellOptions options;
    options.m_nScale = 1;
    options.m_sDataDir = data;
    options.m_nSeed = 5;
    return options;
}

// In a child: the host started in a window on the display, its store held; tells the parent
// through `launched` once it is up, waits for `gone` (the server killed), then for the watch to
// note the loss, and runs the first frame and the run's end. Its exit status: 0 when the frame
// asked the run to end, left the queue unread and the end failed the run; other values for faults.
int firstFrameAfterTheDisplayWent(const std::string& display, const std::string& data, const std::string& said,
                                  int launched, int gone)
{
    if (!windowsOnTheDisplay(display, said))
        return 10;
    AppDelegate delegate(windowedOptions(data), [] { return std::make_unique<shelltest::RecordingApp>(); });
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
    if (!windowsOnTheDisplay(display, said))
        return 10;
    platform::gl::setWindowMakingHook([step, reached, gone](const char* pStep) {
        char byte = 1;
        if (std::string(pStep) == step && (::write(reached, &byte, 1) != 1 || ::read(gone, &byte, 1) != 1))
            ::_exit(12);
    });
    ShellOptions options = windowedOptions(data);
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
            HeldDataFolder folder;
            ASSERT_FALSE(folder.data.empty());
            if (bHeld) {
                ASSERT_TRUE(folder.hold());
            }
            const std::string said = (folder.folder / "said.txt").string();
            const KilledRun run = runKillingTheServerAtTheChildsWord(server, said, [&](int ask, int gone) {
                return runWithTheDisplayGoingAt(server.display, folder.data, said, c.step, ask, gone);
            });
            EXPECT_TRUE(run.bKilled) << run.said;
            ASSERT_TRUE(run.status.has_value()) << "the host still ran\n" << run.said;
            ASSERT_TRUE(WIFEXITED(*run.status)) << "ended by signal " << WTERMSIG(*run.status) << "\n" << run.said;
            EXPECT_EQ(WEXITSTATUS(*run.status), 1) << run.said;
            EXPECT_NE(run.said.find(c.said), std::string::npos) << run.said;
        }
    }
}

TEST(LostDisplayTest, BeforeTheFirstFrameWithTheStoreHeldTheRunEndsSayingSoAndTheQueueIsLeftUnread)
{
    testing_support::XServer server;
    if (server.display.empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    HeldDataFolder folder;
    ASSERT_FALSE(folder.data.empty());
    // Another process (this one) holds the whole store as the host starts, and lets go once the
    // display is gone.
    ASSERT_TRUE(folder.hold());
    const std::string said = (folder.folder / "said.txt").string();
    const KilledRun run = runKillingTheServerAtTheChildsWord(
        server, said,
        [&](int ask, int gone) { return firstFrameAfterTheDisplayWent(server.display, folder.data, said, ask, gone); },
        [&] { folder.release(); });
    ASSERT_TRUE(run.status.has_value()) << "the host still ran\n" << run.said;
    ASSERT_TRUE(WIFEXITED(*run.status)) << "ended by signal " << WTERMSIG(*run.status) << "\n" << run.said;
    EXPECT_EQ(WEXITSTATUS(*run.status), 0) << run.said;
    EXPECT_NE(run.said.find("the display went away"), std::string::npos) << run.said;
}

} // namespace
