// The shell below the window: options, scripted input, the bridge without a system, the mailbox
// performer with its fallbacks and the purchase observer.
#include "GLSystem.h"
#include "InAppPurchaseManager.h"
#include "InterfaceCPP.h"
#include "RootViewController.h"
#include "ShellOptions.h"
#include "ShellSupport.h"
#include "SocialFacade.h"

#include "clock/Clock.h"
#include "events/ScriptedInput.h"
#include "launcher/RecordingLauncher.h"
#include "store/PurchaseStore.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Lines = std::vector<std::string>;

// ---- Options

bool parse(std::vector<const char*> args, ShellOptions& options, std::string& error)
{
    // Slot 0 stands for the program name, which the parser skips, so the cases below list only
    // real options. args is a by-value copy, so the insert never changes a caller's table.
    args.insert(args.begin(), "ravelmoor");
    return ShellOptions::parse(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(ShellOptionsTest, ReadsEveryOption)
{
    // The variable is a second source for the store policy, and a bad value in it fails the whole
    // parse. Clearing it keeps the surrounding environment out of the result.
    unsetenv(ShellOptions::STORE_POLICY_VARIABLE);
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--headless", "--frames", "90", "--virtual-clock", "--screenshot", "out.png", "--input", "in.txt",
                       "--seed", "4294967295", "--resources", "res", "--data-dir", "data", "--scale", "3",
                       "--store-policy", "cancel", "--social-approval", "no", "--draw-record", "--music-dir", "songs",
                       "--audio-out", "run.wav"},
                      options, error))
        << error;
    EXPECT_TRUE(options.m_bHeadless);
    EXPECT_TRUE(options.m_bDrawRecord);
    EXPECT_EQ(options.m_nFrames, 90);
    EXPECT_TRUE(options.m_bVirtualClock);
    EXPECT_EQ(options.m_sScreenshot, "out.png");
    EXPECT_EQ(options.m_sInput, "in.txt");
    // 4294967295 is 2^32 - 1, the largest value an unsigned 32-bit seed holds. The refusal test
    // below tries the next number, 4294967296.
    EXPECT_EQ(options.m_nSeed, 4294967295u);
    EXPECT_EQ(options.m_sResources, "res");
    EXPECT_EQ(options.m_sDataDir, "data");
    EXPECT_EQ(options.m_nScale, 3);
    EXPECT_EQ(options.m_nStorePolicy, platform::PurchasePolicy::Cancel);
    // A "no" must arrive as an optional that holds false, which is not the same as an empty
    // optional.
    EXPECT_EQ(options.m_bSocialApproval, std::optional<bool>(false));
    EXPECT_EQ(options.m_sMusicDir, "songs");
    EXPECT_EQ(options.m_sAudioOut, "run.wav");
}

TEST(ShellOptionsTest, RefusesBadValuesWithTheReason)
{
    unsetenv(ShellOptions::STORE_POLICY_VARIABLE);
    // Each case pairs arguments with a fragment that the error text must contain, so the wording
    // around the fragment is free to change. "12x" starts with good digits and must still fail,
    // 99999999999 does not fit a 32-bit int, and "Approve" shows that policy names are
    // case-sensitive.
    const struct {
        std::vector<const char*> args;
        const char* pReason;
    } cases[] = {
        {{"--frames"}, "needs a value"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--frames", "99999999999"}, "--frames"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--scale", "0"}, "--scale"},
        {{"--store-policy", "Approve"}, "approve, decline or cancel"},
        {{"--social-approval", "maybe"}, "yes or no"},
        {{"--social-approval"}, "needs a value"},
        {{"--data-dir", ""}, "non-empty"},
        {{"--fullscreen"}, "unknown option"},
        {{"headless"}, "unknown option"},
    };
    for (const auto& c : cases) {
        // Options and error are new for each case, so a message left by an earlier case cannot
        // satisfy the search below.
        ShellOptions options;
        std::string error;
        EXPECT_FALSE(parse(c.args, options, error)) << c.args[0];
        EXPECT_NE(error.find(c.pReason), std::string::npos) << error;
    }
}

TEST(ShellOptionsTest, TheEnvironmentSetsThePolicyAndTheOptionOverridesIt)
{
    setenv(ShellOptions::STORE_POLICY_VARIABLE, "decline", 1);
    ShellOptions options;
    std::string error;
    ASSERT_TRUE(parse({}, options, error));
    EXPECT_EQ(options.m_nStorePolicy, platform::PurchasePolicy::Decline);
    // The variable still says decline here, and the same options object already holds Decline, so
    // Approve can only come from the argument.
    ASSERT_TRUE(parse({"--store-policy", "approve"}, options, error));
    EXPECT_EQ(options.m_nStorePolicy, platform::PurchasePolicy::Approve);
    // An unknown policy name in the environment refuses the parse even though no argument is
    // given.
    setenv(ShellOptions::STORE_POLICY_VARIABLE, "sometimes", 1);
    EXPECT_FALSE(parse({}, options, error));
    // The environment belongs to the whole process, so the bad value has to go before other tests
    // parse options.
    unsetenv(ShellOptions::STORE_POLICY_VARIABLE);
}

// ---- Scripted input

TEST(ScriptedInputTest, EventsLandOnTheirFramesAndDragsStartWhereTheTouchWas)
{
    platform::ScriptedInput input;
    std::string error;
    // A script line is a frame number, a kind and, for touches, a point. Comment lines, blank
    // lines and leading spaces are accepted, and two events may share a frame.
    ASSERT_TRUE(input.parse("# comment\n\n3 press 10 20\n4 drag 15 25\n4 drag 30 40\n5 release 30 40\n"
                            "  7   suspend\n8 resume\n9 double 479 319\n",
                            &error))
        << error;
    // A frame without a script line yields an empty list, not an error.
    EXPECT_TRUE(input.eventsAt(0).empty());
    ASSERT_EQ(input.eventsAt(3).size(), 1u);
    EXPECT_EQ(input.eventsAt(3)[0].m_nKind, platform::HostEvent::PRESS);
    // A drag line gives only the new point; the previous one comes from the event before it. The
    // first drag therefore runs from the press at 10,20 to 15,25, and the second from 15,25 to
    // 30,40, although both fall on frame 4.
    const auto drags = input.eventsAt(4);
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_EQ(drags[0].m_Touches[0].m_nPrevX, 10);
    EXPECT_EQ(drags[0].m_Touches[0].m_nPrevY, 20);
    EXPECT_EQ(drags[1].m_Touches[0].m_nPrevX, 15);
    EXPECT_EQ(drags[1].m_Touches[0].m_nX, 30);
    EXPECT_EQ(input.eventsAt(7)[0].m_nKind, platform::HostEvent::FOCUS_LOST);
    EXPECT_EQ(input.eventsAt(9)[0].m_nKind, platform::HostEvent::DOUBLE_TAP);
    // The last frame is that of the latest event in the script, here the double tap on 9.
    EXPECT_EQ(input.getLastFrame(), 9);
}

TEST(ScriptedInputTest, MalformedLinesAreRefusedWithTheirNumber)
{
    // Both axes share the range 0..479, so 480 is refused in either place. "1e2" is refused too,
    // as coordinates must be plain digits. A suspend takes no point, and a press takes exactly two
    // numbers.
    const struct {
        const char* pText;
        const char* pReason;
    } cases[] = {
        {"1 press 10 10\nx press 1 1\n", "line 2"},
        {"-1 press 1 1\n", "line 1"},
        {"1 poke 1 1\n", "unknown kind"},
        {"1 press 1\n", "x and y"},
        {"1 press 1 2 3\n", "x and y"},
        {"1 suspend 4 5\n", "no point"},
        {"1 press 480 0\n", "0..479"},
        {"1 press 0 480\n", "0..479"},
        {"1 press 1e2 3\n", "0..479"},
        {"1\n", "missing"},
    };
    for (const auto& c : cases) {
        platform::ScriptedInput input;
        std::string error;
        EXPECT_FALSE(input.parse(c.pText, &error)) << c.pText;
        EXPECT_NE(error.find(c.pReason), std::string::npos) << c.pText << " -> " << error;
        EXPECT_EQ(input.getLastFrame(), -1);
    }
}

// ---- The bridge

TEST(InterfaceCPPTest, WithoutASystemEveryCallIsHarmless)
{
    // This is the precondition of the whole test: a system left alive by an earlier test would
    // answer the calls below and make the checks meaningless.
    ASSERT_EQ(BXSystem::m_pInstance, nullptr);
    EXPECT_EQ(InterfaceCPP::getCmd(), 0);
    EXPECT_EQ(InterfaceCPP::getCmdParamString(), nullptr);
    EXPECT_EQ(InterfaceCPP::getCmdParamString2(), nullptr);
    EXPECT_EQ(InterfaceCPP::getCmdParamInteger(), 0);
    // The calls from here to the failed purchase report have no result to compare; they pass by
    // returning without a crash.
    InterfaceCPP::updateApp();
    InterfaceCPP::mouseDown(1, 2);
    const int touch[4] = {};
    InterfaceCPP::mouseDrag(touch, 1);
    InterfaceCPP::suspendApp();
    InterfaceCPP::reportIAPSuccess("x");
    InterfaceCPP::reportIAPFailed();
    // With no system to ask, the bridge reports a fixed rate of 30.
    EXPECT_EQ(InterfaceCPP::getRenderingFPS(), 30.0f);
}

// ---- The mailbox performer

class PurchaseApp : public shelltest::RecordingApp {
public:
    // One callback carries both outcomes, and a null product id means failure. The line joins the
    // updates, draws and notifications in m_Lines, so tests can check the order between them.
    void onIAPTransaction(const char* pProductId) override
    {
        m_Lines.push_back(pProductId != nullptr ? std::string("granted ") + pProductId : "failed");
    }
};

// Wires the real controller and purchase manager to a fake clock, a recording launcher, a
// recording facade and a store that gives one fixed answer. Tests post through m_pSystem, run
// frame(), then read what was recorded.
struct ShellFixture {
    explicit ShellFixture(platform::PurchasePolicy policy = platform::PurchasePolicy::Approve) : m_store(policy)
    {
        m_pSystem = shelltest::systemOver(m_pApp, m_clock, 3);
        // Notifications go into the app's own list, which shows whether the game was told before
        // or after the observer.
        m_manager.setObserver([this](const char* pName, int nId) {
            m_pApp->m_Lines.push_back(std::string("notification ") + pName + " " + std::to_string(nId));
        });
        m_manager.loadStore();
    }
    // One frame as the host runs it: the frame, one command, the store's answers.
    void frame()
    {
        m_controller.renderScene([this] { m_pApp->m_Lines.push_back("present"); });
        // Zero means the mailbox is empty. This is an if and not a loop, so a frame performs one
        // command at most and the rest wait for later frames.
        if (const int nCode = InterfaceCPP::getCmd())
            m_controller.performCommand(nCode);
        m_manager.update();
    }
    // The declaration order matters. The manager takes a reference to the store, and the
    // controller takes references to the launcher, the facade and the manager, so those come
    // first. The system is declared last and destroyed first, while the clock it was given still
    // exists.
    platform::FakeClock m_clock;
    platform::RecordingLauncher m_launcher;
    RecordingSocialFacade m_social;
    platform::PurchaseStore m_store;
    InAppPurchaseManager m_manager{m_store};
    RootViewController m_controller{m_launcher, m_social, m_manager};
    PurchaseApp* m_pApp = nullptr; // owned by the system
    std::unique_ptr<GLSystem> m_pSystem;
};

TEST(RootViewControllerTest, QueuedSocialCommandsReachTheFacadeOnePerFrame)
{
    ShellFixture f;
    f.m_pSystem->initVudarovod();
    f.m_pSystem->unlockAchievement("12");
    f.m_pSystem->setVRLeaderboard("board", 900, "");
    f.m_pSystem->setVRLeaderboard("board", 901, "Nine hundred and one");
    // Four commands are waiting and five frames run, so the last frame also shows that nothing is
    // delivered twice.
    for (int i = 0; i < 5; i++)
        f.frame();
    EXPECT_EQ(f.m_social.getCalls(),
              (Lines{"initialize Qm7tRv2KpWz9LxHc4NbJ8e secret 43 chars, \"Ravelmoor\", orientation 1, short name "
                     "\"Ravelmoor\", push off, user content on",
                     "achievement 12", "high score 900 on board silently",
                     "high score 901 on board shown as \"Nine hundred and one\" silently"}));
}

TEST(RootViewControllerTest, WhileASheetCoversTheGameCommandsStillFlow)
{
    ShellFixture f;
    f.m_controller.setSuppressRenderScene(true);
    f.m_pSystem->unlockAchievement("7");
    f.m_clock.advanceMillis(100);
    f.frame();
    // No update and no draw; the sheet over the game's last picture is presented.
    EXPECT_EQ(f.m_pApp->m_Lines, (Lines{"present"}));
    // The command got through because frame() performs it outside renderScene, which is the only
    // part that the suppression affects.
    EXPECT_EQ(f.m_social.getCalls(), (Lines{"achievement 7"}));
    f.m_controller.setSuppressRenderScene(false);
    // 2000 ms pass here on top of the 100 ms spent under the sheet, and the update still receives
    // only 500.
    f.m_clock.advanceMillis(2000);
    f.frame();
    // The first frame afterwards is given at most 500 ms.
    EXPECT_EQ(f.m_pApp->m_Lines, (Lines{"present", "update 500", "draw", "present"}));
}

TEST(RootViewControllerTest, MailGoesOutAsAnEscapedMailtoUrl)
{
    ShellFixture f;
    // The text mixes characters that would break a URL. An unescaped & would end the body field
    // early, a bare % would read as the start of an escape, and the last letter is two UTF-8
    // bytes, each escaped on its own as %C3%A9.
    f.m_pSystem->setCmdParamString("Score: 100% & more?\nLine two \xC3\xA9");
    f.m_pSystem->postCommand(GLSystem::CMD_MAIL);
    f.frame();
    EXPECT_EQ(f.m_launcher.getOpened(),
              (Lines{"mailto:?subject=Zorivire%20Ravivod%20Oderidaro&body=Score%3A%20100%25%20%26%20more%3F%0ALine%20two%20%C3%A9"}));
}

TEST(RootViewControllerTest, PlatformServicesThatDoNotExistHereAreIgnored)
{
    ShellFixture f;
    testing::internal::CaptureStderr();
    f.m_pSystem->postCommand(GLSystem::CMD_MUSIC_PICKER);
    f.frame();
    // The second request must stay silent: the expected text below holds the music picker line
    // once. The missing movie adds nothing to stderr either.
    f.m_pSystem->postCommand(GLSystem::CMD_MUSIC_PICKER);
    f.frame();
    f.m_pSystem->playMovie("no-such-movie.m4v");
    f.frame();
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, "ravelmoor: no music picker on this platform; the request is ignored\n");
    f.m_pSystem->postCommand(GLSystem::CMD_STORE_PAGE);
    f.frame();
    f.m_pSystem->postCommand(GLSystem::CMD_SOCIAL_STOP);
    f.frame();
    // This call bypasses the mailbox, so the code reaches the performer directly. The two exact
    // lists below show that it opened nothing and called nothing on the facade.
    f.m_controller.performCommand(99); // unknown codes are ignored
    EXPECT_EQ(f.m_launcher.getOpened(), (Lines{RootViewController::STORE_PAGE_URL}));
    EXPECT_EQ(f.m_social.getCalls(), (Lines{"shutdown"}));
}

TEST(InAppPurchaseManagerTest, EachOutcomeReachesTheGameOnALaterFrame)
{
    struct Case {
        platform::PurchasePolicy policy;
        Lines lines;
    };
    // On success and on failure the game hears first and the observer second. The number is 1 in
    // both because each case starts with a new store.
    const Case cases[] = {
        {platform::PurchasePolicy::Approve,
         {"granted com.example.token1", "notification kInAppPurchaseManagerTransactionSucceededNotification 1"}},
        {platform::PurchasePolicy::Decline, {"failed", "notification kInAppPurchaseManagerTransactionFailedNotification 1"}},
        // A cancelled payment is finished quietly, after the failure was reported.
        {platform::PurchasePolicy::Cancel, {"failed"}},
    };
    for (const Case& c : cases) {
        ShellFixture f(c.policy);
        f.m_controller.setSuppressRenderScene(true);  // the game's frames write nothing
        // What reached the game (the host's presenting of the frozen picture aside).
        const auto reached = [&f] {
            Lines lines;
            for (const std::string& line : f.m_pApp->m_Lines)
                if (line != "present")
                    lines.push_back(line);
            return lines;
        };
        // This only posts a command. The first frame performs it, and the store's answer comes
        // with the second.
        f.m_pSystem->purchaseIAP("com.example.token1");
        f.frame(); // the payment is queued at the end of this frame
        EXPECT_TRUE(reached().empty());
        f.frame();
        EXPECT_EQ(reached(), c.lines) << platform::purchasePolicyName(c.policy);
        // The size is asserted first because the next line indexes the list. The transaction must
        // end up finished under every policy, including the cancelled one that sent no
        // notification.
        ASSERT_EQ(f.m_store.getTransactions().size(), 1u);
        EXPECT_TRUE(f.m_store.getTransactions()[0].m_bFinished);
    }
}

} // namespace
