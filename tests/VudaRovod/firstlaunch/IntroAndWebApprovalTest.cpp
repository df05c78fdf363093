// The intro frame's active reference and paddings, and the web approval's timers on the virtual
// clock: shown a second after its page loaded, or after five seconds, and replaced by the native
// screen four seconds after showing when the page is still not there.
#include "FirstLaunchTestSupport.h"

#include "FakeUiLoop.h"

#include "FirstLaunch/VRApprovalControllers.h"
#include "FirstLaunch/VRIntroNavigationController.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRNavigationController.h"

#include "device/DeviceInfo.h"
#include "ui/web/FakeWebView.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace platform::ui;

// The navigation controller handed in is a temporary whose reference ends with the statement, so
// the frame itself has to keep it alive for the tests that read navController() later.
Ref<VRIntroNavigationController> newFrame()
{
    return VRIntroNavigationController::initWithNavigationController(makeRef<NavigationController>().get());
}

TEST(IntroFrameTest, TheActiveFrameIsTheNewestAndOnlyItsOwnReleaseClearsIt)
{
    Ref<VRIntroNavigationController> older = newFrame();
    EXPECT_EQ(VRIntroNavigationController::activeIntroNavigationController(), older.get());
    Ref<VRIntroNavigationController> newer = newFrame();
    EXPECT_EQ(VRIntroNavigationController::activeIntroNavigationController(), newer.get());
    // Dropping the last reference destroys the older frame here. Its destruction has to compare
    // itself with the active frame before clearing, or the newer one would be lost.
    older = nullptr;
    EXPECT_EQ(VRIntroNavigationController::activeIntroNavigationController(), newer.get()) << "an older frame going leaves the newer one";
    // The dashboard's lookup of the same name answers with the navigation controller inside the
    // frame, not with the frame.
    EXPECT_EQ(VRDashboardScreen::activeIntroNavigationController(), newer->navController());
    newer = nullptr;
    EXPECT_EQ(VRIntroNavigationController::activeIntroNavigationController(), nullptr);
}

TEST(IntroFrameTest, TheBottomPaddingFollowsTheScreenAndTheFrameFollowsThePadding)
{
    struct Case {
        bool bLarge;
        bool bLandscape;
        bool bFullscreen;
        double padding;
    };
    // The content frame gives up the padding from its height only: a portrait phone has 480 - 50 =
    // 430 left, a landscape one 320 - 40 = 280, a large screen 480 - 55 = 425, and the fullscreen
    // frame keeps all 320.
    const Case cases[] = {{false, true, true, 0}, {false, true, false, 40}, {false, false, false, 50}, {true, true, false, 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.padding));
        // Installed before the frame is made, so that both its creation and setFullscreenFrame
        // read this case's screen.
        VRDashboardScreen::setQuery([&] {
            VRDashboardScreen::Facts facts;
            facts.bLargeScreen = c.bLarge;
            facts.bLandscape = c.bLandscape;
            facts.bounds = c.bLarge ? Rect{0, 0, 640, 480} : (c.bLandscape ? Rect{0, 0, 480, 320} : Rect{0, 0, 320, 480});
            return facts;
        });
        Ref<VRIntroNavigationController> frame = newFrame();
        frame->setFullscreenFrame(c.bFullscreen, false);
        EXPECT_EQ(frame->bottomPadding(), c.padding);
        const Rect bounds = VRDashboardScreen::facts().bounds;
        EXPECT_EQ(frame->contentFrameView()->frame(), (Rect{0, 0, bounds.size.width, bounds.size.height - c.padding}));
        EXPECT_EQ(frame->navController()->view()->frame().origin, (Point{6, 6}));
    }
    // The query outlives the loop and refers to this test's local table, so it has to be taken out
    // before the test returns.
    VRDashboardScreen::setQuery(nullptr);
}

// These tests use no service: the page's outcome is played by hand and time passes only while
// m_loop runs, so delays are checked without waiting for them.
class WebApprovalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeWebView::installFactory();
        VudaRovod::installScreens(&m_flow);
    }
    // The shown controller leaves its window before its references are dropped, and the loop then
    // runs briefly while the recording screens and the web view factory are still in place for any
    // work left on it. The facade must let go of m_flow before the fixture is destroyed.
    void TearDown() override
    {
        if (m_flow.m_pShown)
            m_flow.m_pShown->removeFromWindow();
        m_flow.m_pShown = nullptr;
        m_frame = nullptr;
        m_pScreen = nullptr;
        m_loop.run(0.1);
        VudaRovod::installScreens(nullptr);
        FakeWebView::uninstallFactory();
        FakeWebView::made().clear();
    }
    // The screen in its intro frame, loading.
    void open()
    {
        m_pScreen = makeRef<VRWebApprovalController>();
        m_pScreen->loadWebContent();
        m_frame = VRIntroNavigationController::initWithNavigationController(
            VRNavigationController::navigationWithRootController(*m_pScreen).get());
    }
    // The virtual time, in seconds, at which the frame was presented (or -1).
    double runUntilPresented(double limit)
    {
        // The check comes before each step of 0.01, so a frame already presented gives 0 and a
        // later one is found to within about a step; the callers allow 0.03. Time counts from this
        // call, not from open().
        for (double t = 0; t <= limit; t += 0.01) {
            if (!presented().empty())
                return t;
            m_loop.run(0.01);
        }
        return -1;
    }

    // The calls that presented something.
    std::vector<std::string> presented() const
    {
        std::vector<std::string> calls;
        for (const std::string& call : m_flow.m_calls)
            if (call.rfind("present", 0) == 0)
                calls.push_back(call);
        return calls;
    }

    // Declared first and therefore destroyed last, after the screens whose timers run on it.
    vrtest::FakeUiLoop m_loop;
    vrtest::FlowScreens m_flow;
    Ref<VRWebApprovalController> m_pScreen;
    Ref<VRIntroNavigationController> m_frame;
};

TEST_F(WebApprovalTest, ALoadedPageShowsOneSecondAfterLoadingAndStaysTheWebScreen)
{
    open();
    ASSERT_EQ(FakeWebView::made().size(), 1u);
    EXPECT_EQ(m_pScreen->webView()->alpha(), 0.0) << "loaded unseen";
    // Two seconds of the five-second fallback are used up here, leaving three. A showing about one
    // second after the load finishes can therefore only come from the load.
    m_loop.run(2.0);
    EXPECT_TRUE(presented().empty());
    m_pScreen->webViewDidFinishLoad(*m_pScreen->webView());
    const double shown = runUntilPresented(3.0);
    EXPECT_NEAR(shown, 1.0, 0.03);
    // The frame showed at about 3 on the clock, so running on to about 9 passes both the fallback
    // at 5 and the time of the native replacement at 7; neither may act once the page is loaded.
    m_loop.run(6.0);
    EXPECT_EQ(presented(), (std::vector<std::string>{"present VRIntroNavigationController"})) << "shown once";
    EXPECT_TRUE(m_pScreen->isLoaded());
    EXPECT_EQ(m_frame->navController()->topViewController(), m_pScreen.get());
    m_pScreen->show();
    EXPECT_EQ(presented().size(), 1u);
}

TEST_F(WebApprovalTest, APageThatNeverLoadsShowsAfterFiveSecondsAndTheNativeScreenFourSecondsLater)
{
    open();
    const double shown = runUntilPresented(6.0);
    EXPECT_NEAR(shown, 5.0, 0.03);
    EXPECT_FALSE(m_pScreen->isLoaded());
    // The two runs bracket the four-second change: at 3.9 the web screen is still on top, at 4.1
    // it is gone.
    m_loop.run(3.9);
    EXPECT_EQ(m_frame->navController()->topViewController(), m_pScreen.get());
    m_loop.run(0.2);
    ViewController* top = m_frame->navController()->topViewController();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->classInfo().name(), "VRUserVarodApprovalController");
    // One controller on the stack means the native screen took the web screen's place and was not
    // pushed over it, so there is no way back to the unloaded page.
    EXPECT_EQ(m_frame->navController()->viewControllers().size(), 1u);
    EXPECT_FALSE(m_frame->fullscreenFrame());
    EXPECT_EQ(presented().size(), 1u) << "shown once";
}

TEST_F(WebApprovalTest, AFailedPageGivesTheNativeScreenAtOnce)
{
    open();
    auto* web = dynamic_cast<FakeWebView*>(m_pScreen->webView());
    ASSERT_NE(web, nullptr);
    web->failLoad(UrlError::make(UrlErrorCode::NotConnectedToInternet));
    // A tenth of a second is far short of both the one-second and the five-second delay, so only
    // the failure itself can have caused the showing.
    m_loop.run(0.1);
    EXPECT_EQ(presented(), (std::vector<std::string>{"present VRIntroNavigationController"}));
    ViewController* top = m_frame->navController()->topViewController();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->classInfo().name(), "VRUserVarodApprovalController");
}

} // namespace
