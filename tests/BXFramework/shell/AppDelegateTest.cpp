// The host in-process, headless: start-up, input routing from screen pixels through the bridge,
// focus as suspend and resume, the virtual clock's frame times and quitting.
#include "AppDelegate.h"
#include "InterfaceCPP.h"
#include "ShellSupport.h"

#include "ui/Image.h"
#include "ui/UiHost.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

using Lines = std::vector<std::string>;

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravelmoor-host-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
        ShellOptions options;
        options.m_bHeadless = true;
        options.m_bVirtualClock = true;
        options.m_sDataDir = m_dir.string();
        options.m_nSeed = 5;
        adjust(options);
        m_pDelegate = std::make_unique<AppDelegate>(options, [this] {
            auto pApp = std::make_unique<shelltest::RecordingApp>();
            m_pApp = pApp.get();
            return pApp;
        });
        std::string error;
        ASSERT_TRUE(m_pDelegate->applicationDidFinishLaunching(error)) << error;
        ASSERT_NE(m_pApp, nullptr);
        m_pApp->m_Lines.clear();
    }
    void TearDown() override
    {
        m_pDelegate.reset();
        std::filesystem::remove_all(m_dir);
    }
    // What a test changes in the run's options.
    virtual void adjust(ShellOptions&) {}

    std::filesystem::path m_dir;
    std::unique_ptr<AppDelegate> m_pDelegate;
    shelltest::RecordingApp* m_pApp = nullptr; // owned by the system object
};

TEST_F(AppDelegateTest, ScreenTouchesReachTheApplicationAtTheSameScreenPoint)
{
    m_pDelegate->handleEvent(platform::HostEvent::at(platform::HostEvent::PRESS, 200, 219));
    m_pDelegate->handleEvent(platform::HostEvent::at(platform::HostEvent::DOUBLE_TAP, 0, 319));
    m_pDelegate->handleEvent(platform::HostEvent::at(platform::HostEvent::RELEASE, 479, 0));
    platform::HostEvent drag;
    drag.m_nKind = platform::HostEvent::DRAG;
    for (int i = 0; i < 11; i++)
        drag.m_Touches.push_back({100 + i, 50 + i, 90 + i, 40 + i});
    m_pDelegate->handleEvent(drag);
    ASSERT_EQ(m_pApp->m_Lines.size(), 4u);
    EXPECT_EQ(m_pApp->m_Lines[0], "down 200,219");
    EXPECT_EQ(m_pApp->m_Lines[1], "double 0,319");
    EXPECT_EQ(m_pApp->m_Lines[2], "up 479,0");
    EXPECT_EQ(m_pApp->m_Lines[3].substr(0, 33), "drag 10 100,50<90,40 101,51<91,41");
}

TEST_F(AppDelegateTest, FocusSuspendsAndResumesOnceEachAfterTellingTheSocialService)
{
    for (auto kind : {platform::HostEvent::FOCUS_LOST, platform::HostEvent::FOCUS_LOST, platform::HostEvent::FOCUS_GAINED,
                      platform::HostEvent::FOCUS_GAINED, platform::HostEvent::MEMORY_WARNING})
        m_pDelegate->handleEvent(platform::HostEvent::at(kind, 0, 0));
    EXPECT_EQ(m_pApp->m_Lines, (Lines{"suspend", "resume", "memory"}));
    EXPECT_EQ(m_pDelegate->getSocial().getCalls(), (Lines{"resign active", "become active"}));
    EXPECT_FALSE(m_pDelegate->isQuitting());
    m_pDelegate->handleEvent(platform::HostEvent::at(platform::HostEvent::QUIT, 0, 0));
    EXPECT_TRUE(m_pDelegate->isQuitting());
}

// The host takes a signal to end (SIGTERM, SIGINT, SIGHUP: a terminal closed) as the window's
// close, at its next frame, so the game ends as it ends there (a battle in progress saved). A
// second signal would end the process.
TEST_F(AppDelegateTest, ASignalToEndIsTakenAsTheWindowsCloseAtTheNextFrame)
{
    for (const int nSignal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(nSignal);
        if (nSignal != SIGTERM)
            SetUp(); // a fresh host, the last one gone
        m_pDelegate->renderScene();
        EXPECT_FALSE(m_pDelegate->isQuitting());
        ASSERT_EQ(std::raise(nSignal), 0);
        EXPECT_FALSE(m_pDelegate->isQuitting());
        m_pDelegate->renderScene();
        EXPECT_TRUE(m_pDelegate->isQuitting());
        TearDown();
    }
    // The host gone, the handlers before it are back.
    for (const int nSignal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction now {};
        sigaction(nSignal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << nSignal;
    }
}

// A hangup comes twice as a terminal closes (the shell passes it on to its jobs, then the kernel
// signals the foreground group as the shell ends): the second, which used to find the default
// disposition and end the process in the middle of the end's save, is taken as the first was.
TEST_F(AppDelegateTest, AHangUpThatComesAgainEndsTheRunAsTheFirstDoes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            m_pDelegate->renderScene();
            std::raise(SIGHUP);
            std::raise(SIGHUP);
            m_pDelegate->renderScene();
            std::raise(SIGHUP);
            std::_Exit(m_pDelegate->isQuitting() ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

// A run started ignoring SIGHUP (`nohup`) outlives its terminal: the host leaves the signal
// ignored, and it ends nothing.
TEST_F(AppDelegateTest, ASignalTheRunWasStartedIgnoringStaysIgnored)
{
    TearDown();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    SetUp();
    m_pDelegate->renderScene();
    ASSERT_EQ(std::raise(SIGHUP), 0);
    m_pDelegate->renderScene();
    EXPECT_FALSE(m_pDelegate->isQuitting());
    TearDown();
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGHUP, &before, nullptr);
    SetUp();
}

TEST_F(AppDelegateTest, TheVirtualClockGivesEveryFrameItsThirtiethOfASecond)
{
    for (int i = 0; i < 31; i++)
        m_pDelegate->renderScene();
    Lines updates;
    for (const std::string& line : m_pApp->m_Lines)
        if (line.rfind("update", 0) == 0)
            updates.push_back(line);
    ASSERT_EQ(updates.size(), 31u);
    EXPECT_EQ(updates[0], "update 0");
    int nTotal = 0;
    for (size_t i = 1; i < updates.size(); i++)
        nTotal += std::stoi(updates[i].substr(7));
    // 30 frames of 33.33 ms, each truncated to whole milliseconds.
    EXPECT_GE(nTotal, 990);
    EXPECT_LE(nTotal, 1000);
    EXPECT_EQ(m_pDelegate->getFrame(), 31);
}

TEST_F(AppDelegateTest, CommandsOfAFrameArePerformedAtItsEnd)
{
    GLSystem* pSystem = InterfaceCPP::getSystem();
    ASSERT_NE(pSystem, nullptr);
    pSystem->postCommand(GLSystem::CMD_STORE_PAGE);
    pSystem->unlockAchievement("3");
    m_pDelegate->renderScene();
    ASSERT_NE(m_pDelegate->getLauncher(), nullptr);
    EXPECT_TRUE(m_pDelegate->getSocial().getCalls().empty());
    m_pDelegate->renderScene();
    EXPECT_EQ(m_pDelegate->getSocial().getCalls(), (Lines{"achievement 3"}));
}

TEST_F(AppDelegateTest, TheShellHearsTheAccelerometerEveryTenthOfASecondAndTurnsThePictureByTheFilteredTilt)
{
    platform::Accelerometer& accelerometer = platform::Accelerometer::shared();
    EXPECT_EQ(accelerometer.delegate(), m_pDelegate.get());
    EXPECT_DOUBLE_EQ(accelerometer.updateInterval(), 0.1);
    EXPECT_TRUE(accelerometer.isAvailable());  // headless: the scripted twin
    GLSystem* pSystem = InterfaceCPP::getSystem();
    ASSERT_NE(pSystem, nullptr);
    pSystem->setAutoFlipVertical(true);
    const auto reading = [&](double x, double y) { m_pDelegate->handleEvent(platform::HostEvent::acceleration(x, y, 0)); };
    // Held one way in landscape for a while: the filtered x settles near -1, the tilt near -1.57.
    for (int i = 0; i < 60; i++)
        reading(-1, 0);
    EXPECT_FALSE(pSystem->isFlipped());
    // Turned over: the filtered x is 1 - 2 * 0.9^n (nearly), positive from the seventh reading on.
    int nReadings = 0;
    while (!pSystem->isFlipped() && nReadings < 100) {
        reading(1, 0);
        nReadings++;
    }
    EXPECT_EQ(nReadings, 7);
    // A page that takes the accelerometer keeps the shell from hearing it.
    struct Taker : platform::AccelerometerDelegate {
        int m_nHeard = 0;
        void accelerometerDidAccelerate(platform::Accelerometer&, const platform::Acceleration&) override { m_nHeard++; }
    } taker;
    accelerometer.setDelegate(&taker);
    for (int i = 0; i < 50; i++)
        reading(-1, 0);
    EXPECT_TRUE(pSystem->isFlipped());
    EXPECT_EQ(taker.m_nHeard, 50);
    accelerometer.setDelegate(m_pDelegate.get());
    for (int i = 0; i < 50 && pSystem->isFlipped(); i++)
        reading(-1, 0);
    EXPECT_FALSE(pSystem->isFlipped());
}

// A run that photographs frame 1 and presses on the screen's top edge, then below it.
class ToolkitWindowTest : public AppDelegateTest {
protected:
    void adjust(ShellOptions& options) override
    {
        options.m_ScreenshotsAt = {{1, (m_dir / "frame1.png").string()}};
        options.m_sInput = (m_dir / "touches.txt").string();
        std::ofstream(options.m_sInput) << "3 press 100 20\n4 release 100 20\n5 press 100 300\n";
    }
};

// The colour of a picture's pixel.
std::vector<int> colourAt(const platform::ui::Image& picture, int x, int y)
{
    uint8_t pixel[4];
    picture.pixel(x, y, pixel);
    return {pixel[0], pixel[1], pixel[2]};
}

TEST_F(ToolkitWindowTest, TheToolkitsWindowIsDrawnOverEveryFrameAndTakesTheTouchesOnItsViews)
{
    // A landscape window over the game, as the game is: its top strip is the screen's top.
    platform::ui::Window* window = platform::ui::UiHost::shared().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->bounds(), platform::ui::Rect(0, 0, 480, 320));
    platform::Ref<platform::ui::View> strip = platform::ui::View::make({0, 0, 480, 40});
    strip->setBackgroundColour(platform::ui::Colour::rgb255(255, 0, 0));
    window->addSubview(strip.get());
    m_pDelegate->renderScene();
    m_pDelegate->renderScene();
    const platform::Ref<platform::ui::Image> shot = platform::ui::Image::fromFile((m_dir / "frame1.png").string());
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), 480);
    EXPECT_EQ(colourAt(*shot, 160, 20), (std::vector<int>{255, 0, 0}));
    EXPECT_NE(colourAt(*shot, 160, 60)[0], 255);

    // A press on the strip is the toolkit's; one below it is the game's.
    m_pApp->m_Lines.clear();
    for (int frame = 2; frame <= 5; ++frame)
        m_pDelegate->renderScene();
    Lines touches;
    for (const std::string& line : m_pApp->m_Lines)
        if (line.rfind("down ", 0) == 0 || line.rfind("up ", 0) == 0)
            touches.push_back(line);
    EXPECT_EQ(touches, (Lines{"down 100,300"}));

    // The host's window goes with the delegate.
    m_pDelegate.reset();
    EXPECT_EQ(platform::ui::UiHost::shared().window(), nullptr);
}

// The window turned to portrait from frame 0 to 2 (as a portrait social screen turns it) and back:
// each frame photographed, the game touched below the window's strip while portrait and after.
class PortraitScreenTest : public AppDelegateTest {
protected:
    void adjust(ShellOptions& options) override
    {
        for (int frame = 0; frame <= 5; ++frame)
            options.m_ScreenshotsAt.emplace_back(frame, (m_dir / ("frame" + std::to_string(frame) + ".png")).string());
        options.m_sInput = (m_dir / "touches.txt").string();
        std::ofstream(options.m_sInput) << "1 press 100 300\n1 release 100 300\n2 press 400 10\n2 release 400 10\n"
                                           "4 press 100 300\n4 release 100 300\n";
    }
    platform::Ref<platform::ui::Image> frame(int n) const
    {
        return platform::ui::Image::fromFile((m_dir / ("frame" + std::to_string(n) + ".png")).string());
    }
};

TEST_F(PortraitScreenTest, APortraitWindowTurnsTheScreenUprightAndTheGameComesBackAsItWas)
{
    platform::ui::Window* window = platform::ui::UiHost::shared().window();
    ASSERT_NE(window, nullptr);
    window->setOrientation(platform::ui::InterfaceOrientation::Portrait);
    platform::Ref<platform::ui::View> strip = platform::ui::View::make({0, 0, 320, 40});
    strip->setBackgroundColour(platform::ui::Colour::rgb255(255, 0, 0));
    strip->setAutoresizingMask(platform::ui::FlexibleWidth);
    window->addSubview(strip.get());
    for (int n = 0; n <= 2; ++n)
        m_pDelegate->renderScene();
    window->setOrientation(platform::ui::InterfaceOrientation::Landscape);
    for (int n = 3; n <= 5; ++n)
        m_pDelegate->renderScene();

    // While portrait the picture is the portrait screen, the strip across its top, upright.
    for (int n = 0; n <= 2; ++n) {
        const platform::Ref<platform::ui::Image> shot = frame(n);
        ASSERT_TRUE(shot) << n;
        EXPECT_EQ(shot->width(), 320) << n;
        EXPECT_EQ(shot->height(), 480) << n;
        EXPECT_EQ(colourAt(*shot, 300, 20), (std::vector<int>{255, 0, 0})) << n;
        EXPECT_NE(colourAt(*shot, 20, 300)[0], 255) << n;
    }
    // Back in landscape the screen is the game's again, the window's strip along its top.
    for (int n = 3; n <= 5; ++n) {
        const platform::Ref<platform::ui::Image> shot = frame(n);
        ASSERT_TRUE(shot) << n;
        EXPECT_EQ(shot->width(), 480) << n;
        EXPECT_EQ(colourAt(*shot, 460, 20), (std::vector<int>{255, 0, 0})) << n;
        EXPECT_NE(colourAt(*shot, 160, 60)[0], 255) << n;
    }
    // The game heard only the touch made on its own landscape screen.
    Lines touches;
    for (const std::string& line : m_pApp->m_Lines)
        if (line.rfind("down ", 0) == 0 || line.rfind("up ", 0) == 0)
            touches.push_back(line);
    EXPECT_EQ(touches, (Lines{"down 100,300", "up 100,300"}));
}

} // namespace
