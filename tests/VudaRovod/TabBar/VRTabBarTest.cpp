// The social screens' tab bar: item layout, screens loaded once by name and kept, the second tap
// taking a stack to its root, showing by name, unloading on memory warnings and by name, the
// screen shown instead while the service is not approved, badges, disabling, stacking, hiding,
// the segmented header calling its page, and the navigation controller sliding the bar away for
// pages with their own bottom view. On fake clocks.
#include "FakeUiLoop.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerHelpers/VRViewController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageLoader.h"
#include "TabBar/VRSegmentedView.h"
#include "TabBar/VRTabBar.h"
#include "TabBar/VRTabBarController.h"
#include "TabBar/VRTabbedPageHeaderController.h"
#include "VudaRovod.h"
#include "clock/Clock.h"
#include "defaults/UserDefaults.h"
#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "runloop/RunLoop.h"
#include "ui/Animation.h"
#include "ui/UiClock.h"
#include "ui/UiHost.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::ui;

// Screens made by name, counted.
int g_nScreensMade = 0;

// Tabs ask for screens by a short name: "TabProbe" is answered by the class registered as
// "VRTabProbeController", so the registered name has to be VR, the tab's screen name and
// Controller. The two overrides do not call the base class and only count, which lets a test prove
// that a screen appeared or left exactly once.
class TabProbeScreen : public VRViewController {
    PLATFORM_OBJECT_CLASS()
public:
    TabProbeScreen() { ++g_nScreensMade; }
    void viewWillAppear(bool) override { ++nWillAppear; }
    void viewDidDisappear(bool) override { ++nDidDisappear; }
    int nWillAppear = 0;
    int nDidDisappear = 0;
};

// The screen shown while the service is not approved.
class TabWelcomeScreen : public TabProbeScreen {
    // Deriving from TabProbeScreen means its constructor runs too, so a welcome screen also adds
    // one to g_nScreensMade.
    PLATFORM_OBJECT_CLASS()
};

// A navigation stack with one root page, made by name.
class TabStackScreen : public VRNavigationController {
    PLATFORM_OBJECT_CLASS()
public:
    // Making a stack counts as one screen. Its root page and the pages that tests push are plain
    // VRViewController objects, which do not touch the counter.
    TabStackScreen()
    {
        ++g_nScreensMade;
        // The temporary Ref ends with this statement, so the page lives on only through the
        // stack's own reference.
        pushViewController(makeRef<VRViewController>().get(), false);
    }
};

const ClassInfo& TabProbeScreen::staticClass()
{
    return defineClassOnce<TabProbeScreen, VRViewController>("VRTabProbeController");
}

const ClassInfo& TabWelcomeScreen::staticClass()
{
    return defineClassOnce<TabWelcomeScreen, TabProbeScreen>("VRTabWelcomeController");
}

const ClassInfo& TabStackScreen::staticClass()
{
    return defineClassOnce<TabStackScreen, VRNavigationController>("VRTabStackController");
}

// Runs the three registrations during static initialization. The tabs mention their screens only
// as strings, so this makes sure the classes are registered before a bar looks one up. The comma
// expression discards the three results and leaves true; SetUp reads the constant merely to mark
// it as used.
const bool s_bScreens = (TabProbeScreen::staticClass(), TabWelcomeScreen::staticClass(), TabStackScreen::staticClass(), true);

// Everything the bar tells its delegate, in order.
class Recorder : public VRTabBarDelegate {
public:
    // Each callback appends one line whose first word tells the kind of call, so a test can
    // compare the whole sequence or count one kind. The tab's own name comes first and the class
    // of the screen after it, as in "load Probe VRTabProbeController".
    void didLoadViewController(VRTabBar&, ViewController& screen, VRTabBarItem& item) override
    {
        calls.push_back("load " + item.name() + " " + screen.classInfo().name());
    }
    void didSelectViewController(VRTabBar&, ViewController* screen) override
    {
        // A tab may be selected without having a screen, in which case the pointer is null and the
        // line ends in "none".
        calls.push_back(std::string("select screen ") + (screen != nullptr ? screen->classInfo().name() : "none"));
    }
    void willUnloadViewController(VRTabBar&, ViewController&, VRTabBarItem& item) override { calls.push_back("unload " + item.name()); }
    void didSelectTabItem(VRTabBar&, VRTabBarItem& item) override { calls.push_back("item " + item.name()); }
    void didSelectTabNamed(VRTabBar&, const std::string& name) override { calls.push_back("named " + name); }
    void didSelectTabAtIndex(VRTabBar&, int index) override { calls.push_back("index " + std::to_string(index)); }
    void didDisableTabNamed(VRTabBar&, const std::string& name) override { calls.push_back("disabled, selected " + name); }
    int count(const std::string& prefix) const
    {
        // rfind with position 0 can match only at the start, so this is a starts-with test. "load"
        // counts "load Probe ..." but not "unload Probe", and "named Twin" counts the calls for
        // that one tab name.
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    std::vector<std::string> calls;
};

class TabBarTest : public testing::Test {
protected:
    // The tests get their own UserDefaults, with approval set to "YES" so that the normal screens
    // load; a test for the other case overwrites it before showing a tab. The counter is a global
    // and would otherwise carry over from the test before.
    void SetUp() override
    {
        (void)s_bScreens;
        m_pPreviousDefaults = UserDefaults::install(&m_defaults);
        m_defaults.setString(VudaRovod::kUserOptionApproval, "YES");
        g_nScreensMade = 0;
    }
    void TearDown() override
    {
        // Two seconds on the fake clock let slides and fades finish while the test's defaults are
        // still installed. The previous defaults must be back before m_defaults is destroyed with
        // the fixture, and the screen query is cleared because some tests install one.
        run(2);
        UserDefaults::install(m_pPreviousDefaults);
        VRDashboardScreen::setQuery(nullptr);
    }
    void run(double seconds) { m_ui.run(seconds); }
    // A 320-point bar of tabs at the bottom of a container in the window, with the recorder.
    Ref<VRTabBar> barInWindow(const std::vector<std::pair<std::string, std::string>>& tabs)
    {
        // The container is 480 high and the bar takes its last 49 points, from y = 431, which
        // leaves 431 points for a screen. The fixture's reference keeps container and bar alive
        // for the whole test.
        m_pContainer = VRTabBarContainer::containerWithFrame({0, 0, 320, 480});
        Ref<VRTabBar> bar = VRTabBar::barWithFrame({0, 431, 320, 49});
        // The recorder is attached before any tab is added, so it hears everything from the first
        // call on. Adding tabs selects none of them; a test has to tap or show one.
        bar->setDelegate(&m_recorder);
        m_pContainer->addSubview(bar.get());
        for (const auto& [screen, name] : tabs)
            bar->addViewController(screen, name, nullptr, nullptr, nullptr);
        m_pWindow->addSubview(m_pContainer.get());
        // Gives the items their frames now, since tap works out where to touch from an item's
        // bounds.
        m_pWindow->layoutIfNeeded();
        return bar;
    }
    void tap(const VRTabBarItem& item)
    {
        // The touch goes through the window at the middle of the item instead of calling the item,
        // so the way a touch finds its view is tested as well.
        const Point centre = item.convertPointTo({item.bounds().midX(), item.bounds().midY()}, nullptr);
        m_pWindow->touchDown(centre);
        m_pWindow->touchUp(centre);
    }

    // Declared first, so the fake loop exists before the window is made and is destroyed after the
    // window and the container.
    vrtest::FakeUiLoop m_ui;
    UserDefaults m_defaults;
    UserDefaults* m_pPreviousDefaults = nullptr;
    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<VRTabBarContainer> m_pContainer;
    Recorder m_recorder;
};

// 320 / 3 is 106.67, so each tab is 107 wide, and the left edges 0, 106.67 and 213.33 round to 0,
// 107 and 213. Edges are rounded from the exact sums and not added up from rounded widths, so the
// second tab ends at 214, one point over the third.
TEST_F(TabBarTest, ThreePlainTabsShareA320PointBar)
{
    Ref<VRTabBar> bar = barInWindow({{"TabProbe", "One"}, {"TabProbe", "Two"}, {"TabProbe", "Three"}});
    const auto& items = bar->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->frame(), Rect(0, 0, 107, 49));
    EXPECT_EQ(items[1]->frame(), Rect(107, 0, 107, 49));
    EXPECT_EQ(items[2]->frame(), Rect(213, 0, 107, 49));
    // The first tab has no divider; the badge sits at the top right, moved by (20, -15).
    EXPECT_TRUE(items[0]->borderImageView()->isHidden());
    EXPECT_FALSE(items[1]->borderImageView()->isHidden());
    const Size badge = items[0]->badgeView()->frame().size;
    // The badge is first set flush with the right and top edges and then moved. Taking the floor
    // and adding 0.5 puts its centre on a half point: a badge 20 wide would give 107 - 10 + 20 =
    // 117, hence 117.5.
    EXPECT_EQ(items[0]->badgeView()->center(), (Point{std::floor(107 - badge.width / 2 + 20) + 0.5, std::floor(badge.height / 2 - 15) + 0.5}));
    // Titles: bold 10, centred across the tab, half grey until active.
    EXPECT_EQ(items[1]->nameLabel()->text(), "Two");
    EXPECT_EQ(items[1]->nameLabel()->frame(), Rect(0, 29, 107, 20));
    EXPECT_EQ(items[1]->nameLabel()->textColour(), Colour::grey(0.5));
    // The newest tab lies just above the background.
    EXPECT_EQ(bar->subviews()[0].get(), bar->backgroundImageView());
    EXPECT_EQ(bar->subviews()[1].get(), items[2].get());
    // Padding and overlap share out the rest.
    bar->setLeftPadding(10);
    bar->setRightPadding(5);
    bar->setOverlap(5);
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    // The overlap is taken off once, not once per gap: (320 - 10 - 5 - 5) / 3 = 100 for each tab.
    // The second tab starts after the left padding and one tab, at 110.
    EXPECT_EQ(items[1]->frame(), Rect(std::round(10 + 100), 0, 100, 49));
}

TEST_F(TabBarTest, TheFirstTapLoadsTheScreenOnceAndASecondTapTakesAStackToItsRoot)
{
    Ref<VRTabBar> bar = barInWindow({{"TabProbe", "Probe"}, {"TabStack", "Stack"}});
    VRTabBarItem* probe = bar->items()[0].get();
    VRTabBarItem* stack = bar->items()[1].get();
    tap(*probe);
    EXPECT_EQ(bar->selectedTab(), probe);
    ASSERT_NE(probe->viewController(), nullptr);
    EXPECT_EQ(g_nScreensMade, 1);
    // The order matters to a delegate: the screen is loaded before it is reported as selected, and
    // the item, name and index calls follow it.
    EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{"load Probe VRTabProbeController", "select screen VRTabProbeController",
                                                          "item Probe", "named Probe", "index 0"}));
    // The screen lies just below the bar, above it the rest of the container.
    View* screen = probe->viewController()->view();
    EXPECT_EQ(screen->superview(), m_pContainer.get());
    EXPECT_EQ(screen->frame(), Rect(0, 0, 320, 431));
    EXPECT_EQ(static_cast<TabProbeScreen*>(probe->viewController())->nWillAppear, 1);
    EXPECT_EQ(probe->nameLabel()->textColour(), Colour::white());

    tap(*probe);
    // Tapping the selected tab again makes nothing new, yet the delegate still hears of the
    // selection a second time.
    EXPECT_EQ(g_nScreensMade, 1);
    EXPECT_EQ(m_recorder.count("load"), 1);
    EXPECT_EQ(m_recorder.count("select screen"), 2);

    tap(*stack);
    auto* navigation = dynamic_cast<TabStackScreen*>(stack->viewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_TRUE(screen->isHidden());
    EXPECT_EQ(static_cast<TabProbeScreen*>(probe->viewController())->nDidDisappear, 1);
    // Leaving a tab hides the screen's view and tells the screen it disappeared, but the item goes
    // on holding it, so coming back needs no load.
    EXPECT_TRUE(probe->viewController() != nullptr);  // kept while hidden
    EXPECT_FALSE(navigation->isInHiddenTab());
    navigation->pushViewController(makeRef<VRViewController>().get(), false);
    navigation->pushViewController(makeRef<VRViewController>().get(), false);
    // The root page and the two pushed ones.
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    // A tap elsewhere leaves the stack as it is; a second tap on its tab takes it to its root.
    tap(*probe);
    EXPECT_TRUE(navigation->isInHiddenTab());
    // This tap only brings the tab back, so the three pages remain; the next tap finds the tab
    // already selected and pops to the root. The page list is down to one at once, while the
    // animation is still running.
    tap(*stack);
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    tap(*stack);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(navigation->isTransitioning());  // animated
    run(1);
    EXPECT_EQ(g_nScreensMade, 2);
}

TEST_F(TabBarTest, ShowingANameTwoTabsShareActivatesBothAndLeavesTheLastSelected)
{
    Ref<VRTabBar> bar = barInWindow({{"TabProbe", "Twin"}, {"TabProbe", "Other"}, {"TabStack", "Twin"}});
    // Every tab with the name is shown in turn, in tab order: item 0 loads its probe, then item 2
    // loads its stack and takes the selection over. That makes two screens and two full rounds of
    // delegate calls, and "Other" is never loaded.
    bar->showTabNamed("Twin");
    EXPECT_EQ(bar->selectedTab(), bar->items()[2].get());
    EXPECT_EQ(g_nScreensMade, 2);
    EXPECT_NE(bar->items()[0]->viewController(), nullptr);
    EXPECT_FALSE(bar->items()[0]->isActive());
    EXPECT_TRUE(bar->items()[2]->isActive());
    EXPECT_EQ(m_recorder.count("named Twin"), 2);
    EXPECT_EQ(m_recorder.count("index 0"), 1);
    EXPECT_EQ(m_recorder.count("index 2"), 1);
    // Without notifying, only the screen's calls come.
    m_recorder.calls.clear();
    // Here the match is by screen name, so items 0 and 1 are shown in turn and item 1 ends up
    // selected. The delegate gets two "select screen" calls but none of the item calls.
    bar->showTabViewControllerNamed("TabProbe", false, false);
    EXPECT_EQ(bar->selectedTab(), bar->items()[1].get());
    EXPECT_EQ(m_recorder.count("item"), 0);
    EXPECT_EQ(m_recorder.count("select screen"), 2);
    // The selected tab is in front, the ones after it behind the ones before.
    bar->showTabAtIndex(1);
    // The list runs from back to front, so its last view is the one drawn on top.
    const auto& order = bar->subviews();
    EXPECT_EQ(order.front().get(), bar->backgroundImageView());
    EXPECT_EQ(order.back().get(), bar->items()[1].get());
}

TEST_F(TabBarTest, AMemoryWarningUnloadsEveryTabButTheSelectedOne)
{
    Ref<VRTabBarController> controller = makeRef<VRTabBarController>(Rect{0, 0, 320, 480});
    controller->tabBar().setDelegate(controller.get());
    for (const char* name : {"A", "B", "C"})
        controller->addViewController("TabProbe", name, "", "", "");
    // In this longer form the second argument names the screen for the unapproved state, with
    // nullopt for none, and the last one is the starting badge as text: "4" becomes the value 4.
    controller->addViewController("TabStack", std::nullopt, "D", "", "", "", std::string("4"));
    controller->showInWindow(*m_pWindow);
    // Index 2 comes last so that all four tabs have a screen and "C" is the selected one, neither
    // the first nor the last of the bar.
    for (int i : {0, 1, 3, 2})
        controller->showTabAtIndex(i);
    EXPECT_EQ(g_nScreensMade, 4);
    const auto& items = controller->tabBarItems();
    EXPECT_EQ(items[3]->badgeView()->value(), 4);
    // Loaded screens know their tab.
    EXPECT_EQ(static_cast<VRViewController*>(items[0]->viewController())->owningTabBarItem(), items[0].get());
    EXPECT_EQ(static_cast<VRNavigationController*>(items[3]->viewController())->owningTabBarItem(), items[3].get());
    // Holding the old screen lets the test look at it after the tab lets go. It also keeps its
    // address in use, so the new screen made later cannot happen to get the same pointer.
    Ref<ViewController> oldA(items[0]->viewController());
    const size_t views = controller->containerView().subviews().size();
    // Four screens and the bar. After the warning only the screen of "C" and the bar are left,
    // which makes two.
    EXPECT_EQ(views, 5u);

    NotificationCenter::defaultCenter().post(MEMORY_WARNING_NOTIFICATION, nullptr);
    EXPECT_EQ(items[0]->viewController(), nullptr);
    EXPECT_EQ(items[1]->viewController(), nullptr);
    EXPECT_EQ(items[3]->viewController(), nullptr);
    ASSERT_NE(items[2]->viewController(), nullptr);
    // The screens let go are out of the container and forget their tab.
    EXPECT_EQ(controller->containerView().subviews().size(), 2u);
    EXPECT_EQ(static_cast<VRViewController*>(oldA.get())->owningTabBarItem(), nullptr);

    controller->showTabAtIndex(0);
    ASSERT_NE(items[0]->viewController(), nullptr);
    EXPECT_NE(items[0]->viewController(), oldA.get());
    EXPECT_EQ(g_nScreensMade, 5);
    // Unlike the memory warning, this also takes the screen of the selected tab.
    controller->forceUnloadAllTabs();
    for (const auto& item : items)
        EXPECT_EQ(item->viewController(), nullptr);
    controller->removeFromWindow();
}

TEST_F(TabBarTest, UnloadingTheSelectedTabByNameRebuildsItAndTheOnlyTabStaysWithAMessage)
{
    Ref<VRTabBar> bar = barInWindow({{"TabProbe", "First"}, {"TabStack", "Second"}});
    bar->showTabAtIndex(1);
    // Kept alive so that comparing pointers after the reload is a real test for a new object.
    const Ref<ViewController> before(bar->items()[1]->viewController());
    ASSERT_TRUE(before);
    // The name is that of the screen, "TabStack", not the tab's "Second". A selected tab cannot be
    // emptied in place: the bar moves to the other tab, unloads this one and comes back. That
    // makes three screens in all: the stack, the probe on the way, and the new stack.
    bar->unloadTabBarItemNamed("TabStack");
    EXPECT_EQ(bar->selectedTab(), bar->items()[1].get());
    ASSERT_NE(bar->items()[1]->viewController(), nullptr);
    EXPECT_NE(bar->items()[1]->viewController(), before.get());
    EXPECT_TRUE(bar->items()[1]->isActive());
    EXPECT_EQ(m_recorder.count("unload Second"), 1);
    EXPECT_EQ(g_nScreensMade, 3);  // the first tab was shown on the way

    Ref<VRTabBar> lonely = VRTabBar::barWithFrame({0, 0, 320, 49});
    lonely->addViewController("TabProbe", "Only", nullptr, nullptr, nullptr);
    lonely->showTabAtIndex(0);
    ViewController* only = lonely->items()[0]->viewController();
    testing::internal::CaptureStderr();
    // With a single tab there is none to move to, so the call logs a message and leaves the very
    // same screen in place. Only this call is captured, so the text must come from it.
    lonely->unloadTabBarItemNamed("TabProbe");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Couldn't unload VRTabBarItem TabProbe because it's the only one!"), std::string::npos) << log;
    EXPECT_EQ(lonely->items()[0]->viewController(), only);
}

TEST_F(TabBarTest, BeforeApprovalTheDisabledScreenLoadsAndAfterItTheNormalOne)
{
    // Which of the two screens to use is decided when a tab loads, so approval has to be withdrawn
    // before the first show.
    m_defaults.setString(VudaRovod::kUserOptionApproval, "NO");
    Ref<VRTabBar> bar = barInWindow({});
    bar->addViewController("TabProbe", std::string("TabWelcome"), "Tab", nullptr, nullptr, nullptr);
    bar->addViewController("TabProbe", "Other", nullptr, nullptr, nullptr);
    bar->showTabAtIndex(0);
    ASSERT_NE(bar->items()[0]->viewController(), nullptr);
    EXPECT_EQ(bar->items()[0]->viewController()->classInfo().name(), "VRTabWelcomeController");
    // Approval alone changes nothing until the tab lets its screen go.
    m_defaults.setString(VudaRovod::kUserOptionApproval, "YES");
    bar->showTabAtIndex(1);
    bar->showTabAtIndex(0);
    EXPECT_EQ(bar->items()[0]->viewController()->classInfo().name(), "VRTabWelcomeController");
    // Tab 0 has to be inactive for unloadAllInactiveTabs to drop its screen; only the next load
    // looks at the approval again and picks the normal screen.
    bar->showTabAtIndex(1);
    bar->unloadAllInactiveTabs();
    bar->showTabAtIndex(0);
    EXPECT_EQ(bar->items()[0]->viewController()->classInfo().name(), "VRTabProbeController");
}

TEST_F(TabBarTest, ADelegateMayMakeTheScreensAndAnUnknownNameLeavesTheTabWithout)
{
    class Maker : public Recorder {
    public:
        // The bar passes the screen name, not the tab's name, and asks when a tab is first shown.
        // A filled optional holding an empty Ref is an answer, namely no screen, which differs
        // from an empty optional. Recorder does not override this hook, so with it the screens are
        // made by name.
        std::optional<Ref<ViewController>> loadViewController(VRTabBar&, const std::string& name, VRTabBarItem&) override
        {
            asked.push_back(name);
            if (name == "Refused")
                return Ref<ViewController>();
            return Ref<ViewController>(makeRef<VRViewController>());
        }
        std::vector<std::string> asked;
    } maker;
    Ref<VRTabBar> bar = barInWindow({});
    bar->setDelegate(&maker);
    bar->addViewController("Made", "One", nullptr, nullptr, nullptr);
    bar->addViewController("Refused", "Two", nullptr, nullptr, nullptr);
    bar->showTabAtIndex(0);
    bar->showTabAtIndex(1);
    EXPECT_EQ(maker.asked, (std::vector<std::string>{"Made", "Refused"}));
    EXPECT_NE(bar->items()[0]->viewController(), nullptr);
    EXPECT_EQ(bar->items()[1]->viewController(), nullptr);
    EXPECT_EQ(g_nScreensMade, 0);
    // From here the bar has to find screens by name alone. The container in the fixture also keeps
    // the bar alive after maker is destroyed, so the bar must not go on pointing at it.
    bar->setDelegate(nullptr);
    bar->addViewController("NoSuchScreenAnywhere", "Three", nullptr, nullptr, nullptr);
    bar->showTabAtIndex(2);
    // A tab whose screen cannot be made is still selected and active, so code using its view
    // controller has to expect null.
    EXPECT_EQ(bar->selectedTab(), bar->items()[2].get());
    EXPECT_EQ(bar->items()[2]->viewController(), nullptr);
    EXPECT_TRUE(bar->items()[2]->isActive());
}

TEST_F(TabBarTest, BadgesByTabNameHideAtZero)
{
    Ref<VRTabBar> bar = barInWindow({{"TabProbe", "Mail"}, {"TabProbe", "Mail"}});
    // Unlike showTabNamed, which shows every tab of that name, this sets the badge of the first
    // match only, so the second "Mail" stays without one.
    bar->setBadgeValue(5, "Mail");
    EXPECT_FALSE(bar->items()[0]->badgeView()->isHidden());
    EXPECT_EQ(bar->items()[0]->badgeView()->value(), 5);
    EXPECT_TRUE(bar->items()[1]->badgeView()->isHidden());
    bar->setBadgeValue(0, "Mail");
    EXPECT_TRUE(bar->items()[0]->badgeView()->isHidden());
    bar->items()[1]->setBadgeValue("12");
    EXPECT_EQ(bar->items()[1]->badgeView()->value(), 12);
    // A name that no tab has is simply ignored.
    bar->setBadgeValue(3, "Nobody");
}

TEST_F(TabBarTest, ADisabledTabIgnoresTapsAndWearsItsOverlayUntilEnabled)
{
    Ref<VRTabBar> bar = barInWindow({{"TabProbe", "One"}, {"TabProbe", "Two"}});
    Ref<Image> icon = VRImageLoader::loadImage("VRChallengeIconLost.png");
    // The icon is set before the tab is disabled; the overlay made at that point holds it as its
    // one subview.
    bar->setDisabledOverlayIconImage(icon);
    bar->showTabAtIndex(0);
    VRTabBarItem* two = bar->items()[1].get();
    bar->disableTabNamed("Two");
    EXPECT_TRUE(two->isDisabled());
    // The name passed to the delegate is that of the tab selected after the change, here still
    // "One", not the one just disabled.
    EXPECT_EQ(m_recorder.count("disabled, selected One"), 1);
    ASSERT_NE(two->overlayView(), nullptr);
    EXPECT_EQ(two->overlayView()->backgroundColour(), Colour::grey(47.0 / 255, 91.0 / 255));
    EXPECT_TRUE(two->imageView()->isHidden());
    EXPECT_EQ(two->nameLabel()->textColour(), Colour::grey(0.25));
    ASSERT_EQ(two->overlayView()->subviews().size(), 1u);
    EXPECT_EQ(two->overlayView()->subviews()[0]->frame().origin.y, 5);
    // The icon lies at y = 5 when the overlay is made and at -5 after the item's next layout, so
    // the pass is forced here to check both positions.
    two->setNeedsLayout();
    two->layoutIfNeeded();
    EXPECT_EQ(two->overlayView()->subviews()[0]->frame().origin.y, -5);
    tap(*two);
    EXPECT_EQ(bar->selectedTab(), bar->items()[0].get());
    EXPECT_EQ(two->viewController(), nullptr);
    bar->enableAllTabs();
    // Enabling removes the overlay altogether instead of hiding it, so overlayView() is null
    // again.
    EXPECT_EQ(two->overlayView(), nullptr);
    EXPECT_FALSE(two->imageView()->isHidden());
    EXPECT_EQ(two->nameLabel()->textColour(), Colour::grey(0.5));
    tap(*two);
    EXPECT_EQ(bar->selectedTab(), two);
}

// Code cannot open a disabled tab either: by item, index, name or screen name the selection
// stays where it was and the disabled tab's screen is never made.
TEST_F(TabBarTest, ShowingADisabledTabFromCodeLeavesTheSelectionAlone)
{
    Ref<VRTabBar> bar = barInWindow({{"TabProbe", "One"}, {"TabProbe", "Two"}});
    bar->showTabAtIndex(0);
    VRTabBarItem* two = bar->items()[1].get();
    bar->disableTabNamed("Two");
    // One entry for each way of showing a tab from code. The last one matches both tabs by screen
    // name: "One" is shown again and "Two" is passed over, so the selection is the same as for the
    // others.
    const std::function<void()> shows[] = {
        [&] { bar->showTab(two); },
        [&] { bar->showTab(two, true, false); },
        [&] { bar->showTabAtIndex(1); },
        [&] { bar->showTabNamed("Two"); },
        [&] { bar->showTabViewControllerNamed("TabProbe"); },
    };
    for (size_t i = 0; i < std::size(shows); ++i) {
        // Adds the index to a failure message, which tells which of the calls opened the tab.
        SCOPED_TRACE(i);
        shows[i]();
        EXPECT_EQ(bar->selectedTab(), bar->items()[0].get());
        EXPECT_FALSE(two->isActive());
        EXPECT_EQ(two->viewController(), nullptr);
    }
    bar->enableAllTabs();
    bar->showTabNamed("Two");
    EXPECT_EQ(bar->selectedTab(), two);
}

TEST_F(TabBarTest, TouchesLightTheHitPictureAndTheActivePictureCanPulse)
{
    Ref<VRTabBar> bar = barInWindow({});
    // The hit picture and the pulse are set on the still empty bar, before the first tab is added,
    // which is why the helper gets no tabs here. The new item then needs a layout of its own
    // before a point in it can be converted.
    bar->setHitOverlayImage(VRImageLoader::loadImage("VRChallengeIconWon.png"));
    bar->setPulse(true);
    bar->addViewController("TabProbe", "One", nullptr, nullptr, nullptr);
    m_pWindow->layoutIfNeeded();
    VRTabBarItem* one = bar->items()[0].get();
    ASSERT_NE(one->hitImageView(), nullptr);
    EXPECT_TRUE(one->hitImageView()->isHidden());
    const Point centre = one->convertPointTo({10, 10}, nullptr);
    m_pWindow->touchDown(centre);
    EXPECT_FALSE(one->hitImageView()->isHidden());
    EXPECT_EQ(one->hitImageView()->alpha(), 1);
    m_pWindow->touchUp(centre);
    // alpha() is the end value, set at once when the fade begins; what is on screen at a given
    // moment is presentationAlpha().
    EXPECT_EQ(one->hitImageView()->alpha(), 0);  // fading out
    EXPECT_TRUE(one->isActive());
    // While active the picture goes between full and half opacity, 1.75 s each way.
    run(1.75);
    // One full pulse takes 3.5 s: from 1 down to 0.5 in the first 1.75 s and back to 1 in the
    // second. The tolerance allows for the clock moving in steps.
    EXPECT_NEAR(one->imageView()->presentationAlpha(), 0.5, 0.02);
    run(1.75);
    EXPECT_NEAR(one->imageView()->presentationAlpha(), 1.0, 0.02);
    bar->addViewController("TabProbe", "Two", nullptr, nullptr, nullptr);
    bar->showTabAtIndex(1);
    run(4);
    // The inactive tab stops pulsing; the new active one pulses.
    EXPECT_EQ(one->imageView()->alpha(), 1);
    EXPECT_TRUE(one->imageView()->runningAnimations().empty());
    EXPECT_FALSE(bar->items()[1]->imageView()->runningAnimations().empty());
}

TEST_F(TabBarTest, HidingTheBarGivesTheScreenTheWholeContainerAndShowingGivesItBack)
{
    Ref<VRTabBar> bar = barInWindow({{"TabProbe", "One"}});
    bar->showTabAtIndex(0);
    View* screen = bar->selectedViewController()->view();
    bool bHideStopped = false;
    bar->hideTabBar();
    // The screen gets its full height as the slide begins, and the bar's transform is already at
    // its end value of 49 points, the bar's own height. Only isHidden waits for the slide to end,
    // since a hidden bar would not be seen moving.
    EXPECT_EQ(screen->frame(), Rect(0, 0, 320, 480));
    EXPECT_EQ(bar->transform(), AffineTransform::translation(0, 49));
    EXPECT_FALSE(bar->isHidden());
    run(0.5);
    EXPECT_TRUE(bar->isHidden());
    bHideStopped = true;
    // A second hide must not move the bar another 49 points, or the single show below would not
    // bring it back to where it was.
    bar->hideTabBar();  // nothing more
    bar->showTabBar();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(bar->transform().isIdentity());
    EXPECT_EQ(screen->frame(), Rect(0, 0, 320, 431));
    // Shown again before the slide down ends: it stays.
    bar->hideTabBar();
    // The first slide has not ended yet. Whatever it does at its end must not hide a bar that has
    // been shown again in the meantime, so the test runs past that moment.
    bar->showTabBar();
    run(0.5);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(bHideStopped);
}

TEST_F(TabBarTest, TheSegmentedViewTakesItsDefaults)
{
    for (bool bLarge : {false, true}) {
        // The query stands in for the real screen and must be set before the view is made, because
        // the view picks its height then: the 10 asked for becomes 33, or 40 on a large screen.
        VRDashboardScreen::setQuery([bLarge] {
            VRDashboardScreen::Facts facts;
            facts.bLargeScreen = bLarge;
            return facts;
        });
        Ref<VRSegmentedView> view = VRSegmentedView::viewWithFrame({5, 6, 300, 10});
        EXPECT_EQ(view->frame(), Rect(5, 6, 300, bLarge ? 40 : 33));
        EXPECT_EQ(view->style(), 1);
        EXPECT_EQ(view->activeTextColor(), Colour::grey(98.0 / 255));
        EXPECT_EQ(view->leftPadding(), -1);
        EXPECT_EQ(view->rightPadding(), -3);
        EXPECT_EQ(view->overlap(), -1);
        EXPECT_EQ(view->labelPadding(), Rect(31, 1, 0, 0));
        EXPECT_EQ(view->badgeOffset(), (Point{-10, 2}));
        ASSERT_NE(view->inactiveItemBackgroundImage(), nullptr);
        EXPECT_EQ(view->inactiveItemBackgroundImage()->leftCapWidth(), 27);
        EXPECT_EQ(view->activeItemBackgroundImage()->height(), bLarge ? 40 : 33);
        EXPECT_EQ(view->dividerImage(), nullptr);
        // Two segments: (300 + 1 + 3 + 1) / 2 each, starting one point left.
        view->addSegmentNamed("Pending", nullptr, nullptr, nullptr);
        view->addSegmentNamed("History", nullptr, nullptr, nullptr);
        view->layoutIfNeeded();
        EXPECT_EQ(view->items()[0]->frame().origin.x, -1);
        // 152.5 - 1 = 151.5, which std::round takes to 152.
        EXPECT_EQ(view->items()[1]->frame().origin.x, std::round(152.5 - 1));
        EXPECT_EQ(view->items()[0]->nameLabel()->font().pointSize(), 14);
        EXPECT_EQ(view->items()[0]->backgroundView()->frame().size.width, view->items()[0]->frame().size.width - 1);
    }
}

// A page with tabs written down as the header calls them.
class HeaderPage final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    void pending() { calls.push_back("pending"); }
    void history() { calls.push_back("history"); }
    std::vector<std::string> calls;
};

const ClassInfo& HeaderPage::staticClass()
{
    // The actions are registered under names that differ from the methods: "reloadPending" runs
    // pending(). A selector finds them by the registered name, so that is the one to use in
    // addTab.
    return defineClassOnce<HeaderPage, Object>("TestHeaderPage", [](ClassInfo& cls) {
        cls.action<&HeaderPage::pending>("reloadPending");
        cls.action<&HeaderPage::history>("reloadHistory");
    });
}

TEST_F(TabBarTest, TheTabbedPageHeaderFromItsFileCallsTheTappedTabsActionOnItsTarget)
{
    Ref<ViewController> loaded = VRControllerLoader::load("TabbedPageHeader", nullptr);
    auto* header = dynamic_cast<VRTabbedPageHeaderController*>(loaded.get());
    ASSERT_NE(header, nullptr) << "TabbedPageHeaderControllerVr.nib is installed";
    ASSERT_NE(header->tabBar(), nullptr);
    EXPECT_NE(dynamic_cast<VRSegmentedView*>(header->tabBar()), nullptr);
    EXPECT_EQ(header->tabBar()->delegate(), header);
    auto page = makeRef<HeaderPage>();
    // The target is set before the first tab is added, so the empty call list below shows that the
    // header chose not to call the page, not that it had none.
    header->setCallbackTarget(page.get());
    header->addTab("Pending", Selector::named("reloadPending"));
    header->addTab("History", Selector::named("reloadHistory"));
    // The first tab shows without calling the page.
    EXPECT_TRUE(page->calls.empty());
    EXPECT_EQ(header->tabBar()->selectedTab()->name(), "Pending");
    auto table = View::make({0, 0, 300, 400});
    header->resizeView(table.get());
    // The header takes the width of the given view and keeps its own height of 33.
    EXPECT_EQ(header->view()->frame(), Rect(0, 0, 300, 33));
    m_pWindow->addSubview(header->view());
    m_pWindow->layoutIfNeeded();
    tap(*header->tabBar()->items()[1]);
    tap(*header->tabBar()->items()[0]);
    EXPECT_EQ(page->calls, (std::vector<std::string>{"history", "pending"}));
    // Only taps reach the page; showing a tab from code changes the selection and leaves the list
    // at two calls.
    header->showTab("History");
    EXPECT_EQ(page->calls.size(), 2u);
    header->setBadgeValue(2, "History");
    EXPECT_EQ(header->tabBar()->items()[1]->badgeView()->value(), 2);
    // page is declared after loaded and so is destroyed first; clearing the target keeps the
    // header from pointing at a page that is gone. The view is taken out because the window
    // outlives the header.
    header->setCallbackTarget(nullptr);
    header->view()->removeFromSuperview();
}

// A page bringing its own bottom view.
class BottomPage : public VRViewController, public VRCustomBottomView {
public:
    // Returns no view, yet the bar still slides away for this page: what counts is that the page
    // implements VRCustomBottomView.
    View* getBottomView() override { return nullptr; }
};

class TabBarSlideTest : public TabBarTest {
protected:
    // A tab bar controller whose one tab holds a navigation stack with a plain root page.
    void build(bool bLarge)
    {
        // Set before the controller is made, so that everything built after it sees the same
        // screen size.
        VRDashboardScreen::setQuery([bLarge] {
            VRDashboardScreen::Facts facts;
            facts.bLargeScreen = bLarge;
            return facts;
        });
        m_pController = makeRef<VRTabBarController>(Rect{0, 0, 320, 480});
        m_pController->addViewController("TabStack", "Stack", "", "", "");
        m_pController->showInWindow(*m_pWindow);
        m_pController->showTabAtIndex(0);
        // Works only after showTabAtIndex, since a tab has no view controller until it is first
        // shown.
        m_pNavigation.reset(dynamic_cast<VRNavigationController*>(m_pController->tabBar().selectedViewController()));
        ASSERT_TRUE(m_pNavigation);
        run(0.5);
    }
    void TearDown() override
    {
        // The controller leaves the window before the base class runs the clock for the last time.
        // The check covers a test that ends before build has made one.
        if (m_pController)
            m_pController->removeFromWindow();
        TabBarTest::TearDown();
    }
    // The frame gives where the bar is going, even in the middle of a slide; the place on screen
    // is in presentationFrame().
    double barY() { return m_pController->tabBar().frame().origin.y; }
    Ref<VRTabBarController> m_pController;
    Ref<VRNavigationController> m_pNavigation;
};

// Down means from 431 to 480, the bar's 49 points, and the stack grows by as much. The second page
// of this kind must not add another 49, and popping it still leaves such a page on top, so the bar
// returns only with the second pop. Pages are 44 points shorter than the stack: 436 with the bar
// away, 387 with it back.
TEST_F(TabBarSlideTest, APageWithItsOwnBottomViewSlidesTheBarDownOnceAndPoppingBackSlidesItUp)
{
    build(false);
    EXPECT_EQ(barY(), 431);
    View* stackView = m_pNavigation->view();
    EXPECT_EQ(stackView->frame().size.height, 431);
    auto first = makeRef<BottomPage>();
    m_pNavigation->pushViewController(first.get(), true);
    run(1);
    EXPECT_EQ(barY(), 480);
    EXPECT_EQ(stackView->frame().size.height, 480);
    EXPECT_EQ(first->view()->frame().size.height, 480 - 44);
    auto second = makeRef<BottomPage>();
    m_pNavigation->pushViewController(second.get(), true);
    run(1);
    EXPECT_EQ(barY(), 480);
    EXPECT_EQ(stackView->frame().size.height, 480);
    m_pNavigation->popViewControllerAnimated(true);
    run(1);
    EXPECT_EQ(barY(), 480);
    m_pNavigation->popViewControllerAnimated(true);
    run(1);
    EXPECT_EQ(barY(), 431);
    EXPECT_EQ(stackView->frame().size.height, 431);
    EXPECT_EQ(m_pNavigation->topViewController()->view()->frame().size.height, 431 - 44);
}

TEST_F(TabBarSlideTest, TheSlideIsAnimatedAndOnALargeScreenGoesFurther)
{
    build(true);
    auto page = makeRef<BottomPage>();
    m_pNavigation->pushViewController(page.get(), true);
    // The two slides run one after the other. At 0.36 s the bar's frame already has its end value,
    // 431 + 49 + 376 + 29 = 885, while its place on screen is still short of it; another 0.4 s
    // brings the two together.
    run(0.36);  // the push's slide ends; the bar's starts
    EXPECT_EQ(barY(), 431 + 49 + 376 + 29);
    EXPECT_LT(m_pController->tabBar().presentationFrame().origin.y, barY());
    run(0.4);
    EXPECT_EQ(m_pController->tabBar().presentationFrame().origin.y, barY());
    m_pNavigation->popViewControllerAnimated(false);
    run(0.5);
    EXPECT_EQ(barY(), 431);
}

TEST_F(TabBarSlideTest, ThePatternedBackgroundLiesBehindThePages)
{
    build(false);
    VRPatternedGradientView* background = m_pNavigation->backgroundView();
    ASSERT_NE(background, nullptr);
    // The first subview is the one furthest back, so pages pushed later cover the background.
    EXPECT_EQ(m_pNavigation->view()->subviews().front().get(), background);
    EXPECT_EQ(background->gradient()->start, Colour::grey(128.0 / 255));
    m_pNavigation->hideBackground();
    // Hiding takes the view out of the stack's view. It is read through a plain pointer here, so
    // the controller has to keep it alive after the removal.
    EXPECT_EQ(background->superview(), nullptr);
}

} // namespace
