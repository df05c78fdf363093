// The screen bases: the loading overlays and badge with and without a navigation controller, the
// view tree walks (return keys, delegates, tight sizes), the scroll content margin, and the bar's
// picture ordered behind a page 0.05 s after it starts to show.
#include "FakeUiLoop.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerHelpers/VRResourceViewHelper.h"
#include "ControllerHelpers/VRViewController.h"
#include "ControllerHelpers/VRViewHelper.h"
#include "clock/Clock.h"
#include "device/DeviceInfo.h"
#include "gl/Picture.h"
#include "runloop/RunLoop.h"
#include "ui/Assertion.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "TabBar/VRTabBar.h"
#include "ui/UiClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::ui;

class ScreenBasesTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Delayed work runs out here, while the window and the fake loop are still alive. The
        // dashboard query is global and would otherwise carry over into the next test.
        run(2);
        VRDashboardScreen::setQuery(nullptr);
    }
    void run(double seconds) { m_ui.run(seconds); }
    vrtest::FakeUiLoop m_ui;
    // The two references point into m_ui, so m_ui has to be declared before them. The window comes
    // last and is therefore destroyed first, with the fake loop still in place.
    FakeClock& m_clock = m_ui.clock();
    RunLoop& m_loop = m_ui.loop();
    Ref<Window> m_pWindow = makeRef<Window>();
};

// The overlays in a view tree.
int overlaysIn(View* view)
{
    // A view counts when the controller it reports is a loading controller. The view passed in is
    // counted too, and null gives 0, so callers need not check.
    if (view == nullptr)
        return 0;
    int n = dynamic_cast<VRLoadingController*>(view->viewController()) != nullptr ? 1 : 0;
    for (const Ref<View>& sub : view->subviews())
        n += overlaysIn(sub.get());
    return n;
}

// Without a navigation controller there is nothing to put the overlay on, so showing and hiding
// must both pass quietly. A badge set before any tab is known is likewise dropped rather than
// failing.
TEST_F(ScreenBasesTest, WithoutANavigationControllerLoadingCallsDoNothingAndTheBadgeStaysHome)
{
    auto screen = makeRef<VRViewController>();
    screen->showInWindow(*m_pWindow);
    screen->showLoadingScreen();
    EXPECT_EQ(overlaysIn(m_pWindow.get()), 0);
    screen->hideLoadingScreen();
    // Without a tab the badge goes nowhere; with one it goes to that tab.
    screen->setBadgeValue("3");
    auto bar = VRTabBar::barWithFrame({0, 0, 320, 49});
    VRTabBarItem* tab = bar->addViewController("Nothing", "Tab", nullptr, nullptr, nullptr);
    screen->setOwningTabBarItem(tab);
    screen->setBadgeValue("3");
    // The badge text is turned into a number, and setting it also makes the badge visible.
    EXPECT_EQ(tab->badgeView()->value(), 3);
    EXPECT_FALSE(tab->badgeView()->isHidden());
    EXPECT_EQ(screen->getLoadingScreenText(), "Downloading");
    EXPECT_FALSE(screen->isCurrentlyInIntroFlow());
    EXPECT_EQ(screen->getPageContextUser(), nullptr);
    screen->removeFromWindow();
}

TEST_F(ScreenBasesTest, TheNavigationOverlaySitsBelowTheBarOnceAndGoesWithThePage)
{
    auto page = makeRef<VRViewController>();
    auto nav = makeRef<VRNavigationController>();
    nav->pushViewController(page.get(), false);
    nav->showInWindow(*m_pWindow);
    // The page's badge goes to the tab holding its navigation controller.
    auto bar = VRTabBar::barWithFrame({0, 0, 320, 49});
    VRTabBarItem* tab = bar->addViewController("Nothing", "Tab", nullptr, nullptr, nullptr);
    // The page gets a tab of its own as well, to show that the navigation controller's tab takes
    // precedence: "7" must reach that one and leave this one at 0.
    VRTabBarItem* own = bar->addViewController("Nothing", "Own", nullptr, nullptr, nullptr);
    nav->setOwningTabBarItem(tab);
    page->setOwningTabBarItem(own);
    page->setBadgeValue("7");
    EXPECT_EQ(tab->badgeView()->value(), 7);
    EXPECT_EQ(own->badgeView()->value(), 0);

    page->showLoadingScreen();
    VRLoadingController* first = nav->loadingController();
    ASSERT_NE(first, nullptr) << "the Loading interface file is installed in the bundle";
    View* overlay = first->view();
    EXPECT_EQ(overlay->superview(), nav->view());
    EXPECT_EQ(overlay->frame(), nav->view()->bounds());
    const auto& siblings = nav->view()->subviews();
    // Gives a view's index among the navigation view's subviews. Later subviews are drawn on top,
    // so an overlay exactly one place before the bar covers the page and leaves the bar clear.
    const auto at = [&](View* v) { return std::find(siblings.begin(), siblings.end(), Ref<View>(v)) - siblings.begin(); };
    EXPECT_EQ(at(overlay) + 1, at(&nav->navigationBar()));
    // A second call while it shows makes nothing new.
    nav->showLoadingIndicator();
    EXPECT_EQ(nav->loadingController(), first);
    EXPECT_EQ(overlaysIn(m_pWindow.get()), 1);

    // The page hides it when it goes.
    auto next = makeRef<VRViewController>();
    // Nothing calls hideLoadingScreen() here; the page being covered is what takes the overlay
    // away.
    nav->pushViewController(next.get(), false);
    EXPECT_EQ(nav->loadingController(), nullptr);
    EXPECT_EQ(overlaysIn(m_pWindow.get()), 0);
    nav->removeFromWindow();
}

// This overlay belongs to the screen's own view, so it works without a navigation controller. A
// second message makes a new overlay and removes the old one, which is why the count stays at 1.
TEST_F(ScreenBasesTest, AMessageOverlayReplacesTheOneBeforeAndStays)
{
    auto screen = makeRef<VRViewController>();
    screen->showInWindow(*m_pWindow);
    screen->showLoadingScreenWithMessage("One");
    VRLoadingController* first = screen->messageLoadingScreen();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->view()->superview(), screen->view());
    screen->showLoadingScreenWithMessage("Two");
    EXPECT_NE(screen->messageLoadingScreen(), first);
    EXPECT_EQ(overlaysIn(screen->view()), 1);
    screen->removeFromWindow();
    // Leaving the window does not remove a message overlay, unlike the navigation controller's
    // overlay, which goes with its page.
    EXPECT_EQ(overlaysIn(screen->view()), 1);
}

TEST(ViewHelper, ReturnKeysFollowTheRunOfTags)
{
    struct Case {
        const char* name;
        bool bButtonAtTag3;
        ReturnKeyType field1;
        ReturnKeyType field2;
    } cases[] = {
        {"fields 1 and 2, a button at 3", true, ReturnKeyType::Next, ReturnKeyType::Next},
        {"fields 1 and 2, nothing at 3", false, ReturnKeyType::Next, ReturnKeyType::Send},
    };
    // The second field sits inside a group, so the run of tags must be followed through the whole
    // tree and not just among siblings.
    for (const Case& c : cases) {
        auto root = View::make({0, 0, 320, 200});
        auto one = View::make<TextField>({});
        one->setTag(1);
        auto two = View::make<TextField>({});
        two->setTag(2);
        root->addSubview(one.get());
        auto group = View::make({});
        group->addSubview(two.get());
        root->addSubview(group.get());
        if (c.bButtonAtTag3) {
            auto button = View::make<Button>({});
            button->setTag(3);
            root->addSubview(button.get());
        }
        // A field gets Next when some view carries the following tag, whether or not it takes
        // text; otherwise it gets the key passed in. With a button at 3, field 2 looks for tag 3,
        // finds it and gets Next; without the button it gets Send.
        VRViewHelper::setReturnKeyForAllTextFields(ReturnKeyType::Send, root.get());
        EXPECT_EQ(one->returnKeyType(), c.field1) << c.name;
        EXPECT_EQ(two->returnKeyType(), c.field2) << c.name;
    }
}

// One object can serve as both delegate arguments, and nothing is overridden because the test
// compares addresses alone.
struct Delegate : TextFieldDelegate, TextViewDelegate {};

TEST(ViewHelper, DelegatesGoToEveryFieldBelowThatHasNone)
{
    Delegate mine;
    Delegate theirs;
    // The root is a text field itself, which shows that the walk starts below the view it is
    // given.
    auto root = View::make<TextField>({});  // the view itself is not given one
    auto keeps = View::make<TextField>({});
    keeps->setDelegate(&theirs);
    auto deep = View::make<TextField>({});
    auto text = View::make<TextView>({});
    auto middle = View::make({});
    auto inner = View::make({});
    root->addSubview(keeps.get());
    root->addSubview(middle.get());
    middle->addSubview(inner.get());
    inner->addSubview(deep.get());
    middle->addSubview(text.get());
    // The walk must reach a field two levels down, treat text views like text fields, and leave a
    // delegate that is already set alone.
    VRViewHelper::setAsDelegateForAllTextFields(&mine, &mine, root.get());
    EXPECT_EQ(root->delegate(), nullptr);
    EXPECT_EQ(keeps->delegate(), &theirs);
    EXPECT_EQ(deep->delegate(), &mine);
    EXPECT_EQ(text->delegate(), &mine);
    // The delegates are locals passed by address, so the fields let go of them before the test
    // returns.
    keeps->setDelegate(nullptr);
    deep->setDelegate(nullptr);
    text->setDelegate(nullptr);
}

TEST(ViewHelper, WalksFindTheFirstMatchDepthFirst)
{
    auto root = View::make({0, 0, 100, 100});
    auto a = View::make({10, 20, 30, 40});
    auto b = View::make<ScrollView>({5, 5, 200, 10});
    auto c = View::make<ScrollView>({});
    // The same tag on a parent and its child makes the order of the walk visible: the parent has
    // to be found first.
    a->setTag(4);
    c->setTag(4);
    root->addSubview(a.get());
    a->addSubview(c.get());
    root->addSubview(b.get());
    EXPECT_EQ(VRViewHelper::findViewByTag(root.get(), 4), a.get());
    // Tag 0 is what a view has when none was set, and the root is looked at before its subviews,
    // so it is the match.
    EXPECT_EQ(VRViewHelper::findViewByTag(root.get(), 0), root.get());
    EXPECT_EQ(VRViewHelper::findViewByTag(root.get(), 9), nullptr);
    // The subtree of a is finished before b is looked at, so the nested c wins although b is
    // nearer to the root.
    EXPECT_EQ(VRViewHelper::findFirstScrollView(root.get()), c.get());
    // The upward search starts with the view itself, so a scroll view finds itself, while a has no
    // scroll view above it.
    EXPECT_EQ(VRViewHelper::findSuperviewByClass(c.get(), ScrollView::staticClass()), c.get());
    EXPECT_EQ(VRViewHelper::findSuperviewByClass(a.get(), ScrollView::staticClass()), nullptr);
    // The size reaches the farthest edges of the subviews: b ends at x 5 + 200 = 205 and a at y 20
    // + 40 = 60. The root's own 100 by 100 plays no part, and a view without subviews gives zero.
    EXPECT_EQ(VRViewHelper::sizeThatFitsTight(root.get()), (Size{205, 60}));
    EXPECT_EQ(VRViewHelper::sizeThatFitsTight(c.get()), (Size{0, 0}));
    EXPECT_EQ(VRViewHelper::sizeThatFitsTight(nullptr), (Size{0, 0}));
}

TEST_F(ScreenBasesTest, FirstResponderWalkResignsTheFocusedField)
{
    auto root = View::make({0, 0, 320, 200});
    auto field = View::make<TextField>({10, 10, 100, 30});
    auto holder = View::make({});
    holder->addSubview(field.get());
    root->addSubview(holder.get());
    m_pWindow->addSubview(root.get());
    // The result tells whether a focused field was found: false while nothing has the focus, true
    // once the nested field had it and gave it up.
    EXPECT_FALSE(VRViewHelper::resignFirstResponder(root.get()));
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(VRViewHelper::resignFirstResponder(root.get()));
    EXPECT_FALSE(field->isFirstResponder());
    root->removeFromSuperview();
}

// A screen whose view holds a scroll view, empty or with content.
class ScrollingScreen : public VRViewController {
public:
    explicit ScrollingScreen(bool bContent) : m_bContent(bContent) {}
    void loadView() override
    {
        auto root = View::make({0, 0, 320, 416});
        auto scroll = View::make<ScrollView>({0, 0, 320, 416});
        // The content spans y 300 to 550, so it ends below the 416-high scroll view. The scroll
        // view keeps it alive after the temporary reference ends with this statement.
        if (m_bContent)
            scroll->addSubview(View::make({0, 300, 320, 250}).get());
        root->addSubview(scroll.get());
        setView(root.get());
    }
    bool m_bContent;
};

TEST(ScreenBases, TheScrollViewGetsItsContentHeightPlus10)
{
    for (bool bContent : {false, true}) {
        auto screen = makeRef<ScrollingScreen>(bContent);
        // Asking for the view is enough to load it and set the content size; the screen is not
        // shown in a window.
        ScrollView* scroll = VRViewHelper::findFirstScrollView(screen->view());
        ASSERT_NE(scroll, nullptr);
        // The height is the bottom of the content plus 10: 300 + 250 + 10 = 560, with the
        // content's width of 320. An empty scroll view still gets the 10, but no width.
        EXPECT_EQ(scroll->contentSize(), bContent ? (Size{320, 560}) : (Size{0, 10}));
    }
}

TEST(ScreenBases, OnlyTheDashboardOrientationIsAllowed)
{
    for (InterfaceOrientation o : {InterfaceOrientation::Portrait, InterfaceOrientation::Landscape}) {
        // Both kinds of controller ask the dashboard and not the window, so changing the query is
        // enough to change their answer. Each orientation is asked about under each setting, which
        // covers refusals as well as consent.
        VRDashboardScreen::setQuery([o] {
            VRDashboardScreen::Facts f;
            f.orientation = o;
            return f;
        });
        auto screen = makeRef<VRViewController>();
        auto nav = makeRef<VRNavigationController>();
        for (InterfaceOrientation asked : {InterfaceOrientation::Portrait, InterfaceOrientation::Landscape}) {
            EXPECT_EQ(screen->shouldAutorotateToInterfaceOrientation(asked), asked == o);
            EXPECT_EQ(nav->shouldAutorotateToInterfaceOrientation(asked), asked == o);
        }
    }
    // This test has no fixture to clear the query, so it does that itself.
    VRDashboardScreen::setQuery(nullptr);
}

TEST_F(ScreenBasesTest, TheBarPictureGoesBackAndTheTitleForward50MillisecondsAfterAPageStartsToShow)
{
    // A bar picture in the bundle (the build's bundle, with the loading interface, stays searched).
    char dir[] = "/tmp/vrnavbarXXXXXX";
    // mkdtemp replaces the six X characters in place, which is why dir is a writable array and not
    // a string literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Four bytes for each pixel, 12 * 44 * 4 = 2112 in all, the same value throughout.
    gl::Picture bar{12, 44, std::vector<uint8_t>(12 * 44 * 4, 120)};
    ASSERT_TRUE(gl::writePng(bar, std::string(dir) + "/VRNavBar.png"));
    const DeviceInfo saved = DeviceInfo::current();
    DeviceInfo info = saved;
    // The rest of the device's facts stay as they were. The navigation controller is made and
    // shown while this directory is installed, so that it finds the picture there.
    info.m_sBundleDirectory = dir;
    DeviceInfo::install(info);
    auto first = makeRef<VRViewController>();
    first->setTitle("First");
    auto nav = makeRef<VRNavigationController>();
    nav->pushViewController(first.get(), false);
    nav->showInWindow(*m_pWindow);
    run(0.1);
    // Showing the first page may have ordered the bar already, so the count is taken after that
    // has settled and later checks are relative to it.
    const int before = nav->orderViewDepthsCount();
    // Something drawn over the bar's picture, as the bar does with its items.
    auto cover = View::make({0, 0, 10, 10});
    nav->navigationBar().addSubview(cover.get());
    nav->navigationBar().insertSubview(cover.get(), 0);
    // The picture has been loaded by now, so the directory can go; the checks below still find the
    // image.
    DeviceInfo::install(saved);
    std::filesystem::remove_all(dir);
    ASSERT_NE(nav->navBarBackgroundView(), nullptr);
    Image* picture = nav->navBarBackgroundView()->image();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->leftCapWidth(), 5);
    EXPECT_EQ(picture->topCapHeight(), 0);
    EXPECT_EQ(nav->navBarBackgroundView()->frame().size, nav->navigationBar().bounds().size);
    // The picture is put on top on purpose, so that the ordering step has something to undo.
    nav->navigationBar().bringSubviewToFront(nav->navBarBackgroundView());

    auto second = makeRef<VRViewController>();
    second->setTitle("Second");
    VRNavigationController::addTitleLabelToViewController(*second);
    second->navigationItem().setRightBarButtonItem(BarButtonItem::withTitle("Edit", BarButtonItemStyle::Bordered));
    nav->pushViewController(second.get(), true);
    // The clock is moved by hand to stop on either side of the limit: at 40 ms nothing may have
    // happened, and 10 ms more reach the 50 ms at which the ordering runs once.
    m_clock.advanceMicros(40'000);
    m_loop.pump();
    EXPECT_EQ(nav->orderViewDepthsCount(), before);
    // A view put on the bar after the push lies over the page's right button until the order.
    auto over = View::make({250, 0, 70, 44});
    nav->navigationBar().addSubview(over.get());
    m_clock.advanceMicros(10'000);
    m_loop.pump();
    EXPECT_EQ(nav->orderViewDepthsCount(), before + 1);
    // The first subview is drawn lowest and the last one on top, so the picture must be at the
    // front of the list and the right button at the back, even past the view added after the push.
    EXPECT_EQ(nav->navigationBar().subviews().front().get(), nav->navBarBackgroundView());
    ASSERT_NE(nav->navigationBar().rightButton(), nullptr);
    EXPECT_EQ(nav->navigationBar().subviews().back().get(), nav->navigationBar().rightButton());
    over->removeFromSuperview();
    // The animated push is given time to finish before the title is examined.
    run(1);
    auto* title = dynamic_cast<Label*>(second->navigationItem().titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Second");
    EXPECT_TRUE(title->font().isEqual(*Font::boldSystemFont(18)));
    // The text is short, so this checks the upper limit on the label's width, not an exact size.
    EXPECT_LE(title->frame().size.width, 250);
    nav->removeFromWindow();
}

TEST(ScreenBases, CloseButtonsGoLeftOrRightWithTheirItem)
{
    auto page = makeRef<ViewController>();
    // With the last two arguments left out the button goes to the right as Cancel; true and an
    // item move it to the left as Done. A plain ViewController will do, as the helper works on the
    // navigation item.
    VRNavigationController::addCloseButtonToViewController(*page, page.get(), Selector::named("close:"));
    ASSERT_NE(page->navigationItem().rightBarButtonItem(), nullptr);
    EXPECT_EQ(page->navigationItem().rightBarButtonItem()->systemItem(), BarButtonSystemItem::Cancel);
    EXPECT_EQ(page->navigationItem().leftBarButtonItem(), nullptr);
    VRNavigationController::addCloseButtonToViewController(*page, page.get(), Selector::named("close:"), true,
                                                           BarButtonSystemItem::Done);
    ASSERT_NE(page->navigationItem().leftBarButtonItem(), nullptr);
    EXPECT_EQ(page->navigationItem().leftBarButtonItem()->systemItem(), BarButtonSystemItem::Done);
}

// A view bound to a resource keeps the one it was last given, lets the earlier one go, and tells
// its subclass each time; a subclass that does not listen is a programming error.
class ShownResourceView final : public VRResourceViewHelper {
public:
    // Plain pointers, in the order given and with nulls kept; the test holds the resources itself.
    std::vector<VRResource*> m_shown;

protected:
    void onResourceChanged(VRResource* resource) override { m_shown.push_back(resource); }
};

TEST(ResourceViewHelper, KeepsTheLatestResourceAndTellsTheSubclass)
{
    auto first = makeRef<VRResource>();
    auto second = makeRef<VRResource>();
    auto view = makeRef<ShownResourceView>();
    view->changeResource(first.get());
    // One reference is the test's own and the second is the view's. A count back at 1 therefore
    // shows that the view has released the resource.
    EXPECT_EQ(first->retainCount(), 2);
    view->changeResource(second.get());
    EXPECT_EQ(first->retainCount(), 1);
    EXPECT_EQ(second->retainCount(), 2);
    EXPECT_EQ(view->resource(), second.get());
    // Null lets the current resource go, and the subclass is told about it like any other change.
    view->changeResource(nullptr);
    EXPECT_EQ(second->retainCount(), 1);
    EXPECT_EQ(view->resource(), nullptr);
    EXPECT_EQ(view->m_shown, (std::vector<VRResource*>{first.get(), second.get(), nullptr}));

    std::vector<std::string> reports;
    auto previous = AssertionHandler::install([&](const char*, int, const std::string& message) { reports.push_back(message); });
    auto bare = makeRef<VRResourceViewHelper>();
    // The change is sent by selector name here, not as a direct call. The base class's own
    // onResourceChanged: answers with a report, yet the resource is kept, as the check below
    // shows.
    bare->perform("changeResource:", first.get());
    // The handler writes to the local reports, so the previous one goes back before the results
    // are examined.
    AssertionHandler::install(previous);
    EXPECT_EQ(bare->resource(), first.get());
    EXPECT_EQ(reports, (std::vector<std::string>{"Controller 'VRResourceViewHelper' forgot to override 'onResourceChanged:'"}));
}

} // namespace
