// The tabbed dashboard: its tabs (order, titles, pictures' state, badges), its layout, the offline
// switch, and the news ticker's timing and round robin on the virtual clock.
#include "DashboardTestSupport.h"

#include "Feeds/VRFeedResources.h"
#include "TabbedDashboard/VRTabbedDashboardController.h"
#include "TabbedDashboard/VRTabbedDashboardPageController.h"
#include "TabbedDashboard/VRTickerProxy.h"
#include "TabbedDashboard/VRTickerView.h"
#include "VRPaginatedSeries.h"
#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using platform::Ref;
using platform::makeRef;

namespace vrtest {
namespace {

// Builds real dashboards and checks what they show and do: tabs, frames, badges, going offline and
// online, the ticker and the first modal page. A test first sets the global state (reachability,
// counts, ticker messages, modal address), then calls made(), since the dashboard takes these up
// as it is built and loaded. The ticker tests move time by running m_loop, so no real waiting is
// involved. VRTickerProxy and the VudaRovod settings outlive a single dashboard, so some tests put
// them back at their end.
class TabbedDashboardTest : public DashboardTest {
protected:
    void SetUp() override
    {
        DashboardTest::SetUp();
        // The title expected of the first tab below.
        VudaRovod::sharedInstance()->mShortDisplayName = std::string("Ravelmoor");
    }

    // The proxy as if the service had answered with these tickers.
    static void tickers(const std::vector<std::string>& messages)
    {
        // Clears the earlier list first. An empty argument then still counts as a fetched list
        // with nothing in it, unlike a bare reset(), after which there is no list at all.
        VRTickerProxy::instance().reset();
        VRPaginatedSeries::Objects list;
        for (const std::string& message : messages) {
            Ref<VRTicker> ticker = makeRef<VRTicker>();
            ticker->m_sMessage = message;
            list.push_back(ticker);
        }
        // Hands the series straight to the proxy's reply handler, so no request is made.
        VRTickerProxy::instance()._tickerMessagesRecieved(VRPaginatedSeries::paginatedSeriesFromArray(list).get());
    }

    // Set counts, messages and reachability before calling this: the tests read badges and the
    // ticker's first text right after it.
    static Ref<VRTabbedDashboardController> made()
    {
        Ref<VRTabbedDashboardController> dashboard = makeRef<VRTabbedDashboardController>();
        (void)dashboard->view();  // the view loads: the tabs are added a second time
        return dashboard;
    }

    // Folds visibility and text into one string, so a table row can expect "hidden" or a number.
    static std::string badge(const VRTabBarItem& item)
    {
        return item.badgeView()->isHidden() ? "hidden" : item.badgeView()->valueLabel()->text();
    }
};

TEST_F(TabbedDashboardTest, ThreeTabsInOrderEachOnceWithTheirTitlesAndScreens)
{
    Ref<VRTabbedDashboardController> dashboard = made();
    const auto& items = dashboard->tabBarItems();
    // Stops the test here on a wrong count, since the loop below indexes three items. A count of
    // six would mean that the second adding had doubled the tabs.
    ASSERT_EQ(items.size(), 3u);
    struct Row {
        const char* screen;
        const char* title;
        std::optional<std::string> beforeApproval;
        bool bDisabledPicture;
    };
    const Row rows[] = {
        {"GameProfile", "Ravelmoor", std::string("EnableVudaRovodInDashboard"), false},
        {"MyVarod", "Ve Vodud", std::nullopt, true},
        {"GameDiscovery", "Games", std::nullopt, true},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].screen);
        EXPECT_EQ(items[i]->viewControllerName(), std::optional<std::string>(rows[i].screen));
        EXPECT_EQ(items[i]->name(), rows[i].title);
        EXPECT_EQ(items[i]->vudaRovodDisabledViewControllerName(), rows[i].beforeApproval);
    }
}

TEST_F(TabbedDashboardTest, TheTickerSitsAboveTheTabsAndTheBarIs36HighInStyle2)
{
    Ref<VRTabbedDashboardController> dashboard = made();
    const platform::ui::Rect bounds = VudaRovod::getDashboardBounds();
    const double w = bounds.size.width;
    const double h = bounds.size.height;
    EXPECT_EQ(dashboard->view(), dashboard->hostView());
    EXPECT_EQ(dashboard->tickerView()->frame(), (platform::ui::Rect{0, 0, w, 24}));
    // The ticker takes the top 24 points and the container the rest.
    EXPECT_EQ(dashboard->containerView().frame(), (platform::ui::Rect{0, 24, w, h - 24}));
    // The bar's y is measured inside the container, hence the 24 taken off. With h = 480 the
    // container is 456 high and the bar starts at 420, so it ends at the container's bottom edge.
    EXPECT_EQ(dashboard->tabBar().frame(), (platform::ui::Rect{0, h - 24 - 36, w, 36}));
    EXPECT_EQ(dashboard->tabBar().style(), 2);
    EXPECT_NEAR(dashboard->tabBar().badgeOffset().x, 5.8, 1e-9);
    EXPECT_NEAR(dashboard->tabBar().badgeOffset().y, -5.8, 1e-9);
    EXPECT_FALSE(dashboard->tabBar().changeZOrderOnTap());
    EXPECT_FALSE(dashboard->tabBar().pulse());
    // The ticker is in front of the tabs.
    EXPECT_EQ(dashboard->hostView()->subviews().back().get(), dashboard->tickerView());
    // Portrait on a small screen: nothing eats the touches by the close button.
    EXPECT_EQ(dashboard->touchEater(), nullptr);
}

TEST_F(TabbedDashboardTest, BadgesAreUnsignedSumsAndHiddenAtZero)
{
    struct Row {
        uint32_t challenges, friends, inboxIm;
        const char* first;
        const char* second;
    };
    const Row rows[] = {
        {0, 0, 0, "hidden", "hidden"},
        {2, 0, 0, "2", "hidden"},
        {2, 1, 4, "2", "5"},
        {0, 0, 7, "hidden", "7"},
        // Summed wide, not wrapped to 32 bits: more than a badge has room for (the whole number's
        // badge would be wider than its tab).
        {0, 4'000'000'000u, 1'000'000'000u, "hidden", "99+"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.first);
        // The counts are set before the dashboard is made, and each row makes a new one, so
        // nothing carries over from the row before.
        VudaRovod::setUnviewedChallengesCount(row.challenges);
        VudaRovod::setPendingFriendsCount(row.friends);
        // Only the first of the three unread counts is used here; it is added to the pending
        // friends on the second tab (1 + 4 = 5).
        VudaRovod::setUnreadIMCount(row.inboxIm, 0, 0);
        Ref<VRTabbedDashboardController> dashboard = made();
        const auto& items = dashboard->tabBarItems();
        EXPECT_EQ(badge(*items[0]), row.first);
        EXPECT_EQ(badge(*items[1]), row.second);
        EXPECT_EQ(badge(*items[2]), "hidden");
        // One operand is widened before the addition. The last row gives 5,000,000,000, where a
        // 32-bit sum would wrap to 705,032,704.
        EXPECT_EQ(items[1]->badgeView()->count(), uint64_t{row.friends} + row.inboxIm);
        if (std::string(row.second) == "99+") {
            const VRBadgeView& shown = *items[1]->badgeView();
            // The badge's width beyond its label. Adding it to the width of the full number gives
            // the badge that number would need, which must be wider than one tab (a third of the
            // bar) for "99+" to be justified.
            const double margins = shown.frame().size.width - shown.valueLabel()->bounds().size.width;
            const std::string whole = std::to_string(shown.count());
            const double tabWidth = dashboard->tabBar().frame().size.width / static_cast<double>(items.size());
            EXPECT_GT(shown.valueLabel()->font().widthOf(whole) + margins, tabWidth) << whole;
        }
    }
}

TEST_F(TabbedDashboardTest, OfflineOnlyTheGamesTabWorksAndOnlineEnablesRebuildsAndRefreshes)
{
    // Must come before made(), so that the dashboard is built in its offline state.
    setReachable(false);
    Ref<VRTabbedDashboardController> dashboard = made();
    dashboard->showTabViewControllerNamed(VRTabbedDashboardController::offlineTab());
    const auto& items = dashboard->tabBarItems();
    struct Row {
        const char* screen;
        bool bOfflineDisabled;
    };
    const Row rows[] = {{"GameProfile", false}, {"MyVarod", true}, {"GameDiscovery", true}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].screen);
        EXPECT_EQ(items[i]->isDisabled(), rows[i].bOfflineDisabled);
    }
    // A tap on a disabled tab does nothing.
    items[1]->didTapTabItem();
    items[2]->didTapTabItem();
    // Both taps above hit disabled tabs, so the first is still selected.
    EXPECT_EQ(dashboard->tabBar().selectedTab(), items[0].get());
    const Ref<platform::ui::ViewController> offlinePage(items[0]->viewController());  // kept: its address stays its own
    ASSERT_NE(offlinePage, nullptr);

    // Changed after the dashboard was made, so the badges "2" and "1" below can only come from a
    // refresh on going online.
    VudaRovod::setUnviewedChallengesCount(2);
    VudaRovod::setPendingFriendsCount(1);
    setReachable(true);
    VRTabbedDashboardController::setOnlineMode(dashboard.get());
    for (const auto& item : items)
        EXPECT_FALSE(item->isDisabled());
    // The selected game tab was rebuilt at once for the online state.
    ASSERT_NE(items[0]->viewController(), nullptr);
    EXPECT_NE(items[0]->viewController(), offlinePage.get());
    EXPECT_EQ(badge(*items[0]), "2");
    EXPECT_EQ(badge(*items[1]), "1");
    // The same tap that did nothing offline now selects the tab.
    items[1]->didTapTabItem();
    EXPECT_EQ(dashboard->tabBar().selectedTab(), items[1].get());

    // And through the facade's name, offline again.
    platform::ClassRegistry::instance().find("VRTabbedDashboardController")
        ->performClassAction(platform::Selector::named("setOfflineMode:"), dashboard.get());
    // The action was found by class name and selector, with the dashboard as its argument, and has
    // to disable the same two tabs as before.
    EXPECT_TRUE(items[1]->isDisabled());
    EXPECT_TRUE(items[2]->isDisabled());
}

TEST_F(TabbedDashboardTest, EachTabShowsAPlaceholderUntilItsPageExistsAndOnlyTheSelectedTabIsShown)
{
    Ref<VRTabbedDashboardController> dashboard = made();
    for (const char* screen : {"MyVarod", "GameDiscovery", "GameProfile"}) {
        SCOPED_TRACE(screen);
        dashboard->showTabViewControllerNamed(screen);
        auto* stack = dynamic_cast<VRTabbedDashboardPageController*>(dashboard->tabBar().selectedViewController());
        ASSERT_NE(stack, nullptr);
        // A tab whose page this build has shows that page, the others the placeholder.
        if (const platform::ClassInfo* own = VRControllerLoader::getControllerClass(screen)) {
            ASSERT_NE(stack->topViewController(), nullptr);
            // A subclass of the registered class passes too.
            EXPECT_TRUE(stack->topViewController()->isKindOf(*own));
        } else {
            auto* page = dynamic_cast<VRTabPlaceholderController*>(stack->topViewController());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->pageName(), screen);
        }
        for (const auto& item : dashboard->tabBarItems()) {
            // A tab that has no controller yet, or one of another type, fails the cast and is
            // skipped. Of the rest, just the selected stack may report that it is not in a hidden
            // tab.
            if (auto* tab = dynamic_cast<VRNavigationController*>(item->viewController())) {
                EXPECT_EQ(tab->isInHiddenTab(), tab != stack);
            }
        }
    }
}

TEST_F(TabbedDashboardTest, AMessageScrollsAt75PointsASecond)
{
    // The text travels its own width plus the view's: (225 + 320) / 75 = 7.267 seconds, within the
    // tolerance of 7.27.
    EXPECT_NEAR(VRTickerView::scrollSecondsFor(225, 320), 7.27, 0.005);

    // The view is tested alone, with no delegate and a single text.
    Ref<VRTickerView> ticker = VRTickerView::initWithDelegate(nullptr, {0, 0, 320, 24});
    ticker->setText("Welcome to the valley of the towers");
    ASSERT_TRUE(ticker->scrollInProgress());
    const double width = ticker->label()->frame().size.width;
    ASSERT_GT(width, 0);
    EXPECT_NEAR(ticker->scrollSeconds(), (width + 320) / 75.0, 1e-9);
    // It starts at the right edge and has moved 75 points after a second.
    m_loop.run(1.0);
    // Centre minus half the width is the text's left edge: 320 at the start, 245 after one second.
    EXPECT_NEAR(ticker->label()->presentationCenter().x - width / 2, 320 - 75, 1.0);
    // Runs to 0.05 seconds before the end, where the text must still be moving; the 0.1 seconds
    // after that carry it 0.05 past the end.
    m_loop.run(ticker->scrollSeconds() - 1.0 - 0.05);
    EXPECT_TRUE(ticker->scrollInProgress());
    m_loop.run(0.1);
    EXPECT_FALSE(ticker->scrollInProgress());
}

TEST_F(TabbedDashboardTest, MessagesComeRoundRobinAndOneArrivingMidScrollIsSkipped)
{
    tickers({"Welcome", "Second", "Third"});
    Ref<VRTabbedDashboardController> dashboard = made();
    VRTickerView* ticker = dashboard->tickerView();
    // The first message is already on show once the dashboard is made.
    std::vector<std::string> shown{ticker->text()};
    const auto next = [&] {
        // The length is read from the message now scrolling, before the loop runs. The extra 0.05
        // seconds let it finish and the next one start, but are far too short for that one to end.
        m_loop.run(ticker->scrollSeconds() + 0.05);
        shown.push_back(ticker->text());
    };
    next();
    next();
    next();
    EXPECT_EQ(shown, (std::vector<std::string>{"Welcome", "Second", "Third", "Welcome"}));

    // "Second" arrives while "Welcome" scrolls: dropped, and the index has moved past it.
    ASSERT_TRUE(ticker->scrollInProgress());
    VRTickerProxy::getNextMessage(dashboard.get());
    EXPECT_EQ(ticker->text(), "Welcome");
    // The index points at the message to hand out next. It was 1 after the second "Welcome";
    // handing out "Second" moved it to 2 although the busy ticker dropped the text, so "Third"
    // follows.
    EXPECT_EQ(VRTickerProxy::instance().currMessageIndex(), 2u);
    next();
    EXPECT_EQ(shown.back(), "Third");
}

TEST_F(TabbedDashboardTest, AnEmptyListStopsTheTickerAndAnUnfetchedOneWaitsForTheFetch)
{
    // A fetched list with no messages: the ticker stays still with an empty text.
    tickers({});
    Ref<VRTabbedDashboardController> dashboard = made();
    EXPECT_FALSE(dashboard->tickerView()->scrollInProgress());
    EXPECT_EQ(dashboard->tickerView()->text(), "");

    // Offline the list is not fetched: the dashboard waits, and is forgotten when it goes.
    VRTickerProxy::instance().reset();
    setReachable(false);
    {
        Ref<VRTabbedDashboardController> waiting = made();
        // The cast gives the address of the recipient base inside the controller, the pointer type
        // that the proxy holds.
        EXPECT_EQ(VRTickerProxy::instance().recipient(), static_cast<VRTickerProxyRecipient*>(waiting.get()));
        EXPECT_FALSE(VRTickerProxy::instance().tickerMessages().has_value());
    }
    // The dashboard went with the block above, and the proxy must not keep pointing at it.
    EXPECT_EQ(VRTickerProxy::instance().recipient(), nullptr);
    // A reply without a series, arriving when nobody waits, has to be taken quietly; the check is
    // that the call returns.
    VRTickerProxy::instance()._tickerMessagesRecieved(nullptr);
}

TEST_F(TabbedDashboardTest, QueuedMessagesGoFirst)
{
    tickers({"Old"});
    VRTickerProxy::queueNewMessage("New");
    EXPECT_EQ(*VRTickerProxy::instance().tickerMessages(), (std::vector<std::string>{"New", "Old"}));
    // The proxy is shared by the tests of this program, so the two messages are replaced by an
    // empty list.
    tickers({});
}

// The first modal page is a web navigation over the address resolved against the API host,
// inside the content frame and closing at its first page; none without an address.
TEST_F(TabbedDashboardTest, TheInitialModalPageIsAWebNavigationOverTheResolvedAddress)
{
    // Relative addresses resolve to the host's root with or without a leading slash, an absolute
    // one stays as it is, and an empty one counts as none.
    struct Case {
        std::optional<std::string> address;
        const char* resolved;  // null: no modal page
    };
    // The dashboard tests' service address (a closed port on this machine).
    const Case cases[] = {
        {std::string("web/intro"), "http://127.0.0.1:9/web/intro"},
        {std::string("/pages/webnav"), "http://127.0.0.1:9/pages/webnav"},
        {std::string("https://pages.example/pages/x"), "https://pages.example/pages/x"},
        {std::string(""), nullptr},
        {std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.value_or("(none)"));
        VudaRovod::setInitialDashboardModalContentURL(c.address);
        Ref<VRTabbedDashboardController> dashboard = made();
        platform::ui::ViewController* modal = dashboard->modalDashboardContentController();
        if (c.resolved == nullptr) {
            EXPECT_EQ(modal, nullptr);
            dashboard->_presentModalContentController();  // nothing to present, nothing happens
            continue;
        }
        ASSERT_NE(modal, nullptr);
        // Compared by class name, and the properties below are read through selectors, so the test
        // does not need the controller's own type.
        EXPECT_EQ(modal->classInfo().name(), "VRWebNavController");
        EXPECT_EQ(dashboard->modalContentAddress(), c.resolved);
        EXPECT_EQ(modal->perform("url")->description(), c.resolved);
        // A selector's result comes back as an object, with a truth value boxed in a Number, hence
        // the cast before boolValue().
        EXPECT_TRUE(static_cast<platform::Number&>(*modal->perform("useContentFrame")).boolValue());
        EXPECT_TRUE(static_cast<platform::Number&>(*modal->perform("dismissOnPopToRoot")).boolValue());
        EXPECT_EQ(modal->title(), "");
    }
    // The address is a global setting; clearing it keeps a modal page out of dashboards made
    // later.
    VudaRovod::setInitialDashboardModalContentURL(std::nullopt);
}

} // namespace
} // namespace vrtest
