// The root controller on the virtual clock: what the content and the facade hear, and where the
// content and the dimming layer are, at fixed times of the show, hide, replace, modal and
// keyboard sequences.
#include "Common/VRFramedNavigationController.h"
#include "Common/VRFramedNavigationProtocols.h"
#include "Common/VRRootController.h"

#include "ShellTestSupport.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerHelpers/VRViewController.h"
#include "VRNSNotifications.h"

#include "notify/NotificationCenter.h"
#include "objects/Values.h"
#include "ui/Keyboard.h"
#include "ui/Screen.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::LoggingPage;
using vrtest::ShellTest;
using Strings = std::vector<std::string>;

class RootControllerTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        load();
    }
    void TearDown() override
    {
        if (m_pRoot && m_pRoot->isViewLoaded())
            m_pRoot->view()->removeFromSuperview();
        m_pRoot = nullptr;
        ShellTest::TearDown();
    }
    void load()
    {
        if (m_pRoot)
            m_pRoot->view()->removeFromSuperview();
        m_pRoot = showRoot(*m_pWindow);
        ASSERT_NE(m_pRoot, nullptr);
    }
    Ref<LoggingPage> content(const std::string& name)
    {
        return makeRef<LoggingPage>(name, &m_log);
    }
    // What the content and the facade heard, in order.
    Strings heard()
    {
        Strings all = m_log;
        for (const std::string& call : m_screens.m_calls)
            all.push_back("facade " + call);
        m_log.clear();
        m_screens.m_calls.clear();
        return all;
    }

    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<VRRootController> m_pRoot;
    Strings m_log;
};

struct Moment {
    double seconds;      // since the sequence began
    double contentY;     // where the content is drawn, in the container
    double overlay;      // the dimming layer's drawn alpha
    Strings heard;
};

TEST_F(RootControllerTest, ShowAndHideMoveTheContentDimTheGameAndKeepTheCallsInStep)
{
    Ref<LoggingPage> page = content("Dashboard");
    Ref<Object> fromTop = String::make("fromTop");
    Ref<Object> fromBottom = String::make("fromBottom");
    m_pRoot->perform("setTransitionIn:", fromTop.get());
    m_pRoot->perform("setTransitionOut:", fromBottom.get());
    m_pRoot->perform("showController:", page.get());
    EXPECT_EQ(m_pRoot->perform("contentController").get(), page.get());
    const Moment showing[] = {
        {0.0, -480, 0.0, {"Dashboard willAppear"}},
        {0.25, -240, 0.5, {}},
        {0.5, 0, 1.0, {"Dashboard didAppear", "facade animationDidStop YES"}},
    };
    double now = 0.0;
    for (const Moment& m : showing) {
        SCOPED_TRACE(m.seconds);
        m_loop.run(m.seconds - now);
        now = m.seconds;
        EXPECT_NEAR(page->view()->presentationFrame().origin.y, m.contentY, 6.0);
        EXPECT_NEAR(m_pRoot->bgOverlay()->presentationAlpha(), m.overlay, 0.03);
        EXPECT_EQ(heard(), m.heard);
    }
    EXPECT_EQ(page->view()->frame(), VudaRovod::getDashboardBounds());
    EXPECT_EQ(page->view()->superview(), m_pRoot->containerView());

    // Hiding: the content leaves upwards (revealed from the bottom) while the dimming fades.
    m_pRoot->perform("hideController");
    EXPECT_EQ(heard(), (Strings{"Dashboard willDisappear"}));
    m_loop.run(0.25);
    EXPECT_NEAR(m_pRoot->bgOverlay()->presentationAlpha(), 0.5, 0.03);
    ASSERT_NE(page->view()->superview(), nullptr) << "drawn leaving until the reveal ends";
    EXPECT_NEAR(page->view()->superview()->presentationFrame().origin.y, -240, 6.0);
    EXPECT_FALSE(m_pRoot->containerView()->isHidden()) << "the container hides when the content has gone";
    m_loop.run(0.26);
    EXPECT_EQ(heard(), (Strings{"Dashboard didDisappear", "facade animationDidStop YES"}));
    EXPECT_EQ(m_pRoot->contentController(), nullptr);
    EXPECT_FALSE(page->isViewLoaded()) << "the content's view is let go";
    EXPECT_TRUE(m_pRoot->containerView()->isHidden());
    m_pRoot->hideController();
    EXPECT_TRUE(heard().empty()) << "hiding without content does nothing";
}

TEST_F(RootControllerTest, ASecondShowReplacesTheFirstAtOnceAndTheDimmingStartsAgainAtZero)
{
    Ref<LoggingPage> first = content("First");
    Ref<LoggingPage> second = content("Second");
    m_pRoot->showController(first.get());
    m_loop.run(0.6);
    heard();
    ASSERT_EQ(m_pRoot->bgOverlay()->alpha(), 1.0);
    m_pRoot->showController(second.get());
    EXPECT_EQ(heard(), (Strings{"First willDisappear", "First didDisappear", "Second willAppear"}));
    EXPECT_EQ(first->view()->superview(), nullptr) << "the first content's view is taken away";
    EXPECT_NEAR(m_pRoot->bgOverlay()->presentationAlpha(), 0.0, 0.01);
    m_loop.run(0.25);
    EXPECT_NEAR(second->view()->presentationFrame().origin.x, 160, 6.0) << "moving in from the right by default";
    m_loop.run(0.3);
    EXPECT_EQ(heard(), (Strings{"Second didAppear", "facade animationDidStop YES"}));
}

TEST_F(RootControllerTest, CleanupTakesEverySubviewAwayAndTheDashboardTurnsOnlyToItsOrientation)
{
    m_pRoot->showController(content("Page").get());
    m_loop.run(0.6);
    m_pRoot->perform("cleanupSubviews");
    EXPECT_TRUE(m_pRoot->view()->subviews().empty());
    VudaRovod::setDashboardOrientation(3);
    EXPECT_TRUE(m_pRoot->shouldAutorotateToInterfaceOrientation(static_cast<InterfaceOrientation>(3)));
    EXPECT_FALSE(m_pRoot->shouldAutorotateToInterfaceOrientation(static_cast<InterfaceOrientation>(1)));
}

TEST_F(RootControllerTest, OnALargeScreenAModalShowsInsideTheDashboardAndIsForgottenWhenDismissed)
{
    Screen::main().setSize({768, 1024});
    load();
    ASSERT_NE(m_pRoot->bgDropShadow(), nullptr);
    const Rect b = VudaRovod::getDashboardBounds();
    EXPECT_EQ(m_pRoot->bgDropShadow()->frame(), (Rect{0, 0, b.size.width + 2 * b.origin.x, b.size.height + 2 * b.origin.y}));
    Ref<LoggingPage> dashboard = content("Dashboard");
    m_pRoot->showController(dashboard.get());
    m_loop.run(0.6);
    heard();
    Ref<LoggingPage> modal = content("Modal");
    m_pRoot->perform("presentModalViewController:animated:", modal.get(), Number::fromBool(true).get());
    EXPECT_EQ(m_pRoot->perform("modalViewController").get(), modal.get());
    EXPECT_EQ(modal->view()->superview(), dashboard->view());
    EXPECT_EQ(modal->view()->frame(), dashboard->view()->bounds());
    m_loop.run(0.25);
    EXPECT_NEAR(modal->view()->presentationFrame().origin.y, -b.size.height / 2, 8.0) << "moving in from the top";
    m_loop.run(0.3);
    EXPECT_EQ(heard(), (Strings{"Modal willAppear", "Modal didAppear"}));
    m_pRoot->perform("dismissModalViewControllerAnimated:", Number::fromBool(true).get());
    EXPECT_EQ(m_pRoot->perform("modalViewController").get(), nullptr) << "closing again closes the dashboard";
    m_loop.run(0.6);
    EXPECT_EQ(heard(), (Strings{"Modal willDisappear", "Modal didDisappear"}));
    EXPECT_EQ(modal->view()->superview(), nullptr);
    // Nothing made, nothing presented.
    m_pRoot->perform("presentModalViewController:animated:", nullptr, Number::fromBool(true).get());
    EXPECT_EQ(m_pRoot->perform("modalViewController").get(), nullptr);
}

TEST_F(RootControllerTest, OnASmallScreenModalsAreThePlatformsOwn)
{
    Ref<LoggingPage> dashboard = content("Dashboard");
    m_pRoot->showController(dashboard.get());
    m_loop.run(0.6);
    Ref<LoggingPage> modal = content("Modal");
    m_pRoot->perform("presentModalViewController:animated:", modal.get(), Number::fromBool(false).get());
    EXPECT_EQ(m_pRoot->nonFullscreenModalController(), nullptr);
    EXPECT_EQ(m_pRoot->modalViewController(), modal.get());
    EXPECT_EQ(m_pRoot->perform("modalViewController").get(), modal.get());
    m_pRoot->perform("dismissModalViewControllerAnimated:", Number::fromBool(false).get());
    m_loop.run(0.6);
    EXPECT_EQ(m_pRoot->perform("modalViewController").get(), nullptr);
}

// A page that moves 120 points out of the keyboard's way.
class KeyboardPage final : public VRViewController, public VRKeyboardAdjustment {
public:
    double _keyboardAdjustment() override { return 120; }
};

TEST_F(RootControllerTest, TheKeyboardLiftsTheLargeDashboardAndTheFrameCompensatesInLandscapeOnly)
{
    Screen::main().setSize({768, 1024});
    VudaRovod::setDashboardOrientation(3);
    load();
    Ref<VRFramedNavigationController> frame = makeRef<VRFramedNavigationController>();
    frame->pushViewController(makeRef<KeyboardPage>().get(), false);
    m_pRoot->showController(frame.get());
    m_loop.run(0.6);
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    View* container = m_pRoot->containerView();
    const double x = container->center().x;
    auto orientationChange = [](int now, int before) {
        Ref<Dictionary> info = Dictionary::make();
        info->set(VRNSNotificationInfoNewOrientation, Number::fromInteger(now));
        info->set(VRNSNotificationInfoOldOrientation, Number::fromInteger(before));
        return info;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        double centreY;
        bool bCompensating;
    };
    const double landscapeUp = container->bounds().midY() + 30;
    const Step steps[] = {
        {"keyboard up in landscape", [&] { centre.post(KEYBOARD_WILL_SHOW_NOTIFICATION); }, landscapeUp, true},
        {"again: nothing new", [&] { centre.post(KEYBOARD_WILL_SHOW_NOTIFICATION); }, landscapeUp, true},
        {"turned to portrait", [&] { centre.post(VRNSNotificationDashboardOrientationChanged, nullptr, orientationChange(1, 3)); }, 491, false},
        {"turned between landscapes: nothing", [&] { centre.post(VRNSNotificationDashboardOrientationChanged, nullptr, orientationChange(4, 3)); }, 491, false},
        {"back to landscape", [&] { centre.post(VRNSNotificationDashboardOrientationChanged, nullptr, orientationChange(3, 1)); }, landscapeUp, true},
        {"keyboard down", [&] { centre.post(KEYBOARD_WILL_HIDE_NOTIFICATION); }, 373, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(container->center().x, x);
        EXPECT_EQ(container->center().y, step.centreY);
        EXPECT_EQ(frame->isKeyboardShown(), step.bCompensating);
        if (step.bCompensating) {
            EXPECT_EQ(frame->keyboardHeight(), 120);
        }
    }
    // Not heard once the dashboard goes.
    m_pRoot->hideController();
    m_pRoot->viewWillDisappear(true);
    centre.post(KEYBOARD_WILL_SHOW_NOTIFICATION);
    EXPECT_FALSE(m_pRoot->keyboardShowing());
}

} // namespace
