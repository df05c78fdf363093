// Opening the dashboard: the launch's branches, the tab it opens at, the pages pushed on it and
// the pages opened directly.
#include "DashboardTestSupport.h"

#include "PageControllers/Challenges/VRChallengeListController.h"
#include "PageControllers/Chat/VRSelectChatRoomDefinitionController.h"
#include "PageControllers/GameLists/VRAchievementListController.h"

#include "Dashboard/VudaRovodDashboard.h"
#include "Notifications/VRNotificationData.h"
#include "Services/Offline/VROfflineService.h"
#include "USer/VRUser.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/AlertView.h"
#include "ui/StatusBar.h"

#include "ui/NavigationController.h"

#include <gtest/gtest.h>

namespace vrtest {
namespace {

using Strings = std::vector<std::string>;

// The game's notice delegate: the texts it is offered.
class NoticeListener final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    // Answers false whatever it is given, and keeps the text only when the object is notification
    // data. A test can therefore read what would have been shown while the notice itself is turned
    // down.
    platform::Ref<platform::Number> allowed(platform::Object* data)
    {
        if (const auto* notice = dynamic_cast<const VRNotificationData*>(data))
            m_texts.push_back(notice->notificationText());
        return platform::Number::fromBool(false);
    }
    Strings m_texts;
};

// The action name is the one the delegate is asked by, so it has to match to the letter, colon
// included. The C++ name of the method plays no part in that lookup.
const platform::ClassInfo& NoticeListener::staticClass()
{
    return platform::defineClassOnce<NoticeListener, Object>("VRDashboardTestNotices", [](platform::ClassInfo& cls) {
        cls.action<&NoticeListener::allowed>("isVudaRovodNotificationAllowed:");
    });
}

// Looks through the window's direct subviews only and gives the first alert in their order, or
// null when there is none. The pointer is borrowed from the view list, so it should be read before
// the alert can go.
platform::ui::AlertView* shownAlert(platform::ui::Window& window)
{
    for (const platform::Ref<platform::ui::View>& view : window.subviews())
        if (auto* alert = dynamic_cast<platform::ui::AlertView*>(view.get()))
            return alert;
    return nullptr;
}

using LaunchTest = DashboardTest;

// A stand-in under a real page's name would be refused or win by start-up order, so a test that
// opens the page could meet either. Each is found under its own name, and the pages the tests
// open are the real ones.
TEST_F(LaunchTest, TheStandInsTakeNoRealPagesName)
{
    // Comparing the pointer, not just the name, catches a second class registered under the same
    // name: the lookup would then give the other one's ClassInfo for one of the two.
    for (const platform::ClassInfo* standIn : dashboardStandInClasses()) {
        EXPECT_EQ(platform::ClassRegistry::instance().find(standIn->name()), standIn) << standIn->name();
        EXPECT_NE(standIn->name().find("StandIn"), std::string::npos) << standIn->name();
    }
    for (const char* name : {"VRGameProfileController", "VRLeaderboardController", "VRHighScoreController",
                             "VRAchievementListController", "VRWhosPlayingController", "VRImportFriendsController"}) {
        const platform::ClassInfo* page = platform::ClassRegistry::instance().find(name);
        // An assertion and not an expectation, because the next line goes through the pointer.
        ASSERT_NE(page, nullptr) << name;
        EXPECT_FALSE(page->isSubclassOf(RecordingPage::staticClass())) << name << " is a stand-in";
    }
}

TEST_F(LaunchTest, AnApprovedLoggedInPlayerGetsTheTabbedDashboardOverTheGame)
{
    launch();
    ASSERT_NE(root(), nullptr);
    ASSERT_NE(tabbed(), nullptr);
    EXPECT_EQ(dashboardCalls(), (Strings{"Root showController: VRStandInTabbedDashboardController"}));
    EXPECT_EQ(root()->m_sTransitionIn, "fromTop");
    EXPECT_EQ(root()->m_sTransitionOut, "fromBottom");
    EXPECT_EQ(root()->view()->superview(), m_pWindow.get());
    // No tab was asked for in this launch, so this is the default one.
    EXPECT_EQ(tabbed()->selectedTab(), "GameProfile");
    // The content fills the root's view; the phone's status bar goes.
    EXPECT_EQ(tabbed()->view()->frame(), root()->view()->bounds());
    EXPECT_TRUE(m_pWindow->statusBar().isStatusBarHidden());
    EXPECT_TRUE(VudaRovod::isShowingFullScreen());
    EXPECT_TRUE(VudaRovod::isDashboardHubOpen());
    EXPECT_EQ(VudaRovod::getTopLevelView(), tabbed()->view());
    // The first hook is sent within the launch itself. The second waits for the move-in to end,
    // which is why the same list is compared again after endAnimation().
    EXPECT_EQ(m_pGame->m_calls, (Strings{"dashboardWillAppear"}));

    endAnimation();
    EXPECT_EQ(m_pGame->m_calls, (Strings{"dashboardWillAppear", "dashboardDidAppear"}));
    EXPECT_EQ(VudaRovod::numberOfDashboardLaunches(), 1);
}

TEST_F(LaunchTest, WithoutATokenTheLoginFlowRunsWhenTheServerIsReachable)
{
    // The Ref is held by the test for its whole length, so the listener is there when the launch
    // offers its notice and its texts can be read afterwards.
    platform::Ref<NoticeListener> notices = platform::makeRef<NoticeListener>();
    m_pDelegates->setNotificationDelegate(notices.get());
    // Reachability is left as the fixture set it. The next test removes the credentials as well
    // but also cuts the server off, and that is the one difference that turns the notice into an
    // alert.
    m_pProvider->api().removeAllCredentials();
    launch();
    EXPECT_EQ(root(), nullptr);
    EXPECT_EQ(notices->m_texts, (Strings{"Unable to login to VudaRovod. Restart to try again."}));
    // The failed login speaks through the notice delegate. An alert here would mean that the
    // launch had taken the offline branch.
    EXPECT_EQ(shownAlert(*m_pWindow), nullptr);
}

TEST_F(LaunchTest, WithoutATokenOrAServerThePlayerIsToldToGoOnlineOnce)
{
    m_pProvider->api().removeAllCredentials();
    // Both conditions are needed for the alert: with the server reachable the login flow runs
    // instead, as the test above shows.
    setReachable(false);
    launch();
    EXPECT_EQ(root(), nullptr);
    platform::ui::AlertView* alert = shownAlert(*m_pWindow);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "No VudaRovod Account");
    EXPECT_EQ(alert->message(), "You must go online once and connect to the VudaRovod server.");
    // Checked before the title is read, so that index 0 is known to exist.
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
}

TEST_F(LaunchTest, TheInvalidUserCountsAsNoAccount)
{
    // The credentials stay in place here, so the launch has to look at the user as well as at the
    // token to end in the no-account branch.
    VudaRovod::setLocalUser(VRUser::invalidUser().get());
    setReachable(false);
    launch();
    EXPECT_EQ(root(), nullptr);
    EXPECT_NE(shownAlert(*m_pWindow), nullptr);
}

TEST_F(LaunchTest, BeforeApprovalTheApprovalScreenShowsInstead)
{
    m_defaults.remove(VudaRovod::kUserOptionApproval);
    setReachable(false);  // the approval screen made by name, not the web page
    launch("MyVarod", {"ImportFriends"});
    ASSERT_NE(root(), nullptr);
    // The size is asserted first because the next check reads element 0. One call also means that
    // the approval screen was not followed by the dashboard itself.
    ASSERT_EQ(dashboardCallsStartingWith("Root").size(), 1u);
    // The screen inside its navigation, inside the intro frame.
    EXPECT_EQ(dashboardCallsStartingWith("Root")[0], "Root showController: VRIntroNavigationController");
    EXPECT_EQ(tabbed(), nullptr);
}

TEST_F(LaunchTest, OfflineLeaderboardsOpenTheOfflineTabEvenWithoutApproval)
{
    addOfflineLeaderboard("7");
    m_defaults.remove(VudaRovod::kUserOptionApproval);
    m_pProvider->api().removeAllCredentials();
    // With the approval, the credentials and the bootstrap all gone, the saved leaderboard is what
    // still lets the dashboard open. Without it, a missing approval leads to the approval screen
    // and a missing token to a login or an alert.
    VudaRovod::setSuccessfullyBootstrapped(false);
    // MyVarod with a page on it is asked for on purpose: the offline tab must win over the
    // requested tab, and the page must not be pushed.
    launch("MyVarod", {"ImportFriends"});
    ASSERT_NE(tabbed(), nullptr);
    EXPECT_EQ(tabbed()->selectedTab(), "GameProfile");
    // Not approved: the game's tab shows the page that offers to enable the service.
    EXPECT_EQ(tabbed()->selectedPages(), (Strings{"EnableVudaRovodInDashboard"}));
}

TEST_F(LaunchTest, OfflineTheOfflineTabShowsAndTheRequestedPagesAreIgnored)
{
    // The account and the approval stay as the fixture set them, so being offline is the one thing
    // that changes the result. Online, the same launcher opens MyVarod with Find Friends on it.
    setReachable(false);
    VudaRovod::launchDashboardWithFindFriendsPage();
    ASSERT_NE(tabbed(), nullptr);
    EXPECT_EQ(tabbed()->selectedTab(), "GameProfile");
    EXPECT_EQ(tabbed()->selectedPages(), (Strings{"GameProfile"}));
}

TEST_F(LaunchTest, TheTabIsTheOneAskedForElseTheBootstrapsFirstScreenElseTheDefault)
{
    struct Case {
        const char* asked;
        const char* initial;  // the bootstrap's first screen, or null
        const char* shown;
    };
    // The first case gives both a tab and a first screen, and the asked GameDiscovery wins over
    // MyVarod. The second leaves the choice to the bootstrap. The last two end at GameProfile.
    for (const Case& c : {Case{"GameDiscovery", "MyVarod", "GameDiscovery"}, Case{"", "MyVarod", "MyVarod"},
                          Case{"", "", "GameProfile"}, Case{"", nullptr, "GameProfile"}}) {
        // A null in the table becomes an absent value, so the case with no first screen at all is
        // tried as well as the one with an empty name.
        VudaRovod::setInitialDashboardScreen(c.initial != nullptr ? std::optional<std::string>(c.initial) : std::nullopt);
        launch(c.asked);
        ASSERT_NE(tabbed(), nullptr);
        EXPECT_EQ(tabbed()->selectedTab(), c.shown) << "asked '" << c.asked << "'";
        // Each round closes the dashboard and lets the animation finish. A launch with the hub
        // still open would reuse the standing dashboard and not go through a fresh opening.
        VudaRovod::dismissDashboard();
        endAnimation();
    }
}

TEST_F(LaunchTest, PagesArePushedInOrderOnTheTabWithTheGameContext)
{
    // The first flag is whether the game has achievements. Without it the pushes would stop at the
    // first page, as the next test shows.
    setGameHas(true, true);
    launch("GameProfile", {"AchievementList", "ChallengeList"});
    ASSERT_NE(tabbed(), nullptr);
    EXPECT_EQ(tabbed()->selectedPages(), (Strings{"GameProfile", "Achievements", "Challenges"}));
    // One context change for each pushed page: two pages were asked for, so two calls, both with
    // the profile page's info for game 7.
    EXPECT_EQ(dashboardCallsStartingWith("TabStack changeGameContext:"),
              (Strings{"TabStack changeGameContext: VRGameProfilePageInfo#7", "TabStack changeGameContext: VRGameProfilePageInfo#7"}));
    // The game's profile page prepared each page for the game: the achievements list and the
    // challenges list.
    auto* stack = dynamic_cast<platform::ui::NavigationController*>(tabbed()->tabBar().selectedViewController());
    ASSERT_NE(stack, nullptr);
    // Guards the indexes below. Entry 0 is the tab's own first page, so the pushed pages start at
    // 1.
    ASSERT_EQ(stack->viewControllers().size(), 3u);
    auto* achievements = dynamic_cast<VRAchievementListController*>(stack->viewControllers()[1].get());
    ASSERT_NE(achievements, nullptr);
    EXPECT_EQ(achievements->applicationId(), std::optional<std::string>("7"));
    auto* challenges = dynamic_cast<VRChallengeListController*>(stack->viewControllers()[2].get());
    ASSERT_NE(challenges, nullptr);
    EXPECT_EQ(challenges->clientApplicationId(), std::optional<std::string>("7"));
    // The list type is set while the page is prepared; the launch arguments name the page and
    // nothing more.
    EXPECT_EQ(challenges->listType(), VRChallengeListController::kPending);
}

TEST_F(LaunchTest, AGameWithoutAchievementsStopsThePushesAtTheAchievementsPage)
{
    // The challenges are available here, yet their page is missing from the result. The pushes end
    // at the refused achievements page and do not go on to the next name.
    setGameHas(false, true);
    launch("GameProfile", {"Leaderboard", "AchievementList", "ChallengeList"});
    ASSERT_NE(tabbed(), nullptr);
    EXPECT_EQ(tabbed()->selectedPages(), (Strings{"GameProfile", "Leaderboards"}));
}

TEST_F(LaunchTest, AnElementThatGivesNoPageIsSkipped)
{
    // Unlike the refused achievements page above, a name that makes no page does not end the
    // pushes: ImportFriends still arrives after it.
    launch("MyVarod", {"NoSuchPage", "ImportFriends"});
    ASSERT_NE(tabbed(), nullptr);
    EXPECT_EQ(tabbed()->selectedTab(), "MyVarod");
    EXPECT_EQ(tabbed()->selectedPages(), (Strings{"MyVarod", "Find Friends"}));
}

TEST_F(LaunchTest, TheHighScorePageOfAKnownLeaderboardFollowsTheList)
{
    // The saved board 7 supplies the title "Board 7" that is expected on the last page.
    addOfflineLeaderboard("7");
    VudaRovod::launchDashboardWithHighscorePage("7");
    ASSERT_NE(tabbed(), nullptr);
    // The high-score page itself, titled with the board it was given.
    EXPECT_EQ(tabbed()->selectedPages(), (Strings{"GameProfile", "Leaderboards", "Board 7"}));
    auto* stack = dynamic_cast<platform::ui::NavigationController*>(tabbed()->tabBar().selectedViewController());
    ASSERT_NE(stack, nullptr);
    // The title alone could come from another page, so the class is checked by name as well.
    EXPECT_EQ(stack->topViewController()->classInfo().name(), "VRHighScoreController");
}

TEST_F(LaunchTest, AnUnknownLeaderboardIdPushesNothingAfterTheList)
{
    // Board 7 is known and 8 is asked for, so the lookup runs against a list that isn't empty. The
    // leaderboard list still opens; only the high-score page after it is left out.
    addOfflineLeaderboard("7");
    VudaRovod::launchDashboardWithHighscorePage("8");
    ASSERT_NE(tabbed(), nullptr);
    EXPECT_EQ(tabbed()->selectedPages(), (Strings{"GameProfile", "Leaderboards"}));
}

TEST_F(LaunchTest, TheDirectPagesOpenTheirTabsAndPages)
{
    setGameHas(true, true);
    struct Case {
        void (*open)();
        const char* tab;
        Strings pages;
    };
    // Launchers without arguments fit this table as plain function pointers. The store page takes
    // an id, so it is tried separately below.
    const Case cases[] = {
        {&VudaRovod::launchDashboardWithListLeaderboardsPage, "GameProfile", {"GameProfile", "Leaderboards"}},
        {&VudaRovod::launchDashboardWithAchievementsPage, "GameProfile", {"GameProfile", "Achievements"}},
        {&VudaRovod::launchDashboardWithChallengesPage, "GameProfile", {"GameProfile", "Challenges"}},
        {&VudaRovod::launchDashboardWithWhosPlayingPage, "GameProfile", {"GameProfile", "Who's Playing"}},
        {&VudaRovod::launchDashboardWithFindFriendsPage, "MyVarod", {"MyVarod", "Find Friends"}},
        {&VudaRovod::launchDashboardWithForumsPage, "GameProfile", {"GameProfile", "Forums"}},
        {&VudaRovod::launchDashboardWithSwitchUserPage, "MyVarod", {"MyVarod", "Switch User"}},
        {&VudaRovod::launchDashboardWithListGameChatRoomsPage, "GameProfile", {"GameProfile", "Chat Rooms"}},
    };
    for (const Case& c : cases) {
        c.open();
        // An assertion inside the loop ends the whole test, so the rounds after a failed opening
        // don't run on a null dashboard.
        ASSERT_NE(tabbed(), nullptr);
        EXPECT_EQ(tabbed()->selectedTab(), c.tab);
        EXPECT_EQ(tabbed()->selectedPages(), c.pages);
        VudaRovod::dismissDashboard();
        endAnimation();
    }
    // The game's page in the store opens the games tab (its page is made by its own class).
    VudaRovod::launchDashboardWithiPurchasePage("12");
    ASSERT_NE(tabbed(), nullptr);
    EXPECT_EQ(tabbed()->selectedTab(), "GameDiscovery");
    VudaRovod::dismissDashboard();
    endAnimation();
    // The chat room launchers open the game tab on the rooms they ask for: the game's own
    // (developer and application rooms), or the global ones, which the game tab's preparation of
    // its pages leaves as the launcher chose them.
    struct Rooms {
        void (*open)();
        bool bGlobal, bDeveloper, bApplication;
    };
    // The flags are in the order global, developer, application. The two rows are exact opposites,
    // so a launcher that left the page at one fixed setting would fail in one of the rounds.
    for (const Rooms& c : {Rooms{&VudaRovod::launchDashboardWithListGameChatRoomsPage, false, true, true},
                           Rooms{&VudaRovod::launchDashboardWithListGlobalChatRoomsPage, true, false, false}}) {
        c.open();
        ASSERT_NE(tabbed(), nullptr);
        EXPECT_EQ(tabbed()->selectedTab(), "GameProfile");
        auto* stack = dynamic_cast<platform::ui::NavigationController*>(tabbed()->tabBar().selectedViewController());
        ASSERT_NE(stack, nullptr);
        // The rooms page is the last one pushed, so it is on top of the stack.
        auto* rooms = dynamic_cast<VRSelectChatRoomDefinitionController*>(stack->topViewController());
        ASSERT_NE(rooms, nullptr);
        EXPECT_EQ(rooms->includeGlobalRooms(), c.bGlobal);
        EXPECT_EQ(rooms->includeDeveloperRooms(), c.bDeveloper);
        EXPECT_EQ(rooms->includeApplicationRooms(), c.bApplication);
        VudaRovod::dismissDashboard();
        endAnimation();
    }
}

TEST_F(LaunchTest, TheForumsPageDoesNothingWhileUserContentIsDisabled)
{
    // Set on the live instance, so it must come before the launcher is called. With it left off,
    // the same launcher opens the game tab with Forums on it, as in the table above.
    VudaRovod::sharedInstance()->mDisableUGC = true;
    VudaRovod::launchDashboardWithForumsPage();
    EXPECT_EQ(root(), nullptr);
    EXPECT_TRUE(dashboardCalls().empty());
}

TEST_F(LaunchTest, LaunchingWithTheHubOpenShowsTheTabAtItsRoot)
{
    launch("MyVarod", {"ImportFriends"});
    endAnimation();
    // Kept to compare identity: the second launch must come back to this same object and not build
    // a new one.
    TabbedDashboardStandIn* first = tabbed();
    launch("MyVarod");
    EXPECT_EQ(tabbed(), first);
    // Find Friends was on this tab after the first launch. The second launch names no pages, and
    // the tab goes back to its first page.
    EXPECT_EQ(tabbed()->selectedPages(), (Strings{"MyVarod"}));
    // Still the one call from the first launch. Showing the content again would have added
    // another.
    EXPECT_EQ(dashboardCallsStartingWith("Root showController:").size(), 1u);
}

TEST_F(LaunchTest, TheLaunchDelegateIsTheGamesDelegateUntilTheDashboardGoes)
{
    // Held by the test so that its calls can still be read once the dashboard has gone and the
    // game's own delegate is back.
    platform::Ref<DashboardGameDelegate> other = platform::makeRef<DashboardGameDelegate>();
    VudaRovod::launchDashboardWithDelegate(other.get(), "", nullptr);
    EXPECT_EQ(VudaRovod::getDelegate(), other.get());
    EXPECT_EQ(other->m_calls, (Strings{"dashboardWillAppear"}));
    // Dismissed before the move-in has ended, so dashboardDidAppear is never sent and is missing
    // from the list below.
    VudaRovod::dismissDashboard();
    endAnimation();
    // The game's delegate comes back at the end of the closing. The other one still gets
    // dashboardDidDisappear, so it has to stay in place until that call is made.
    EXPECT_EQ(VudaRovod::getDelegate(), m_pGame.get());
    EXPECT_EQ(other->m_calls, (Strings{"dashboardWillAppear", "dashboardWillDisappear", "dashboardDidDisappear"}));
}

TEST_F(LaunchTest, WithoutAnInstanceNothingOpens)
{
    // The static entry points are called below with no instance behind them, and they have to cope
    // with that by doing nothing.
    VudaRovod::destroySharedInstance();
    launch();
    EXPECT_TRUE(dashboardCalls().empty());
    EXPECT_FALSE(VudaRovod::isShowingFullScreen());
    VudaRovod::createSharedInstance();  // for the fixture's tear-down
}

} // namespace
} // namespace vrtest
