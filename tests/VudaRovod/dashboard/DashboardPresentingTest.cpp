// Presenting screens and overlays in the root controller, closing it with a queued screen, the
// teardown and the delegate hooks around them.
#include "DashboardTestSupport.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "Dashboard/VudaRovodDashboard.h"
#include "ImageManagement/VRImageCache.h"

#include "ui/Screen.h"
#include "ui/StatusBar.h"
#include "ui/UiHost.h"

#include <gtest/gtest.h>

namespace vrtest {
namespace {

using Strings = std::vector<std::string>;
using platform::makeRef;
using platform::ui::View;
using platform::ui::ViewController;

// A screen 280 points wide, as overlays are.
platform::Ref<ViewController> narrowScreen(const std::string& title)
{
    platform::Ref<ViewController> screen = makeRef<ViewController>();
    screen->setTitle(title);
    screen->view()->setFrame({0, 40, 280, 200});
    // The caller owns the screen. Where a test passes narrowScreen(...).get() straight on, its own
    // reference ends with that statement, so a test that looks at the screen later keeps a Ref of
    // its own.
    return screen;
}

using PresentingTest = DashboardTest;

TEST_F(PresentingTest, TheRealRootShowsAndClosesTheDashboardAndOpensTheInitialModalPageOnce)
{
    // "Root" loads the shell's own root controller here (and "TabbedDashboard" a stand-in).
    VRControllerLoader::setOverrideClassNamePrefix(std::string(kRealRootPrefix));
    // Set before the launch and used up once the dashboard has appeared, which is why it is read
    // back as empty further down.
    VudaRovod::setInitialDashboardModalContentURL(std::string("http://127.0.0.1/welcome"));
    launch();
    ASSERT_NE(VudaRovod::getRootController(), nullptr);
    EXPECT_EQ(VudaRovod::getRootController()->classInfo().name(), "VRRootController");
    // 0.4 s is short of the 0.5 s move-in. The next 0.2 s bring it to 0.6 and past the end, so the
    // two checks stand on either side of it.
    m_loop.run(0.4);
    EXPECT_EQ(m_pGame->m_calls, (Strings{"dashboardWillAppear"})) << "the move-in runs 0.5 s";
    m_loop.run(0.2);
    EXPECT_EQ(m_pGame->m_calls, (Strings{"dashboardWillAppear", "dashboardDidAppear"}));
    EXPECT_EQ(VudaRovod::initialDashboardModalContentURL(), std::nullopt) << "used once";
    // The address is already taken by now, but the page itself has not been presented. That comes
    // during the following half second.
    EXPECT_TRUE(dashboardCallsStartingWith("TabbedDashboard").empty());
    m_loop.run(0.5);
    EXPECT_EQ(dashboardCallsStartingWith("TabbedDashboard"), (Strings{"TabbedDashboard _presentModalContentController"}));

    VudaRovod::dismissDashboard();
    // Covers the 0.5 s reveal, at whose end the last hook is sent and the root is destroyed.
    m_loop.run(0.6);
    EXPECT_EQ(m_pGame->m_calls,
              (Strings{"dashboardWillAppear", "dashboardDidAppear", "dashboardWillDisappear", "dashboardDidDisappear"}));
    EXPECT_EQ(VudaRovod::getRootController(), nullptr) << "destroyed at the end of the reveal";
    // A second appearance opens no modal page again.
    launch();
    // Longer than the 1.1 s within which the first appearance presented its page, so a second one
    // would have been counted. The one call below is the one from the first appearance.
    m_loop.run(1.2);
    EXPECT_EQ(dashboardCallsStartingWith("TabbedDashboard").size(), 1u);
    EXPECT_TRUE(VudaRovod::isDashboardHubOpen());
}

TEST_F(PresentingTest, ClosingDuringTheMoveInEndsWithTheDisappearanceAndTheRealRootHearsEachEndOnce)
{
    VRControllerLoader::setOverrideClassNamePrefix(std::string(kRealRootPrefix));
    launch();
    // Well inside the 0.5 s move-in, so both animations run at the same time after the dismissal.
    m_loop.run(0.2);
    VudaRovod::dismissDashboard();
    // The move-in ends 0.3 s later, the reveal 0.5 s after the dismissal: the dashboard goes at
    // the reveal's end, not at the move-in's.
    m_loop.run(0.35);
    // This is 0.55 s after the launch and 0.35 s after the dismissal. The move-in is over, yet it
    // has sent no dashboardDidAppear and has not taken the root away.
    EXPECT_EQ(m_pGame->m_calls, (Strings{"dashboardWillAppear", "dashboardWillDisappear"}));
    EXPECT_NE(VudaRovod::getRootController(), nullptr);
    m_loop.run(0.6);
    EXPECT_EQ(m_pGame->m_calls, (Strings{"dashboardWillAppear", "dashboardWillDisappear", "dashboardDidDisappear"}));
    EXPECT_EQ(VudaRovod::getRootController(), nullptr);
    EXPECT_FALSE(VudaRovod::isDashboardHubOpen());

    // A dashboard opened again arrives once and closes once.
    m_pGame->m_calls.clear();
    // A fresh opening after the interrupted one. Anything left over from the earlier closing would
    // show as a missing or doubled hook.
    launch();
    m_loop.run(0.6);
    VudaRovod::dismissDashboard();
    m_loop.run(0.6);
    EXPECT_EQ(m_pGame->m_calls,
              (Strings{"dashboardWillAppear", "dashboardDidAppear", "dashboardWillDisappear", "dashboardDidDisappear"}));
}

TEST_F(PresentingTest, AModalPresentedWhileTheDashboardClosesIsShownRightAfter)
{
    launch();
    endAnimation();
    // Holds the old root past its teardown so that its view can be looked at afterwards.
    const platform::Ref<RootStandIn> first(root());
    VudaRovod::dismissDashboard();
    // This turns false as soon as the closing starts, not when it ends.
    EXPECT_FALSE(VudaRovod::isShowingFullScreen());
    platform::Ref<ViewController> modal = narrowScreen("Welcome");
    VudaRovod::presentRootControllerWithModal(modal.get());
    // Queued: the closing root shows nothing new.
    EXPECT_EQ(dashboardCalls(), (Strings{"Root showController: VRStandInTabbedDashboardController", "Root hideController"}));
    EXPECT_EQ(m_pGame->m_calls, (Strings{"dashboardWillAppear", "dashboardDidAppear", "dashboardWillDisappear"}));

    endAnimation();
    // The old root went with its view; a new one shows the queued screen.
    EXPECT_EQ(first->view()->superview(), nullptr);
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(dashboardCalls(), (Strings{"Root showController: VRStandInTabbedDashboardController", "Root hideController",
                                         "Root cleanupSubviews", "Root showController: ViewController"}));
    // The queued screen itself is shown, not a copy of it, and the queue is empty afterwards so
    // that it can't come up a second time.
    EXPECT_EQ(root()->m_pContent.get(), modal.get());
    EXPECT_EQ(VudaRovod::sharedInstance()->mQueuedRootModal, nullptr);
    // The first dashboard's four hooks are complete before the new appearance begins. Its
    // dashboardDidAppear is missing because its own move-in has only just started.
    EXPECT_EQ(m_pGame->m_calls, (Strings{"dashboardWillAppear", "dashboardDidAppear", "dashboardWillDisappear",
                                         "dashboardDidDisappear", "dashboardWillAppear"}));
}

TEST_F(PresentingTest, OnlyTheLastScreenQueuedIsShownAndAnOverlayStaysAnOverlay)
{
    launch();
    endAnimation();
    VudaRovod::dismissDashboard();
    // This screen is queued first and then replaced: the queue holds a single screen, and the
    // later request takes its place.
    VudaRovod::presentRootControllerWithModal(narrowScreen("First").get());
    platform::Ref<ViewController> overlay = narrowScreen("Second");
    VudaRovod::presentModalOverlay(overlay.get());
    endAnimation();
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(root()->m_pContent.get(), overlay.get());
    // The backdrop shows that the queue remembers how the screen was to be presented. A plain
    // modal would have come up without one.
    EXPECT_NE(root()->view()->viewWithTag(VudaRovodDashboard::kOverlayBackdropTag), nullptr);
}

TEST_F(PresentingTest, AnOpaqueOverlayOnThePhoneDimsTheGameAndIsCentred)
{
    platform::Ref<ViewController> overlay = narrowScreen("Overlay");
    VudaRovod::presentModalOverlay(overlay.get());
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(root()->m_sTransitionIn, "fromBottom");
    EXPECT_EQ(root()->m_sTransitionOut, "fromTop");
    // Centred across only: (320 - 280) / 2 gives 20. The top stays at 40 and the size is
    // unchanged.
    EXPECT_EQ(overlay->view()->frame(), platform::ui::Rect(20, 40, 280, 200));
    View* backdrop = root()->view()->viewWithTag(VudaRovodDashboard::kOverlayBackdropTag);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->frame(), VudaRovod::getDashboardBounds());
    EXPECT_EQ(backdrop->alpha(), 0.85);
    // The alpha is already at its final 0.85 while the shown value still starts from 0, so what
    // the player sees has to be read from the presentation value.
    EXPECT_EQ(backdrop->presentationAlpha(), 0.0);
    m_loop.run(0.25);
    // Halfway through the fade. The wide limits show that it is under way without tying the test
    // to the exact curve.
    EXPECT_GT(backdrop->presentationAlpha(), 0.1);
    EXPECT_LT(backdrop->presentationAlpha(), 0.8);
    m_loop.run(0.3);
    // 0.55 s have passed in all, so the fade has reached its end value exactly.
    EXPECT_EQ(backdrop->presentationAlpha(), 0.85);

    endAnimation();
    VudaRovod::dismissDashboard();
    m_loop.run(0.55);
    EXPECT_EQ(backdrop->presentationAlpha(), 0.0);
}

TEST_F(PresentingTest, OnlyAnOpaqueOverlayOnThePhoneGetsTheBackdropOthersLoseTheDropShadow)
{
    struct Case {
        bool bLarge;
        bool bOpaque;
        bool bBackdrop;
    };
    // Of the four combinations of screen size and opacity, the small screen with an opaque overlay
    // is the one that gets a backdrop.
    for (const Case& c : {Case{false, true, true}, Case{false, false, false}, Case{true, true, false}, Case{true, false, false}}) {
        platform::ui::Screen::main().setSize(c.bLarge ? platform::ui::Size{768, 1024} : platform::ui::Size{320, 480});
        // A root controller with its shadow in place before the overlay comes.
        platform::Ref<RootStandIn> standing = makeRef<RootStandIn>();
        standing->view()->addSubview(standing->m_pDropShadow.get());
        // Put in place directly, without a launch, so the overlay meets a root that already has
        // its shadow and the test can see whether it is removed.
        VudaRovod::sharedInstance()->mVRRootController = standing;
        VudaRovod::presentModalOverlay(narrowScreen("Overlay").get(), c.bOpaque);
        EXPECT_EQ(standing->view()->viewWithTag(VudaRovodDashboard::kOverlayBackdropTag) != nullptr, c.bBackdrop)
            << "large " << c.bLarge << " opaque " << c.bOpaque;
        // The shadow goes with the backdrop: it stays where the overlay is dimmed and is removed
        // in the other three cases.
        EXPECT_EQ(standing->m_pDropShadow->superview() != nullptr, c.bBackdrop);
        VudaRovod::dismissDashboard();
        endAnimation();
    }
}

TEST_F(PresentingTest, ADisabledClientPresentsQueuesAndOverlaysNothing)
{
    // With no root standing, this half covers the direct way of presenting. The second half covers
    // the queue.
    VudaRovod::setDisabled(true);
    VudaRovod::presentRootControllerWithModal(narrowScreen("A").get());
    VudaRovod::presentModalOverlay(narrowScreen("B").get());
    EXPECT_EQ(root(), nullptr);
    EXPECT_TRUE(dashboardCalls().empty());

    VudaRovod::setDisabled(false);
    launch();
    endAnimation();
    VudaRovod::dismissDashboard();
    // Disabled only after the closing has begun. This is the moment when a screen would otherwise
    // be queued, so the check on the queue below means something.
    VudaRovod::setDisabled(true);
    VudaRovod::presentRootControllerWithModal(narrowScreen("C").get());
    VudaRovod::presentModalOverlay(narrowScreen("D").get());
    EXPECT_EQ(VudaRovod::sharedInstance()->mQueuedRootModal, nullptr);
    // Lets the closing finish, as that is when a queued screen would come up in a new root.
    endAnimation();
    EXPECT_EQ(root(), nullptr);
}

TEST_F(PresentingTest, ClosingRestoresTheStatusBarAndTheTeardownLetsEverythingGo)
{
    // Shown first, so that hiding it on launch and bringing it back on closing are both visible
    // changes.
    m_pWindow->statusBar().setStatusBarHidden(*m_pWindow, false, false);
    VudaRovod::setDashboardOrientation(3);
    launch();
    EXPECT_TRUE(m_pWindow->statusBar().isStatusBarHidden());
    EXPECT_EQ(m_pWindow->statusBar().statusBarOrientation(), 3);
    endAnimation();
    VRImageCache::initializeCache();
    // One opaque white pixel is enough: the test looks at how many images the cache holds.
    VRImageCache::sharedInstance()->store(platform::ui::Image::fromRgba(1, 1, std::vector<uint8_t>(4, 255).data()).get(), "x");
    VudaRovod::dismissDashboard();
    // The status bar comes back as soon as the closing starts. The image cache is still full at
    // that point and is emptied only in the teardown after the animation.
    EXPECT_FALSE(m_pWindow->statusBar().isStatusBarHidden());
    EXPECT_EQ(m_pWindow->statusBar().statusBarOrientation(), 1);
    EXPECT_EQ(VRImageCache::sharedInstance()->count(), 1u);
    endAnimation();
    EXPECT_EQ(root(), nullptr);
    EXPECT_EQ(VRImageCache::sharedInstance()->count(), 0u);
    // The test started the cache itself, so it also shuts it down and leaves none behind for the
    // next test.
    VRImageCache::shutdownCache();
}

// The game's window is landscape. The dashboard turns it to the dashboard's own orientation while
// it shows (the screen then shows it upright), its root unturned inside, and turns it back once
// the dashboard has left it.
TEST_F(PresentingTest, TheDashboardLaysTheWindowOutInItsOrientationUntilItHasGone)
{
    using platform::ui::InterfaceOrientation;
    const struct {
        int orientation;
        InterfaceOrientation shown;
        platform::ui::Rect frame;
    } cases[] = {
        {1, InterfaceOrientation::Portrait, {0, 0, 320, 480}},
        {3, InterfaceOrientation::Landscape, {0, 0, 480, 320}},
    };
    for (const auto& c : cases) {
        // Set again in each round, so that both rows start from the game's landscape window. In
        // the second row the dashboard wants landscape too, and nothing has to change.
        m_pWindow->setOrientation(InterfaceOrientation::Landscape);
        VudaRovod::setDashboardOrientation(c.orientation);
        launch();
        ASSERT_NE(root(), nullptr) << c.orientation;
        EXPECT_EQ(m_pWindow->orientation(), c.shown) << c.orientation;
        EXPECT_TRUE(root()->view()->transform().isIdentity()) << c.orientation;
        // The frame follows the window's layout: 320 by 480 upright and 480 by 320 in landscape,
        // with no transform on the root in either.
        EXPECT_EQ(root()->view()->frame(), c.frame) << c.orientation;
        endAnimation();
        VudaRovod::dismissDashboard();
        EXPECT_EQ(m_pWindow->orientation(), c.shown) << "still turned while the dashboard goes";
        endAnimation();
        EXPECT_EQ(root(), nullptr);
        // Turned back only after the root has gone. Doing it at the dismissal would turn the
        // dashboard while it is still leaving the screen.
        EXPECT_EQ(m_pWindow->orientation(), InterfaceOrientation::Landscape) << c.orientation;
    }
}

TEST_F(PresentingTest, ClosingAnAccountFlowMakesTheDeferredLoginCallOnce)
{
    VudaRovod::presentRootControllerWithModal(narrowScreen("Confirm").get());
    endAnimation();
    VudaRovod* self = VudaRovod::sharedInstance();
    // Set by hand to stand for the flow being on screen. While it is set, the login call is held
    // back.
    self->_vudaRovodFlags.isConfirmAccountFlowActive = true;
    VudaRovod::_invokeLoggedInDelegate();  // deferred while the flow shows
    // The two calls are the hooks of the appearance. A third would mean that the login call had
    // not been deferred.
    EXPECT_TRUE(m_pGame->m_calls.size() == 2u);
    VudaRovod::dismissRootControllerOrItsModal();
    EXPECT_FALSE(self->_vudaRovodFlags.isConfirmAccountFlowActive);
    // The call is made within the dismissal, before the closing animation has run, and the flag is
    // already cleared by then.
    EXPECT_EQ(m_pGame->m_calls.back(), "userLoggedIn 42");
    EXPECT_EQ(dashboardCallsStartingWith("Root hideController").size(), 1u);
    endAnimation();
    // Counted again once the closing is over, since the teardown must not make the same call a
    // second time.
    EXPECT_EQ(std::count(m_pGame->m_calls.begin(), m_pGame->m_calls.end(), "userLoggedIn 42"), 1);
}

TEST_F(PresentingTest, DismissingTheRootsModalLeavesTheDashboardOpen)
{
    launch();
    endAnimation();
    // Presented without animation, so the modal is in place before the dismissal is asked for.
    root()->presentModalViewController(narrowScreen("Modal").get(), false);
    // The same call closed the root itself in the test above. Here a modal is standing on the
    // root, so the modal alone goes.
    VudaRovod::dismissRootControllerOrItsModal();
    m_loop.run(0.5);
    EXPECT_EQ(root()->modalViewController(), nullptr);
    EXPECT_TRUE(VudaRovod::isShowingFullScreen());
    EXPECT_TRUE(dashboardCallsStartingWith("Root hideController").empty());
}

TEST_F(PresentingTest, TheActiveNavigationControllerIsTheModalElseTheContentElseTheSelectedTab)
{
    launch("MyVarod");
    endAnimation();
    // Read from the tabs directly, so the answer below is compared with something found another
    // way.
    auto* tabStack = dynamic_cast<platform::ui::NavigationController*>(VudaRovodDashboard::selectedTabController(tabbed()));
    ASSERT_NE(tabStack, nullptr);
    EXPECT_EQ(VudaRovod::getActiveNavigationController(), tabStack);
    platform::Ref<platform::ui::NavigationController> modal =
        platform::ui::NavigationController::withRoot(narrowScreen("Modal").get());
    root()->presentModalViewController(modal.get(), false);
    // The modal wins although the tab's stack is still there underneath.
    EXPECT_EQ(VudaRovod::getActiveNavigationController(), modal.get());
    // Taken down without animation, so the tab's stack is the active one again for the push that
    // follows.
    root()->dismissModalViewControllerAnimated(false);

    // Pushed onto it.
    platform::Ref<ViewController> page = narrowScreen("Pushed");
    VudaRovod::pushOnActiveNavigationController(page.get());
    EXPECT_EQ(tabStack->topViewController(), page.get());

    VudaRovod::dismissDashboard();
    endAnimation();
    platform::Ref<platform::ui::NavigationController> content =
        platform::ui::NavigationController::withRoot(narrowScreen("Content").get());
    // This root holds the navigation controller as its content, with no tabs, which leaves the
    // content as the answer.
    VudaRovod::presentRootControllerWithModal(content.get());
    EXPECT_EQ(VudaRovod::getActiveNavigationController(), content.get());
}

TEST_F(PresentingTest, GoingOnlineTakesTheHiddenTabsBackToTheirFirstPage)
{
    launch("MyVarod", {"ImportFriends"});
    endAnimation();
    // Moves MyVarod out of sight with Find Friends still pushed on it. The reload is meant for
    // tabs in that state.
    tabbed()->showTabViewControllerNamed("GameProfile");
    EXPECT_EQ(tabbed()->selectedPages(), (Strings{"GameProfile"}));
    dashboardCalls().clear();
    VudaRovod::reloadInactiveTabBars();
    tabbed()->showTabViewControllerNamed("MyVarod");
    // Find Friends has gone from the tab although it was not on screen when the reload ran.
    EXPECT_EQ(tabbed()->selectedPages(), (Strings{"MyVarod"}));
}

TEST_F(PresentingTest, TheTopWindowIsTheSettingsWindowElseTheToolkitsElseAProgrammingError)
{
    EXPECT_EQ(VudaRovod::getTopApplicationWindow(), m_pWindow.get());
    platform::Ref<platform::ui::Window> presentation = makeRef<platform::ui::Window>();
    // The window from the settings wins over the toolkit's, which is still set at this point.
    VudaRovod::sharedInstance()->mPresentationWindow = presentation;
    EXPECT_EQ(VudaRovod::getTopApplicationWindow(), presentation.get());
    VudaRovod::sharedInstance()->mPresentationWindow = nullptr;
    platform::ui::UiHost::shared().setWindow(nullptr);
    // The find variant only reports that there is no window. The get variant below returns null as
    // well but also raises an assertion, which the fixture collects in m_assertions.
    EXPECT_EQ(VudaRovod::findTopApplicationWindow(), nullptr);
    EXPECT_TRUE(m_assertions.empty());
    EXPECT_EQ(VudaRovod::getTopApplicationWindow(), nullptr);
    EXPECT_EQ(m_assertions, (Strings{"Your application must have at least one window set before launching VudaRovod"}));
    // Nothing opens without a window.
    launch();
    EXPECT_EQ(root(), nullptr);
}

TEST_F(PresentingTest, RotatingIsRefusedOnlyUnderAnOpenPhoneDashboard)
{
    // The list holds the orientations the game allows. With no dashboard open the answer depends
    // on it alone: 3 is in the list and 1 is not.
    EXPECT_TRUE(VudaRovod::shouldAutorotateToInterfaceOrientation(3, {3, 4}));
    EXPECT_FALSE(VudaRovod::shouldAutorotateToInterfaceOrientation(1, {3, 4}));
    launch();
    // Orientation 3 is still in the list, so it is the open dashboard on a phone-sized screen that
    // refuses it.
    EXPECT_FALSE(VudaRovod::shouldAutorotateToInterfaceOrientation(3, {3, 4}));
    // The dashboard stays open and only the screen size changes, which shows that the refusal
    // belongs to the phone.
    platform::ui::Screen::main().setSize({768, 1024});
    EXPECT_TRUE(VudaRovod::shouldAutorotateToInterfaceOrientation(3, {3, 4}));
}

} // namespace
} // namespace vrtest
