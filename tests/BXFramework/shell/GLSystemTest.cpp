// The system object: frame-time clamps, touch rotation, the flip by tilt, the command mailbox and
// the platform random numbers and date.
#include "GLSystem.h"
#include "ShellSupport.h"

#include "clock/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using shelltest::RecordingApp;

// Puts a system object over a recording application and a clock the test moves by hand. The system
// is declared last, so it is destroyed first, while the clock it was given still exists. The
// default seed is fixed at 7, so two fixtures built alike draw the same random numbers.
struct SystemFixture {
    explicit SystemFixture(int nMode = GLSystem::MODE_LANDSCAPE, std::optional<uint32_t> seed = 7)
    {
        m_pSystem = shelltest::systemOver(m_pApp, m_clock, seed, nMode);
    }
    platform::FakeClock m_clock;
    RecordingApp* m_pApp = nullptr; // owned by the system
    std::unique_ptr<GLSystem> m_pSystem;
};

TEST(GLSystemTest, FrameTimeIsClampedBeforeTheApplicationSeesIt)
{
    // Each case gets a fresh fixture, so one update measures exactly one step of the clock.
    struct Case {
        int64_t nAdvanceMicros; // negative: the wall clock is set back
        int nExpected;
    };
    const Case cases[] = {
        {2'000'000, 500},   // a frame 2 s late counts as 500 ms
        {500'000, 500},
        {500'999, 500},     // truncated to 500 before the clamp
        {501'000, 500},
        {33'333, 33},       // truncated, never rounded
        {0, 0},
        {999, 0},
        {-1, 0},            // back by less than 1 ms: truncated to 0 before the sign test
        {-999, 0},
        {-1'000, 25},       // the clock went backwards
        {-3'600'000'000, 25},
        {400'000'000'000'000, 500}, // years: no overflow of the int
    };
    for (const Case& c : cases) {
        SystemFixture fixture;
        // A step back has to be made by setting the wall clock to an earlier time. Its -1'000 case
        // is the first to reach a whole millisecond, and so the first to give 25 instead of 0.
        if (c.nAdvanceMicros >= 0)
            fixture.m_clock.advanceMicros(c.nAdvanceMicros);
        else
            fixture.m_clock.setWallMicros(fixture.m_clock.wallMicros() + c.nAdvanceMicros);
        fixture.m_pSystem->update();
        // The very first update already reports the step, so the time it measures from was taken
        // while the fixture was being built.
        ASSERT_EQ(fixture.m_pApp->m_Lines.size(), 1u);
        EXPECT_EQ(fixture.m_pApp->m_Lines[0], "update " + std::to_string(c.nExpected)) << c.nAdvanceMicros;
    }
}

TEST(GLSystemTest, UpdateKeepsTheCurrentTimeInWholeSeconds)
{
    SystemFixture fixture;
    const int64_t nStart = fixture.m_clock.wallMicros() / 1'000'000;
    // The seconds are right before any update has run.
    EXPECT_EQ(fixture.m_pSystem->getCurrentTimeSeconds(), nStart);
    fixture.m_clock.advanceMillis(2'700);
    fixture.m_pSystem->update();
    // 2.7 s counts as 2 whole seconds. This relies on the fake clock starting less than 0.3 s into
    // a second; a later start would carry into a third.
    EXPECT_EQ(fixture.m_pSystem->getCurrentTimeSeconds(), nStart + 2);
}

TEST(GLSystemTest, TouchesAreTurnedIntoTheLandscapeScreen)
{
    struct Case {
        int nMode;
        bool bFlipped;
        int x, y;
        const char* pExpected;
    };
    // Unflipped landscape maps device (x, y) to (y, 319 - x): 100,200 gives 200 and 319 - 100 =
    // 219. Flipped, it is (479 - y, x): 479 - 200 = 279 and 100. The other landscape mode swaps
    // the two formulas, and portrait leaves the point alone.
    const Case cases[] = {
        {GLSystem::MODE_LANDSCAPE, false, 100, 200, "200,219"},
        {GLSystem::MODE_LANDSCAPE, false, 0, 0, "0,319"},
        {GLSystem::MODE_LANDSCAPE, false, 319, 479, "479,0"},
        {GLSystem::MODE_LANDSCAPE, true, 100, 200, "279,100"},
        {GLSystem::MODE_LANDSCAPE, true, 0, 0, "479,0"},
        {GLSystem::MODE_LANDSCAPE_OTHER, false, 100, 200, "279,100"},
        {GLSystem::MODE_LANDSCAPE_OTHER, true, 100, 200, "200,219"},
        {GLSystem::MODE_PORTRAIT, false, 100, 200, "100,200"},
    };
    for (const Case& c : cases) {
        SystemFixture fixture(c.nMode);
        fixture.m_pSystem->setAutoFlipVertical(true);
        fixture.m_pSystem->setFlipVertical(c.bFlipped);
        fixture.m_pSystem->handleMouseDown(c.x, c.y);
        fixture.m_pSystem->handleMouseUp(c.x, c.y);
        fixture.m_pSystem->handleMouseDoubleTap(c.x, c.y);
        // A drag entry is four integers: the current x and y, then the previous x and y. Both
        // points are the same here, so the recorded line shows the expected point on each side of
        // the "<".
        const int touch[4] = {c.x, c.y, c.x, c.y};
        fixture.m_pSystem->handleMouseDrag(touch, 1);
        const std::string p = c.pExpected;
        EXPECT_EQ(fixture.m_pApp->m_Lines,
                  (std::vector<std::string>{"down " + p, "up " + p, "double " + p, "drag 1 " + p + "<" + p}))
            << "mode " << c.nMode << " flipped " << c.bFlipped;
    }
}

TEST(GLSystemTest, DragTurnsEveryTouchAndItsPreviousPointAndKeepsTen)
{
    SystemFixture fixture;
    // Eleven touches are one more than the system passes on. Current and previous points differ
    // for every touch, so a mix-up between them or between entries would show.
    int touches[11 * 4];
    for (int i = 0; i < 11; i++) {
        touches[i * 4] = i;
        touches[i * 4 + 1] = 100 + i;
        touches[i * 4 + 2] = i + 1;
        touches[i * 4 + 3] = 90 + i;
    }
    fixture.m_pSystem->handleMouseDrag(touches, 11);
    // For i = 3 the touch (3, 103) becomes 103,316 and its previous point (4, 93) becomes 93,315.
    std::string expected = "drag 10";
    for (int i = 0; i < 10; i++)
        expected += " " + RecordingApp::point(100 + i, 319 - i) + "<" + RecordingApp::point(90 + i, 318 - i);
    ASSERT_EQ(fixture.m_pApp->m_Lines.size(), 1u);
    EXPECT_EQ(fixture.m_pApp->m_Lines[0], expected);

    // A count of zero still reaches the application as an empty drag, even with a null array.
    fixture.m_pSystem->handleMouseDrag(nullptr, 0);
    EXPECT_EQ(fixture.m_pApp->m_Lines.back(), "drag 0");
    fixture.m_pSystem->handleMouseDrag(touches, -1); // nonsense counts are dropped
    // Still two lines, the ten-touch drag and the empty one: the negative count added none.
    EXPECT_EQ(fixture.m_pApp->m_Lines.size(), 2u);
}

TEST(GLSystemTest, TiltFlipsOnlyWithAutoFlipAndOnlyPastTheThreshold)
{
    SystemFixture fixture;
    fixture.m_pSystem->handleReportDeviceOrientation(150);
    EXPECT_FALSE(fixture.m_pSystem->isFlipped()); // auto-flip off
    fixture.m_pSystem->setAutoFlipVertical(true);
    // The steps share one system, so each starts from the state the last one left. Only a tilt
    // beyond 100 either way changes it: 100 does not flip, 101 does, and -100 keeps the flip that
    // -150 then undoes. Between the two limits the picture stays as it is, so it does not flicker
    // near level.
    const struct {
        int nTilt;
        bool bFlipped;
    } steps[] = {{100, false}, {150, true}, {150, true}, {-100, true}, {-150, false}, {-150, false}, {101, true}};
    for (const auto& step : steps) {
        fixture.m_pSystem->handleReportDeviceOrientation(step.nTilt);
        EXPECT_EQ(fixture.m_pSystem->isFlipped(), step.bFlipped) << step.nTilt;
    }
    SystemFixture portrait(GLSystem::MODE_PORTRAIT);
    portrait.m_pSystem->setAutoFlipVertical(true); // refused in portrait
    portrait.m_pSystem->handleReportDeviceOrientation(150);
    EXPECT_FALSE(portrait.m_pSystem->isFlipped());
}

// What the bridge does every frame: take the answer and clear the code when it is not 0.
int takeCommand(GLSystem& system)
{
    // Asking for the code is also what moves the next queued achievement or score into the mailbox
    // when it is empty. Clearing resets the code only; the parameters stay readable, and the tests
    // below read them after this call.
    const int nCode = system.getCmd();
    if (nCode != GLSystem::CMD_NONE)
        system.clearCmd();
    return nCode;
}

TEST(GLSystemMailboxTest, OneCommandAFramePostedFirstThenAchievementsThenHighScores)
{
    SystemFixture fixture;
    GLSystem& system = *fixture.m_pSystem;
    // The purchase is made last but comes out first, because it goes straight into the mailbox
    // while the others wait in their queues. Each queue keeps its own order, and a null second
    // text is read back as an empty one.
    system.setVRLeaderboard("board1", 1200, nullptr);
    system.unlockAchievement("101");
    system.unlockAchievement("102");
    system.setVRLeaderboard("board2", -5, "5 waves");
    system.purchaseIAP("com.example.token1");

    struct Expected {
        int nCode;
        const char* pString;
        int nInteger;
        const char* pString2;
    };
    const Expected frames[] = {
        {GLSystem::CMD_PURCHASE, "com.example.token1", 0, ""},
        {GLSystem::CMD_ACHIEVEMENT, "101", 0, ""},
        {GLSystem::CMD_ACHIEVEMENT, "102", 0, ""},
        {GLSystem::CMD_HIGH_SCORE, "board1", 1200, ""},
        {GLSystem::CMD_HIGH_SCORE, "board2", -5, "5 waves"},
        {GLSystem::CMD_NONE, nullptr, 0, nullptr},
        {GLSystem::CMD_NONE, nullptr, 0, nullptr},
    };
    int nFrame = 0;
    for (const Expected& e : frames) {
        ASSERT_EQ(takeCommand(system), e.nCode) << "frame " << nFrame;
        // A frame without a command has no parameters to compare.
        if (e.pString != nullptr) {
            EXPECT_STREQ(system.getCmdParamString(), e.pString) << "frame " << nFrame;
            EXPECT_EQ(system.getCmdParamInteger(), e.nInteger) << "frame " << nFrame;
            EXPECT_STREQ(system.getCmdParamString2(), e.pString2) << "frame " << nFrame;
        }
        nFrame++;
    }
}

TEST(GLSystemMailboxTest, APostedCodeWaitsUntilTakenAndALaterPostOverwritesIt)
{
    SystemFixture fixture;
    GLSystem& system = *fixture.m_pSystem;
    system.unlockAchievement("7");
    system.postCommand(GLSystem::CMD_MUSIC_PICKER);
    // The mailbox holds one code, so the movie replaces the music picker, which is lost. The
    // achievement is queued apart and survives.
    system.playMovie("intro.m4v");
    EXPECT_EQ(system.getCmd(), GLSystem::CMD_MOVIE); // not cleared: still there
    EXPECT_EQ(system.getCmd(), GLSystem::CMD_MOVIE);
    system.clearCmd();
    EXPECT_EQ(takeCommand(system), GLSystem::CMD_ACHIEVEMENT);
}

TEST(GLSystemMailboxTest, TheDashboardBeforeTheServiceStartsItOnce)
{
    SystemFixture fixture;
    GLSystem& system = *fixture.m_pSystem;
    system.postCommand(GLSystem::CMD_SOCIAL_DASHBOARD);
    // The dashboard request is turned into a start and not kept for later: the next frame is
    // empty, and the dashboard has to be asked for again.
    EXPECT_EQ(takeCommand(system), GLSystem::CMD_SOCIAL_START);
    EXPECT_EQ(takeCommand(system), GLSystem::CMD_NONE);
    // The start already went out: initVudarovod must not start the service again.
    system.initVudarovod();
    EXPECT_EQ(takeCommand(system), GLSystem::CMD_NONE);
    system.postCommand(GLSystem::CMD_SOCIAL_DASHBOARD);
    EXPECT_EQ(takeCommand(system), GLSystem::CMD_SOCIAL_DASHBOARD);
}

TEST(GLSystemMailboxTest, InitVudarovodPostsTheStartOnlyOnce)
{
    SystemFixture fixture;
    GLSystem& system = *fixture.m_pSystem;
    system.initVudarovod();
    EXPECT_EQ(takeCommand(system), GLSystem::CMD_SOCIAL_START);
    system.initVudarovod();
    EXPECT_EQ(takeCommand(system), GLSystem::CMD_NONE);
    // The service counts as started although nothing here has answered the command.
    EXPECT_TRUE(system.isVudarovodStarted());
}

TEST(GLSystemMailboxTest, QueuedTextsAreCopiedAndCutToTheirAreas)
{
    SystemFixture fixture;
    GLSystem& system = *fixture.m_pSystem;
    {
        std::string id = "temporary-id";
        system.unlockAchievement(id.c_str());
        std::string board = "temporary-board";
        system.setVRLeaderboard(board.c_str(), 3, std::string(400, 'd').c_str());
        // Overwriting the texts, which then go out of scope, would show up below if the queues
        // held the caller's pointers.
        id.assign(id.size(), 'X'); // the caller's text changes after queueing
        board.assign(board.size(), 'Y');
    }
    EXPECT_EQ(takeCommand(system), GLSystem::CMD_ACHIEVEMENT);
    EXPECT_STREQ(system.getCmdParamString(), "temporary-id");
    EXPECT_EQ(takeCommand(system), GLSystem::CMD_HIGH_SCORE);
    EXPECT_STREQ(system.getCmdParamString(), "temporary-board");
    // Of the 400 characters 255 are kept.
    EXPECT_EQ(std::string(system.getCmdParamString2()), std::string(255, 'd'));

    system.playMovie(std::string(5000, 'm').c_str());
    // The movie's name is readable without a getCmd first, since playMovie writes it directly to
    // the parameter area. One byte of that area is left for the terminating zero.
    EXPECT_EQ(std::string(system.getCmdParamString()).size(), static_cast<size_t>(GLSystem::STRING_PARAM_SIZE - 1));
}

TEST(GLSystemTest, LifecycleCallsReachTheApplication)
{
    SystemFixture fixture;
    fixture.m_pSystem->suspend();
    fixture.m_pSystem->resume();
    fixture.m_pSystem->memoryWarning();
    fixture.m_pSystem->draw();
    fixture.m_pSystem->destroy();
    // The recorder is read after destroy, so destroy must tell the application to end without
    // deleting it.
    EXPECT_EQ(fixture.m_pApp->m_Lines, (std::vector<std::string>{"suspend", "resume", "memory", "draw", "destroy"}));
    EXPECT_EQ(fixture.m_pSystem->getRenderingFPS(), 30.0f);
}

TEST(GLSystemTest, PlatformRandomNumbersStayInRangeAndRepeatWithTheSeed)
{
    SystemFixture a;
    SystemFixture b;
    for (int i = 0; i < 2000; i++) {
        const int n = a.m_pSystem->rand(7);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 7);
        // Both systems have the same seed, so they agree only while they get the same calls in the
        // same order.
        ASSERT_EQ(n, b.m_pSystem->rand(7));
        const int r = a.m_pSystem->rand(-3, 3);
        ASSERT_GE(r, -3);
        ASSERT_LE(r, 3);
        ASSERT_EQ(b.m_pSystem->rand(-3, 3), r);
        // No bit outside the mask may be set: with 0x0C only 0, 4, 8 and 12 pass.
        ASSERT_EQ(a.m_pSystem->randBit(0x0C) & ~0x0C, 0);
        // The result is not needed; the call keeps the second system in step with the first for
        // the next round.
        b.m_pSystem->randBit(0x0C);
    }
    // Empty ranges answer without dividing by zero.
    EXPECT_EQ(a.m_pSystem->rand(0), 0);
    // With no room between the limits, the lower limit is the answer.
    EXPECT_EQ(a.m_pSystem->rand(-4), 0);
    EXPECT_EQ(a.m_pSystem->rand(5, 5), 5);
    EXPECT_EQ(a.m_pSystem->rand(5, 2), 5);
    // This range holds 2^32 values, more than 32 bits can count. Any result is valid, so only
    // getting through the call is tested.
    const int nFull = a.m_pSystem->rand(INT32_MIN, INT32_MAX);
    (void)nFull; // no overflow of the span
}

TEST(GLSystemTest, CurrentTimeIsTheLastFrameAsALocalDate)
{
    const char* pOld = std::getenv("TZ");
    // The old zone is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // the pointer serves only to tell whether TZ was set at all.
    const std::string old = pOld ? pOld : "";
    setenv("TZ", "UTC", 1);
    tzset();
    SystemFixture fixture;
    fixture.m_clock.setWallMicros(1'700'000'000'000'000); // 2023-11-14 22:13:20 UTC
    // The date comes from the last frame's time, so the new wall time is not seen until an update.
    fixture.m_pSystem->update();
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
    fixture.m_pSystem->getCurrentTime(nYear, nMonth, nDay, nHour, nMinute, nSecond);
    EXPECT_EQ(std::vector<int>({nYear, nMonth, nDay, nHour, nMinute, nSecond}),
              std::vector<int>({2023, 11, 14, 22, 13, 20}));
    // TZ belongs to the whole process, so it is put back, or removed if it was not set, for the
    // tests that follow.
    pOld ? setenv("TZ", old.c_str(), 1) : unsetenv("TZ");
    tzset();
}

} // namespace

namespace {

TEST(GLSystemTest, LoggingPrintsOnlyWhenSwitchedOn)
{
    SystemFixture fixture;
    testing::internal::CaptureStderr();
    fixture.m_pSystem->log("wave %d of %d", 3, 12);
    fixture.m_pSystem->memoryWarning();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    fixture.m_pSystem->setLogging(true);
    testing::internal::CaptureStderr();
    fixture.m_pSystem->log("wave %d of %d", 3, 12);
    fixture.m_pSystem->memoryWarning();
    // The text would be 401 characters long, 400 and the digit 1; the spare argument is ignored.
    fixture.m_pSystem->log(std::string(400, 'x').append("%d").c_str(), 1, 2); // cut to 255 bytes
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text.substr(0, 31), "wave 3 of 12\nMemory Warning!!!\n");
    // The first two lines take 13 + 18 = 31 bytes. The long one adds 255 and a newline that is
    // written after the cut, so it is not lost.
    EXPECT_EQ(text.size(), 31u + 255u + 1u);
}

} // namespace
