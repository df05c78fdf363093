// The loading overlay on the virtual clock: the strip rises in 0.25 s and sinks in 0.5 s, a hide
// asked for while it rises waits for it, a second hide changes nothing, the view leaves at the
// end, and the patterned edges tile out from the centre picture to both sides.
#include "FakeUiLoop.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "CustomViews/VRLoadingController.h"

#include "ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace platform;
using namespace platform::ui;

// Every test starts with a loading controller whose view is already in a window but not yet shown.
// Positions and dimming are read through the presentation values, which follow a running
// animation, while frame() and alpha() are compared where nothing should be moving. The loop is
// declared first, so it is built before the window and the controller and destroyed after them.
class LoadingOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the controller is made, because the view takes its frame from these bounds.
        VRDashboardScreen::setQuery([] {
            VRDashboardScreen::Facts facts;
            facts.bounds = {0, 0, 320, 480};
            return facts;
        });
        m_pLoading = VRLoadingController::loadingControllerWithText("Downloading");
        ASSERT_NE(m_pLoading, nullptr);
        m_pView = m_pLoading->loadingView();
        ASSERT_NE(m_pView, nullptr);
        m_pWindow->addSubview(m_pView);
    }
    void TearDown() override
    {
        // One virtual second outlasts a full rise and sink, 0.25 + 0.5 = 0.75 s, so an animation a
        // test left running ends before the query is taken away.
        m_loop.run(1.0);
        VRDashboardScreen::setQuery(nullptr);
    }
    double panelY() const { return m_pView->contentContainer()->presentationFrame().origin.y; }
    double dimming() const { return m_pView->backgroundView()->presentationAlpha(); }

    vrtest::FakeUiLoop m_loop;
    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<VRLoadingController> m_pLoading;
    VRLoadingView* m_pView = nullptr;
};

TEST_F(LoadingOverlayTest, TheViewTakesTheDashboardBoundsAndTheEdgesTileToBothSides)
{
    EXPECT_EQ(m_pView->frame(), (Rect{0, 0, 320, 480}));
    ASSERT_NE(m_pView->leftView(), nullptr);
    ASSERT_NE(m_pView->rightView(), nullptr);
    EXPECT_FALSE(m_pView->leftView()->isOpaque());
    const double w = m_pView->leftView()->pattern()->size().width;
    const double h = m_pView->leftView()->pattern()->size().height;
    // The side views are laid out anew for each width. Each is a whole number of pattern tiles
    // wide, so it may run past the view's side, but by less than one tile; the strict comparisons
    // below fail if one tile too many is laid.
    for (const double width : {320.0, 480.0, 333.0}) {
        SCOPED_TRACE(width);
        m_pView->setFrame({0, 0, width, 320});
        const Rect centre = m_pView->centerImage()->frame();
        const Rect left = m_pView->leftView()->frame();
        const Rect right = m_pView->rightView()->frame();
        EXPECT_EQ(left.maxX(), centre.minX());
        EXPECT_EQ(std::fmod(left.size.width, w), 0.0);
        EXPECT_LE(left.minX(), 0.0) << "the left edge reaches the view's left side";
        EXPECT_GT(left.minX(), -w);
        EXPECT_EQ(right.minX(), centre.maxX());
        EXPECT_EQ(std::fmod(right.size.width, w), 0.0);
        EXPECT_GE(right.maxX(), width);
        EXPECT_LT(right.maxX(), width + w);
        EXPECT_EQ(left.size.height, h);
        EXPECT_EQ(right.origin.y, 0.0);
    }
}

TEST_F(LoadingOverlayTest, AHideAskedForWhileTheStripRisesWaitsAndTheViewLeavesAtTheEnd)
{
    const double height = m_pView->contentContainer()->frame().size.height;
    // The strip's top when its bottom edge sits on the bottom of the 480-point view.
    const double resting = 480 - height;
    m_pLoading->showLoadingScreen();
    EXPECT_TRUE(m_pView->appearingAnimationInProgress());
    m_loop.run(0.1);
    m_pLoading->hide();
    EXPECT_TRUE(m_pView->disappearIsQueued());
    m_pLoading->hide();  // a second hide changes nothing
    struct Moment {
        double seconds;  // since the show
        double panelY;
        double dimming;
        bool bInWindow;
    };
    // The sink starts only when the rise ends at 0.25 s, so its middle is at 0.50 s and its end at
    // 0.75 s. The first sample lies at 0.12 / 0.25 = 0.48 of the rise, not exactly half, which the
    // tolerances below absorb.
    const Moment moments[] = {
        {0.12, 480 - height * 0.5, 0.375, true},   // halfway up
        {0.25, resting, 0.75, true},               // arrived; the queued hide starts
        {0.50, resting + height * 0.5, 0.375, true},  // halfway down
        {0.76, 480, 0.0, false},                   // gone
    };
    double now = 0.1;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.seconds);
        // The loop runs for a span, not up to a time, so the moment already reached is subtracted.
        // The extra nanosecond keeps rounding from stopping just short of a boundary such as 0.25
        // s.
        m_loop.run(m.seconds - now + 1e-9);
        now = m.seconds;
        EXPECT_NEAR(panelY(), m.panelY, 4.0);
        EXPECT_NEAR(dimming(), m.dimming, 0.06);
        EXPECT_EQ(m_pView->superview() != nullptr, m.bInWindow);
    }
    EXPECT_FALSE(m_pView->appearingAnimationInProgress());
    EXPECT_FALSE(m_pView->disappearingAnimationInProgress());
    EXPECT_FALSE(m_pView->disappearIsQueued());
}

TEST_F(LoadingOverlayTest, AnOverlayShownAtOnceRestsAndAHideWhileSinkingChangesNothing)
{
    m_pLoading->showLoadingScreen(false);
    EXPECT_FALSE(m_pView->appearingAnimationInProgress());
    // Compared before the loop has run at all: without animation the strip must be in place when
    // the call returns.
    EXPECT_EQ(m_pView->contentContainer()->frame(), m_pView->restingPanelFrame());
    EXPECT_EQ(m_pView->backgroundView()->alpha(), 0.75);
    m_pLoading->hide();
    EXPECT_TRUE(m_pView->disappearingAnimationInProgress());
    // The sink lasts 0.5 s, so the second hide and the show both fall inside it. The two runs add
    // up to 0.6 s: the first sink has ended by then, while one restarted at 0.3 s would last until
    // 0.8 s and leave the view in the window.
    m_loop.run(0.3);
    m_pLoading->hide();
    m_pLoading->showLoadingScreen(false);  // the sink still ends and takes the view away
    m_loop.run(0.3);
    EXPECT_EQ(m_pView->superview(), nullptr);
}

} // namespace
