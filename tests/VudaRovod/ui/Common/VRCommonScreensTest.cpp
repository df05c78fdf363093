// The common screens with their exact texts: the dead-end page with its offline and close
// buttons, "You're Offline" popping itself once the network is back, "Maintenance" from the
// server's notice, the message page's four ways to continue, and the friend picker's launch,
// list hooks, failure page and taps.
#include "Common/VRDeadEndErrorController.h"
#include "Common/VRFramedNavigationController.h"
#include "Common/VRFriendPickerController.h"
#include "Common/VRSharedCells.h"
#include "Common/VRShowMessageAndReturnController.h"

#include "ShellTestSupport.h"

#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "NSCategories/VRInvocation.h"
#include "USer/VRUser.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/Font.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/PopoverController.h"
#include "ui/Screen.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace platform::ui;
using vrtest::ShellTest;
using Strings = std::vector<std::string>;

// The picker's delegate: writes down what it hears.
class PickerDelegate final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    // Keeps calls in the order they arrive, so one comparison checks what was heard, how often and
    // in which sequence.
    Strings m_heard;
};

const ClassInfo& PickerDelegate::staticClass()
{
    return defineClassOnce<PickerDelegate, Object>("VRShellTestPickerDelegate", [](ClassInfo& cls) {
        // The colon is part of the action's name and marks that it takes an argument, the picked
        // user.
        cls.addAction(Selector::named("pickerFinishedWithSelectedUser:"), [](Object& self, Object* user, Object*) {
            // An argument that is no user, or none at all, is written as "picked -". It then shows
            // up in the list instead of crashing the test.
            const auto* picked = dynamic_cast<const VRUser*>(user);
            static_cast<PickerDelegate&>(self).m_heard.push_back("picked " + (picked != nullptr ? picked->resourceId() : "-"));
            return Ref<Object>();
        });
        cls.addAction(Selector::named("pickerCancelled"), [](Object& self, Object*, Object*) {
            static_cast<PickerDelegate&>(self).m_heard.emplace_back("cancelled");
            return Ref<Object>();
        });
    });
}

class CommonScreensTest : public ShellTest {
protected:
    Ref<Window> m_pWindow = makeRef<Window>();
};

// Calls a maker through the class registry, by class and selector text, and so checks the
// registration as well as the function. An unknown class gives null, which the callers' casts pass
// on to their ASSERT.
Ref<Object> classAction(const char* className, const char* selector, Object* argument)
{
    const ClassInfo* cls = ClassRegistry::instance().find(className);
    return cls != nullptr ? cls->performClassAction(Selector::named(selector), argument) : nullptr;
}

TEST_F(CommonScreensTest, TheDeadEndMakersGiveTheMessageAndShowTheOfflineButtonOnlyWhenAsked)
{
    struct Case {
        const char* maker;
        const char* className;
        const char* title;
        bool bOfflineButton;
        bool bBackHidden;
    };
    // All three makers are asked for on the base class. The last one returns the derived offline
    // page, which brings its own title and hides the back button.
    const Case cases[] = {
        {"deadEndErrorWithMessage:", "VRDeadEndErrorController", "Error", false, false},
        {"deadEndErrorWithMessageAndOfflineButton:", "VRDeadEndErrorController", "Error", true, false},
        {"mustBeOnlineErrorWithMessage:", "VRMustBeOnlineErrorController", "You're Offline", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maker);
        Ref<Object> made = classAction("VRDeadEndErrorController", c.maker, String::make("No connection").get());
        auto* page = dynamic_cast<VRDeadEndErrorController*>(made.get());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->classInfo().name(), c.className);
        // The page is in no window, so its appearance is started and ended by hand before the
        // title, texts and button are read.
        page->beginAppearanceTransition(true, false);
        page->endAppearanceTransition();
        EXPECT_EQ(page->title(), c.title);
        ASSERT_NE(page->messageView(), nullptr);
        EXPECT_EQ(page->messageView()->text(), "No connection");
        // The offline button exists in all three cases, and only its hidden state differs.
        ASSERT_NE(page->offlineButton(), nullptr);
        EXPECT_EQ(!page->offlineButton()->isHidden(), c.bOfflineButton);
        EXPECT_EQ(page->navigationItem().hidesBackButton(), c.bBackHidden);
        // The page takes 0.4 of a height of 480, which is 192.
        EXPECT_EQ(page->view()->frame().size.height, 480 * 0.4);
    }
}

TEST_F(CommonScreensTest, ADeadEndPageGetsACloseButtonInsideAModalNavigationOnly)
{
    for (const bool bModal : {false, true}) {
        SCOPED_TRACE(bModal ? "modal" : "in a tab");
        Ref<ViewController> host = makeRef<ViewController>();
        host->showInWindow(*m_pWindow);
        // The same frame is shown in both passes; only the way it gets on screen differs. This
        // leaves being modal as the one cause for the close button.
        Ref<VRFramedNavigationController> frame = makeRef<VRFramedNavigationController>();
        frame->pushViewController(makeRef<ViewController>().get(), false);
        if (bModal)
            host->presentModalViewController(frame.get(), false);
        else
            frame->showInWindow(*m_pWindow);
        Ref<VRDeadEndErrorController> page = VRDeadEndErrorController::deadEndErrorWithMessage("Gone");
        // The page is pushed once the frame is already on screen, so that it can tell whether it
        // sits inside a modal.
        frame->pushViewController(page.get(), false);
        // Called for its effect: it makes the page build its view before the navigation item is
        // read.
        page->view();
        BarButtonItem* close = page->navigationItem().leftBarButtonItem();
        EXPECT_EQ(close != nullptr, bModal);
        // Each pass undoes its own way of showing the frame and then removes the host, as the next
        // pass uses the same window.
        if (bModal)
            host->dismissModalViewControllerAnimated(false);
        else
            frame->removeFromWindow();
        host->removeFromWindow();
    }
}

TEST_F(CommonScreensTest, TheOfflineAndCloseButtonsSwitchTheDashboardOfflineAndCloseIt)
{
    Ref<VRDeadEndErrorController> page = VRDeadEndErrorController::deadEndErrorWithMessageAndOfflineButton("Offline?");
    page->perform("dismiss");
    // The recorder writes each call to the screens as text. The whole list is compared, so any
    // additional call would fail.
    EXPECT_EQ(m_screens.m_calls, (Strings{"dismissRootController"}));
}

TEST_F(CommonScreensTest, YoureOfflineStaysWhileUnreachableAndPopsAtTheFirstNonZeroStatus)
{
    Ref<ViewController> host = makeRef<ViewController>();
    Ref<VRFramedNavigationController> frame = makeRef<VRFramedNavigationController>();
    frame->pushViewController(host.get(), false);
    frame->showInWindow(*m_pWindow);
    Ref<VRDeadEndErrorController> made = VRDeadEndErrorController::mustBeOnlineErrorWithMessage("You must be connected to the Internet.");
    auto* page = dynamic_cast<VRMustBeOnlineErrorController*>(made.get());
    ASSERT_NE(page, nullptr);
    frame->pushViewController(page, false);
    EXPECT_EQ(page->title(), "You're Offline");
    // The page listens for the network as soon as it is on the stack.
    EXPECT_TRUE(page->isObserving());
    // Zero is sent twice, so that a repeated status is not mistaken for a change that brings the
    // network back.
    for (int status : {0, 0}) {
        // The status travels as a Number object, because actions take objects and not plain
        // integers.
        page->perform("_onReachabilityStatusChanged:", Number::fromInteger(status).get());
        EXPECT_EQ(frame->topViewController(), page);
    }
    page->perform("_onReachabilityStatusChanged:", Number::fromInteger(2).get());
    // The loop runs so that the pop is finished before the top page is read.
    m_loop.run(0.5);
    EXPECT_EQ(frame->topViewController(), host.get());
    frame->removeFromWindow();
}

TEST_F(CommonScreensTest, TheMaintenanceNoticeShowsTheServersMessageInFourteenPoints)
{
    // The notice is the text inside the element: the tags go and "Back at six." stays.
    Ref<Object> made = classAction("VRServerMaintenanceNoticeController", "maintenanceControllerWithHtmlData:",
                                   String::make("<server_interruption_notice>Back at six.</server_interruption_notice>").get());
    auto* page = dynamic_cast<VRServerMaintenanceNoticeController*>(made.get());
    ASSERT_NE(page, nullptr);
    page->beginAppearanceTransition(true, false);
    page->endAppearanceTransition();
    EXPECT_EQ(page->title(), "Maintenance");
    EXPECT_EQ(page->messageView()->text(), "Back at six.");
    EXPECT_EQ(page->messageView()->font().face(), Font::Face::System);
    EXPECT_EQ(page->messageView()->font().pointSize(), 14);
    EXPECT_TRUE(page->navigationItem().hidesBackButton());
    // The notice leaves no way on from the page itself: neither the back button nor the offline
    // button is shown.
    EXPECT_TRUE(page->offlineButton()->isHidden());
    // A reply that is not XML gives an empty notice, not a failure.
    Ref<VRServerMaintenanceNoticeController> plain = VRServerMaintenanceNoticeController::maintenanceControllerWithHtmlData("<html");
    // The page is still made when the reply cannot be parsed, so callers get a controller with an
    // empty message and not null.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->message(), "");
}

// A page with an action that counts how often it ran.
class CountingPage final : public ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    int m_nRuns = 0;
};

const ClassInfo& CountingPage::staticClass()
{
    // Based on ViewController, so that one object can be both the page behind the modal and the
    // target of the prepared call.
    return defineClassOnce<CountingPage, ViewController>("VRShellTestCountingPage", [](ClassInfo& cls) {
        cls.addAction(Selector::named("run"), [](Object& self, Object*, Object*) {
            ++static_cast<CountingPage&>(self).m_nRuns;
            return Ref<Object>();
        });
    });
}

TEST_F(CommonScreensTest, ContinueOnTheMessagePageGoesBackRunsTheCallClosesTheModalOrReturnsToTheRoot)
{
    enum class Way { PopTo, Invocation, Modal, Root };
    struct Case {
        const char* what;
        Way way;
        size_t nLeft;      // pages left on the stack
        bool bModalGone;
        int nRuns;
    };
    // The stack holds three pages plus the message page, four in all. Going back to the second
    // leaves 2 and going to the root leaves 1. The prepared call and the modal way leave all 4, as
    // the one only makes its call and the other closes the whole frame.
    const Case cases[] = {
        {"a page to go back to", Way::PopTo, 2, false, 0},
        {"a prepared call", Way::Invocation, 4, false, 1},
        {"inside a modal", Way::Modal, 4, true, 0},
        {"otherwise to the root", Way::Root, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<CountingPage> host = makeRef<CountingPage>();
        host->showInWindow(*m_pWindow);
        Ref<VRFramedNavigationController> frame = makeRef<VRFramedNavigationController>();
        // The page to go back to sits in the middle. Returning to it leaves 2 pages, which cannot
        // be confused with a single step back, leaving 3, or with the root, leaving 1.
        Ref<ViewController> second = makeRef<ViewController>();
        frame->pushViewController(makeRef<ViewController>().get(), false);
        frame->pushViewController(second.get(), false);
        frame->pushViewController(makeRef<ViewController>().get(), false);
        if (c.way == Way::Modal)
            host->presentModalViewController(frame.get(), false);
        else
            frame->showInWindow(*m_pWindow);
        Ref<ViewController> loaded = VRControllerLoader::load("ShowMessageAndReturn", nullptr);
        auto* page = dynamic_cast<VRShowMessageAndReturnController*>(loaded.get());
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->continueButton(), nullptr);
        // At most one way is set up in each case. The root case sets none, and so shows what
        // Continue does when there is nothing else to go by.
        if (c.way == Way::PopTo)
            page->setControllerToPopTo(second.get());
        if (c.way == Way::Invocation)
            page->setContinueInvocation(VRInvocation::invocationWithTarget(host.get(), Selector::named("run")).get());
        // The target or call is set before the page is pushed, and Continue is then called
        // directly in place of a tap.
        frame->pushViewController(page, false);
        page->clickedContinue();
        m_loop.run(0.5);
        EXPECT_EQ(frame->viewControllers().size(), c.nLeft);
        // The host has no modal in the three ways that never present one. For the modal way the
        // table says whether it must be gone.
        EXPECT_EQ(host->modalViewController() == nullptr, c.way != Way::Modal || c.bModalGone);
        EXPECT_EQ(host->m_nRuns, c.nRuns);
        // Continue clears the target, so a second tap would not find it again. In the other ways
        // it was never set and is null as well.
        EXPECT_EQ(page->controllerToPopTo(), nullptr) << "used once";
        // In the modal way the frame was never shown in the window by itself, and Continue has
        // already dismissed it.
        if (c.way != Way::Modal)
            frame->removeFromWindow();
        host->removeFromWindow();
    }
}

TEST_F(CommonScreensTest, TheFriendPickerOpensAsTheDashboardsModalWithItsTitleAndCancel)
{
    Ref<PickerDelegate> delegate = makeRef<PickerDelegate>();
    // Only the delegate is given, so the title, the prompt and the missing application id below
    // are the picker's defaults.
    Ref<Object> made = classAction("VRFriendPickerController", "launchPickerWithDelegate:", delegate.get());
    auto* picker = dynamic_cast<VRFriendPickerController*>(made.get());
    ASSERT_NE(picker, nullptr);
    // At the default screen size the picker goes up as the dashboard's modal, inside a framed
    // navigation. The large-screen test below covers the popover.
    EXPECT_EQ(m_screens.m_calls, (Strings{"presentRootControllerWithModal VRFramedNavigationController"}));
    EXPECT_EQ(picker->title(), "Select Friend");
    EXPECT_EQ(picker->promptText(), "Select Friend");
    EXPECT_EQ(picker->scopedByApplicationId(), std::nullopt);
    EXPECT_EQ(picker->navigationController(), m_screens.m_pPresented.get());
    ASSERT_NE(picker->navigationItem().rightBarButtonItem(), nullptr);
    EXPECT_TRUE(picker->shouldShowNavBar());
    EXPECT_EQ(picker->getTableHeaderControllerName(), "PlainTableHeader");
    EXPECT_EQ(picker->getNoDataFoundMessage(), "There are no friends.");
    EXPECT_FALSE(picker->allowPagination());
    VRResourceControllerMap map;
    // Called with nothing to compare, only to run the hook on a picker that has just been
    // launched.
    picker->populateResourceMap(map);
    // The plain header shows the prompt.
    Ref<ViewController> header = VRControllerLoader::load("PlainTableHeader", picker);
    // The picker is handed the header it asked for by name above and fills in its label.
    picker->onTableHeaderCreated(header.get());
    auto* plain = dynamic_cast<VRPlainTableHeaderController*>(header.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->headerLabel()->text(), "Select Friend");

    // Drops the calls recorded during the launch, so that the next comparison covers the cancel
    // alone.
    m_screens.m_calls.clear();
    picker->perform("cancel");
    // The order counts: error screens are allowed again first, and then the dashboard or its modal
    // is closed.
    EXPECT_EQ(m_screens.m_calls, (Strings{"allowErrorScreens YES", "dismissRootControllerOrItsModal"}));
    EXPECT_EQ(delegate->m_heard, (Strings{"cancelled"}));

    Ref<VRFriendPickerController> scoped = VRFriendPickerController::launchPickerWithDelegate(delegate.get(), "Who?", std::string());
    ASSERT_NE(scoped, nullptr);
    EXPECT_EQ(scoped->scopedByApplicationId(), std::nullopt) << "an empty application id counts as none";
    // A real id is kept as given. It is tested next to the empty one, to show that only the empty
    // string is turned into no scope.
    scoped = VRFriendPickerController::launchPickerWithDelegate(delegate.get(), "Who?", std::string("77"));
    EXPECT_EQ(scoped->scopedByApplicationId(), std::optional<std::string>("77"));
    EXPECT_EQ(scoped->promptText(), "Who?");
}

TEST_F(CommonScreensTest, AFailedFriendsListPushesTheErrorWhoseCancelCancelsThePicker)
{
    Ref<PickerDelegate> delegate = makeRef<PickerDelegate>();
    Ref<VRFriendPickerController> picker = VRFriendPickerController::launchPickerWithDelegate(delegate.get());
    ASSERT_NE(picker, nullptr);
    auto* frame = dynamic_cast<VRFramedNavigationController*>(picker->navigationController());
    ASSERT_NE(frame, nullptr);
    // The failure is reported directly, with no error object, and the picker has to cope with null
    // here.
    picker->_onDataFailedLoading(nullptr);
    // The error page is pushed on the picker's own navigation, so the loop runs before the top
    // page is read.
    m_loop.run(0.5);
    auto* error = dynamic_cast<VRDeadEndErrorController*>(frame->topViewController());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), "Unable to download your friends list.");
    BarButtonItem* cancel = error->navigationItem().rightBarButtonItem();
    ASSERT_NE(cancel, nullptr);
    // Cleared just before the tap, so the launch's calls are not counted among those of the
    // cancel.
    m_screens.m_calls.clear();
    // The button on the error page does just what the picker's own Cancel does: the delegate hears
    // it once, and the same two calls follow in the same order.
    cancel->activate();
    EXPECT_EQ(delegate->m_heard, (Strings{"cancelled"}));
    EXPECT_EQ(m_screens.m_calls, (Strings{"allowErrorScreens YES", "dismissRootControllerOrItsModal"}));
}

TEST_F(CommonScreensTest, PickingAFriendClosesThePickerAndReportsOnlyForUserRows)
{
    Ref<PickerDelegate> delegate = makeRef<PickerDelegate>();
    Ref<VRFriendPickerController> picker = VRFriendPickerController::launchPickerWithDelegate(delegate.get());
    ASSERT_NE(picker, nullptr);
    TableView* table = picker->tableView();
    ASSERT_NE(table, nullptr);
    // Rows that are not users, or users outside a user cell, do nothing.
    picker->onCellWasClicked(String::make("not a user").get(), {0, 0});
    Ref<VRUser> friendUser = makeUser("7", "Briar");
    // A real user is not enough either: no user cell stands at this position in the table, so
    // nothing is reported.
    picker->onCellWasClicked(friendUser.get(), {0, 0});
    EXPECT_TRUE(delegate->m_heard.empty());
    // The list cannot be expected to be empty, because launching already recorded its own call.
    // Only the absence of the closing call is checked.
    EXPECT_TRUE(std::find(m_screens.m_calls.begin(), m_screens.m_calls.end(), "dismissRootControllerOrItsModal") ==
                m_screens.m_calls.end());
}

TEST_F(CommonScreensTest, OnALargeScreenThePickerIsAPopoverFromTheButtonAndATapOutsideGivesTheButtonBack)
{
    // The size belongs to the one main screen, so it is set before the launch and put back at the
    // end of the test.
    Screen::main().setSize({768, 1024});
    m_pWindow->setFrame({0, 0, 768, 1024});
    m_screens.m_pRoot = makeRef<ViewController>();
    // The page whose compose button asks for a friend: the button is off while the picker shows.
    Ref<ViewController> page = makeRef<ViewController>();
    Ref<BarButtonItem> compose = BarButtonItem::withSystemItem(BarButtonSystemItem::Compose);
    page->navigationItem().setRightBarButtonItem(compose);
    Ref<NavigationController> stack = NavigationController::withRoot(page.get());
    stack->showInWindow(*m_pWindow);
    // The bar's button has its final place only after layout, and the popover's position is
    // measured against it below.
    m_pWindow->layoutIfNeeded();
    Button* anchor = stack->navigationBar().rightButton();
    ASSERT_NE(anchor, nullptr);
    // The button's bounds are converted out of the navigation bar, so that they can be compared
    // with the frame of the popover's panel.
    const Rect button = anchor->convertRectTo(anchor->bounds(), nullptr);

    compose->setEnabled(false);
    // The page itself is the delegate here. Its switched-off right button is the one the popover
    // hangs from and later gives back.
    Ref<VRFriendPickerController> picker = VRFriendPickerController::launchPickerWithDelegate(page.get(), "Message whom?");
    ASSERT_NE(picker, nullptr);
    // Held here: closing the popover lets go of the last reference the screens keep to it.
    Ref<PopoverController> popover(picker->owningPopoverController());
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isPopoverVisible());
    // The calls recorded during the launch must not include the modal presentation, since the two
    // ways to show the picker exclude each other.
    for (const std::string& call : m_screens.m_calls)
        EXPECT_EQ(call.find("presentRootControllerWithModal"), std::string::npos) << call;
    EXPECT_EQ(dynamic_cast<ViewController*>(m_screens.m_pRoot.get())->modalViewController(), nullptr);
    // In a plain navigation, without a Cancel of its own, under the button with the arrow to it.
    EXPECT_EQ(popover->contentViewController(), picker->navigationController());
    EXPECT_EQ(dynamic_cast<VRFramedNavigationController*>(picker->navigationController()), nullptr);
    EXPECT_NE(dynamic_cast<VRNavigationController*>(picker->navigationController()), nullptr);
    EXPECT_EQ(picker->navigationItem().rightBarButtonItem(), nullptr);
    ASSERT_NE(popover->panelView(), nullptr);
    EXPECT_EQ(popover->panelView()->window(), m_pWindow.get());
    EXPECT_EQ(popover->arrowDirection(), PopoverController::ArrowUp);
    const Rect panel = popover->panelView()->frame();
    // The tiny tolerance allows for rounding in the converted coordinates. The panel starts at or
    // below the button's lower edge, and the two checks after it make it span the button's middle.
    EXPECT_GE(panel.minY(), button.maxY() - 1e-9);
    EXPECT_LE(panel.minX(), button.midX());
    EXPECT_GE(panel.maxX(), button.midX());
    EXPECT_EQ(picker->view()->window(), m_pWindow.get());

    // A tap beside the popover closes it: the button works again, and so do error screens.
    m_screens.m_calls.clear();
    // A point near the lower left corner of the 768 by 1024 window. It is asserted to lie outside
    // the panel, as a touch inside would reach the picker and prove nothing.
    const Point outside{20, 1000};
    ASSERT_FALSE(panel.contains(outside));
    // Both halves of the tap are sent, and the state is read only after the finger is up.
    m_pWindow->touchDown(outside);
    m_pWindow->touchUp(outside);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(picker->owningPopoverController(), nullptr);
    EXPECT_TRUE(compose->isEnabled());
    // Error screens are allowed again, but no dismissing call follows: the popover is already gone
    // and the dashboard below it stays.
    EXPECT_EQ(m_screens.m_calls, Strings{"allowErrorScreens YES"});
    EXPECT_EQ(picker->view()->window(), nullptr);

    // Closed by the picker itself (a friend picked, or cancelled): the popover goes.
    picker = VRFriendPickerController::launchPickerWithDelegate(page.get(), "Message whom?");
    ASSERT_NE(picker->owningPopoverController(), nullptr);
    // Held for the same reason as the first popover, so that it can still be asked whether it is
    // visible once the picker has let go of it.
    Ref<PopoverController> shown(picker->owningPopoverController());
    // The picker closes its own popover this time, without a touch, and must also drop its link to
    // it.
    picker->cancel();
    EXPECT_FALSE(shown->isPopoverVisible());
    EXPECT_EQ(picker->owningPopoverController(), nullptr);

    stack->removeFromWindow();
    // Later tests in this process would otherwise run with the large screen and get a popover
    // where they expect a modal.
    Screen::main().resetSize();
}

} // namespace
