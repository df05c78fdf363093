// The Ve Vodud hub, a player's profile, the follow toggle and the user rows against the
// stand-in service: badges and their sum on the tab, the visit of the player's own hub, the
// profile's summary lines for no, one and many friends and games, the friend button, the pending
// count after following or unfollowing, and the button and flags kept when the service refuses.
#include "HubTestSupport.h"

#include "PageControllers/Profile/VRMyVarodController.h"
#include "PageControllers/Profile/VRProfileController.h"
#include "PageControllers/Profile/VRUserCell.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "TabBar/VRTabBar.h"
#include "TabBar/VRTabBarItem.h"
#include "VRNSNotifications.h"
#include "VudaRovod.h"

#include "notify/NotificationCenter.h"
#include "ui/ImageView.h"

#include <gmock/gmock.h>

namespace {

using namespace platform;
using namespace platform::ui;
using namespace vrtest;
using ::testing::ElementsAre;

// The hub tests share one accessor, hub(), which shows the page by its controller name and returns
// it as its concrete class, so that tests can call its button actions directly and read its
// badges.
class MyVarodTest : public HubTest {
protected:
    VRMyVarodController& hub()
    {
        auto* page = dynamic_cast<VRMyVarodController*>(show("MyVarod"));
        // An ASSERT macro would not compile here: it returns without a value, and this method
        // returns a reference.
        EXPECT_NE(page, nullptr) << "MyVarod is the hub page";
        return *page;
    }
};

TEST_F(MyVarodTest, TheHubShowsBothCountsOnItsBadgesAndTellsTheServiceOfTheVisitToItsOwnHub)
{
    // Both counts are set before the page exists, so the badges have to pick them up when the page
    // is shown and not from a later change. The values differ, so swapped badges would be noticed.
    VudaRovod::setPendingFriendsCount(2);
    VudaRovod::setUnreadIMCount(3);
    VRMyVarodController& page = hub();
    ASSERT_NE(page.friendsBadge(), nullptr);
    ASSERT_NE(page.inboxBadge(), nullptr);
    EXPECT_EQ(page.friendsBadge()->value(), 2);
    EXPECT_EQ(page.inboxBadge()->value(), 3);
    // Waits for the visit to reach the service before counting; the count of 1 then shows that
    // showing the page tells it once.
    waitForRequests("/profiles/viewed_own");
    EXPECT_EQ(requestsTo("/profiles/viewed_own").size(), 1u);
    EXPECT_EQ(requestsTo("/profiles/viewed_own")[0].m_sMethod, "GET");
    // The buttons of the hub, in order.
    EXPECT_THAT(buttonTitles(*page.view()), ElementsAre("My Friends", "My Games", "Message Center", "Settings", "Help"));
    // The banner is the local player's, and a tap on it opens his profile.
    EXPECT_EQ(page.getBannerResource(), m_pLocal.get());
    EXPECT_EQ(page.bannerCellControllerName(), "PlayerBanner");
    // The tap's handler is called directly. The profile is pushed on the navigation, so top() is
    // read only after settle().
    page.onBannerClicked();
    settle();
    auto* profile = dynamic_cast<VRProfileController*>(top());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->user(), m_pLocal.get());
}

TEST_F(MyVarodTest, TheTabBadgeIsTheSumOfBothBadgesAfterEitherNotification)
{
    Ref<VRTabBar> bar = makeRef<VRTabBar>();
    Ref<VRTabBarItem> tab = VRTabBarItem::itemWithParent(*bar, std::string("MyVarod"), std::nullopt, "Ve Vodud", nullptr, nullptr, nullptr);
    // This is the only link the test makes between the hub and the tab, and it is made before the
    // hub is shown.
    m_pNav->setOwningTabBarItem(tab.get());
    VRMyVarodController& page = hub();
    struct Step {
        const char* what;
        int pending;  // -1: unchanged
        int inbox;
        int friendsBadge, inboxBadge, tabBadge;
    };
    // The steps run in order on one page, and each starts from the counts the previous one left:
    // the second step sets only the inbox to 2, and the tab shows 3 because the pending request of
    // the first is still there. Reordering the rows would break their expected values.
    const Step steps[] = {
        {"a pending request", 1, -1, 1, 0, 1},
        {"two unread messages", -1, 2, 1, 2, 3},
        {"the request answered", 0, -1, 0, 2, 2},
        {"messages read", -1, 0, 0, 0, 0},
        {"both at once", 5, 7, 5, 7, 12},
    };
    for (const Step& step : steps) {
        // The sign is checked before the cast, as -1 would turn into 4294967295 as a uint32_t.
        if (step.pending >= 0)
            VudaRovod::setPendingFriendsCount(static_cast<uint32_t>(step.pending));
        if (step.inbox >= 0)
            VudaRovod::setUnreadIMCount(static_cast<uint32_t>(step.inbox));
        // Nothing runs the loop between the setters and these checks, so the badges must change
        // within the setter's own call. In the last step both setters have run by now, so only the
        // sum of 12 is seen and not the 5 in between.
        EXPECT_EQ(page.friendsBadge()->value(), step.friendsBadge) << step.what;
        EXPECT_EQ(page.inboxBadge()->value(), step.inboxBadge) << step.what;
        EXPECT_EQ(tab->badgeView()->value(), step.tabBadge) << step.what;
    }
    // The tab belongs to this test and the navigation to the fixture, so the link is cut before
    // the tab goes.
    m_pNav->setOwningTabBarItem(nullptr);
}

TEST_F(MyVarodTest, EveryButtonPushesItsPage)
{
    VRMyVarodController& page = hub();
    page.onMyFriends();
    settle();
    // Two means the hub at the bottom and the pushed page above it; a button that pushed nothing
    // would leave one.
    ASSERT_EQ(m_pNav->viewControllers().size(), 2u);
    EXPECT_EQ(top()->classInfo().name(), "VRFriendsController");
    m_pNav->popViewControllerAnimated(false);
    settle();
    // Each button pushes its page by name.
    struct Button {
        // A pointer to a member function lets the table hold the action itself; it is called on
        // the page with the .* operator below.
        void (VRMyVarodController::*action)();
        const char* page;
    };
    for (const Button& button : {Button{&VRMyVarodController::onSettings, "VRUserSettingController"},
                                 Button{&VRMyVarodController::onHelp, "VRHelpController"},
                                 Button{&VRMyVarodController::onMessageCenter, "VRInboxTopLevelController"},
                                 Button{&VRMyVarodController::onMyGames, "VRPlayedGameController"}}) {
        (page.*button.action)();
        settle();
        ASSERT_EQ(m_pNav->viewControllers().size(), 2u) << button.page;
        EXPECT_EQ(top()->classInfo().name(), button.page);
        if (std::string(button.page) == "VRPlayedGameController") {
            EXPECT_EQ(top()->title(), "My Games");
        }
        // Each round must start with the hub alone, or the next count would be 3. The hub is the
        // root, so the reference to it stays good after the pop.
        m_pNav->popToRootViewControllerAnimated(false);
        settle();
    }
}

// Profile tests open the page through profileOf(), which returns only once the download has been
// read and the loading screen is gone. It suits downloads that succeed; the test of a failed one
// pushes the page itself.
class ProfileTest : public HubTest {
protected:
    VRProfileController& profileOf(const Ref<VRUser>& shown)
    {
        auto* page = dynamic_cast<VRProfileController*>(pushInContextOf("Profile", shown.get()));
        EXPECT_NE(page, nullptr);
        // friendsInfo() stays null until a profile has been downloaded, so it is waited for
        // together with the end of loading.
        runUntil([&] { return page->friendsInfo() != nullptr && !isLoading(); });
        return *page;
    }
};

TEST_F(ProfileTest, TheSummaryLinesCountFriendsAndGamesForTheLocalPlayerAndAnother)
{
    struct Case {
        const char* id;
        const char* name;
        const char* world;
        const char* friends;
        const char* games;
    };
    // The wording turns on the count and on whose profile it is: a count of 1 gives "1 game" and
    // 30 gives "30 games", while no entry at all gives the "not played any" sentence. The local
    // player is addressed as "You", another one by name.
    const Case cases[] = {
        {"42", "Aster", "\"friends\": {}", "You have not added any friends", "You have not played any games"},
        {"42", "Aster", "\"friends\": {\"42\": [\"101\"]}, \"games_played\": {\"42\": 1}", "You have 1 friend",
         "You have played 1 game"},
        {"42", "Aster", "\"friends\": {\"42\": [\"101\", \"102\", \"103\"]}, \"games_played\": {\"42\": 30}", "You have 3 friends",
         "You have played 30 games"},
        {"101", "Ann", "\"friends\": {}", "Ann has not added any friends", "Ann has not played any games"},
        {"101", "Ann", "\"friends\": {\"101\": [\"42\"]}, \"games_played\": {\"101\": 1}", "Ann has 1 friend", "Ann has played 1 game"},
        {"101", "Ann", "\"friends\": {\"101\": [\"42\", \"102\"]}, \"games_played\": {\"101\": 2}", "Ann has 2 friends",
         "Ann has played 2 games"},
    };
    for (const Case& c : cases) {
        // The service's data is replaced before the page is pushed, since the page downloads its
        // profile when shown.
        world(c.world);
        // The local case uses the fixture's own user object and not a new one with id 42, because
        // the checks below compare against m_pLocal.
        const Ref<VRUser> shown = std::string(c.id) == "42" ? m_pLocal : user(c.id, c.name);
        const size_t before = m_server.requests().size();
        VRProfileController& page = profileOf(shown);
        EXPECT_EQ(page.title(), std::string(c.name) + "'s Profile");
        EXPECT_EQ(page.friendsSubtextLabel()->text(), c.friends) << c.world;
        EXPECT_EQ(page.gamesSubtextLabel()->text(), c.games) << c.world;
        // The action panel is for other players only, so it is hidden on the player's own profile.
        EXPECT_EQ(page.actionPanelView()->isHidden(), shown == m_pLocal) << c.name;
        const std::vector<std::string> sent = requestLines(before);
        // The own profile is asked for as /profiles/me/ and another by id, as in /profiles/101/.
        // ElementsAre also requires this to be the only request sent.
        EXPECT_THAT(sent, ElementsAre(std::string("GET /profiles/") + (shown == m_pLocal ? "me" : c.id) + "/"));
        // Appearing again does not download again.
        page.viewDidAppear(false);
        // The absence of a request cannot be waited for, so the loop just runs for a while before
        // the count is compared.
        runBriefly();
        EXPECT_EQ(m_server.requests().size(), before + 1);
        // Popping to the root leaves the root page in place, so the whole navigation is replaced
        // to give the next case an empty one. The old one leaves the window before its reference
        // is dropped.
        m_pNav->popToRootViewControllerAnimated(false);
        m_pNav->removeFromWindow();
        m_pNav = makeRef<VRFramedNavigationController>();
        // The hub's screens reach the navigation through this pointer, so it has to be moved to
        // the new one or it would still name the old.
        m_hubScreens.m_pNavigation = m_pNav.get();
        settle();
    }
}

TEST_F(ProfileTest, TheFriendsLineOpensTheListOnlyWhenThereAreFriends)
{
    // Here the player has an entry with an empty list, where the summary test leaves the entry
    // out; both count as no friends.
    world("\"friends\": {\"42\": []}");
    VRProfileController& page = profileOf(m_pLocal);
    page.onFriendsClicked();
    page.onGamesClicked();
    settle();
    // The only controller is the profile itself, so neither line pushed anything.
    EXPECT_EQ(m_pNav->viewControllers().size(), 1u);
    m_pNav->popToRootViewControllerAnimated(false);
    world("\"friends\": {\"42\": [\"101\"], \"101\": [\"42\"]}");
    // A second profile is needed, as the first has already downloaded its counts and does not
    // download again.
    VRProfileController& again = profileOf(m_pLocal);
    again.onFriendsClicked();
    settle();
    EXPECT_EQ(top()->classInfo().name(), "VRFriendsController");
}

TEST_F(ProfileTest, AProfileForThePlayerAlreadyShownIsNotPushedAgain)
{
    const Ref<VRUser> ann = user("101", "Ann");
    show("MyVarod");
    VRProfileController::showProfileForUser(ann.get());
    settle();
    ASSERT_EQ(m_pNav->viewControllers().size(), 2u);
    auto* page = dynamic_cast<VRProfileController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->user(), ann.get());
    // A different object with the same id and another name, so the match has to be made by id and
    // not by address or name.
    const Ref<VRUser> sameAnn = user("101", "Ann again");
    VRProfileController::showProfileForUser(sameAnn.get());
    // Null is the answer when this player's profile is already on show: there is no controller to
    // push.
    EXPECT_EQ(VRProfileController::getProfileControllerForUser(sameAnn.get(), m_pNav.get()), nullptr);
    settle();
    EXPECT_EQ(m_pNav->viewControllers().size(), 2u);
    const Ref<VRUser> bo = user("102", "Bo");
    VRProfileController::showProfileForUser(bo.get());
    settle();
    // The hub, Ann and Bo make three. A second profile is fine as long as it is another player's.
    EXPECT_EQ(m_pNav->viewControllers().size(), 3u);
    EXPECT_EQ(top()->title(), "Bo's Profile");
}

// Following and unfollowing: the request, the button, the flag and the pending count.
TEST_F(ProfileTest, TheFollowToggleChangesTheButtonAndThePendingCountOnlyForPlayersWhoFollowBack)
{
    struct Case {
        const char* what;
        bool followed;     // before the tap
        bool followsBack;
        const char* method;
        uint32_t pendingAfter;  // from 3
        const char* buttonAfter;
    };
    // A pending request is a player who follows us and whom we do not follow. So from 3, following
    // him back gives 2 and unfollowing him gives 4, while a player who does not follow us leaves
    // it at 3.
    const Case cases[] = {
        {"following a player who follows us accepts his request", false, true, "POST", 2, "Remove Friend"},
        {"unfollowing him makes it pending again", true, true, "DELETE", 4, "Add Friend"},
        {"following one who does not follow back", false, false, "POST", 3, "Remove Friend"},
        {"unfollowing one who does not follow back", true, false, "DELETE", 3, "Add Friend"},
    };
    for (const Case& c : cases) {
        // The service's friends list must agree with the flag given to the user object below, as
        // the page works with both.
        world(c.followed ? "\"friends\": {\"42\": [\"101\"]}" : "\"friends\": {}");
        VudaRovod::setPendingFriendsCount(3);
        const Ref<VRUser> ann = user("101", "Ann", c.followed, c.followsBack);
        // The list is both the record of the notifications and, by its address, the key under
        // which the two observers are registered.
        std::vector<std::string> posted;
        NotificationCenter& centre = NotificationCenter::defaultCenter();
        centre.addObserver(&posted, VRNSNotificationAddFriend, nullptr, [&](const Notification&) { posted.push_back("add"); });
        centre.addObserver(&posted, VRNSNotificationRemoveFriend, nullptr, [&](const Notification&) { posted.push_back("remove"); });
        VRProfileController& page = profileOf(ann);
        EXPECT_EQ(page.toggleFriendButton()->currentTitle(), c.followed ? "Remove Friend" : "Add Friend") << c.what;
        // Taken after the profile has loaded, so that its download is not counted among the
        // toggle's requests.
        const size_t before = m_server.requests().size();
        page.onToggleFollowing();
        // Checked before the loop runs: the loading screen must be up as soon as the button is
        // pressed.
        EXPECT_TRUE(isLoading());
        runUntil([&] { return !isLoading(); });
        EXPECT_THAT(requestLines(before), ElementsAre(std::string(c.method) + " /users/101/following.xml")) << c.what;
        // The page changes the very user object it was given, so the new state can be read from
        // ann.
        EXPECT_EQ(ann->followedByLocalUser(), !c.followed) << c.what;
        EXPECT_EQ(page.toggleFriendButton()->currentTitle(), c.buttonAfter) << c.what;
        EXPECT_EQ(VudaRovod::pendingFriendsCount(), c.pendingAfter) << c.what;
        EXPECT_THAT(posted, ElementsAre(c.followed ? "remove" : "add")) << c.what;
        // The observers hold a reference to the list, which ends with this round, so both are
        // removed first. One call does it, as they share the key.
        centre.removeObserver(&posted);
        m_pNav->popToRootViewControllerAnimated(false);
        m_pNav->removeFromWindow();
        m_pNav = makeRef<VRFramedNavigationController>();
        m_hubScreens.m_pNavigation = m_pNav.get();
        settle();
    }
}

TEST_F(ProfileTest, ARefusedFollowKeepsTheButtonTheFlagAndTheCount)
{
    world("\"friends\": {}");
    VudaRovod::setPendingFriendsCount(3);
    route("POST", "/users/101/following.xml", 500, "no");
    // Ann follows back, so an accepted follow would have taken the count from 3 to 2; a count
    // still at 3 therefore proves something.
    const Ref<VRUser> ann = user("101", "Ann", false, true);
    VRProfileController& page = profileOf(ann);
    page.onToggleFollowing();
    runUntil([&] { return !requestsTo("/users/101/following.xml").empty() && !isLoading(); });
    EXPECT_FALSE(ann->followedByLocalUser());
    EXPECT_EQ(page.toggleFriendButton()->currentTitle(), "Add Friend");
    EXPECT_EQ(VudaRovod::pendingFriendsCount(), 3u);
    // One request: a refusal is not tried again.
    EXPECT_EQ(requestsTo("/users/101/following.xml").size(), 1u);
    // The own profile has no toggle: nothing is sent.
    m_pNav->popToRootViewControllerAnimated(false);
    VRProfileController& own = profileOf(m_pLocal);
    // Counted after the own profile has downloaded, so that any later request would come from the
    // two actions.
    const size_t before = m_server.requests().size();
    own.onToggleFollowing();
    own.onFlag();
    runBriefly();
    EXPECT_EQ(m_server.requests().size(), before);
    EXPECT_FALSE(isLoading());
}

TEST_F(ProfileTest, AFailedProfileDownloadKeepsTheInterfaceTextsAndHidesTheLoadingScreen)
{
    route("GET", "/profiles/101/", 500, "no");
    const Ref<VRUser> ann = user("101", "Ann");
    // Pushed directly and not through profileOf(), whose wait for friendsInfo() would never be met
    // here.
    auto* page = dynamic_cast<VRProfileController*>(pushInContextOf("Profile", ann.get()));
    ASSERT_NE(page, nullptr);
    waitForRequests("/profiles/101/");
    runUntil([&] { return !isLoading(); });
    EXPECT_EQ(page->friendsInfo(), nullptr);
    EXPECT_EQ(page->friendsSubtextLabel()->text(), "");
    // Hidden although Ann is another player: the panel appears only once the profile has been
    // downloaded.
    EXPECT_TRUE(page->actionPanelView()->isHidden());
}

// The user rows.
TEST(UserCellTest, TheRowShowsTheNameThePointsAndWhatThePlayerPlays)
{
    struct Case {
        bool online;
        bool local;
        const char* game;
        bool onlineShown;
        const char* line;
    };
    // Being online decides first: the line is then "playing" for anyone. Only when offline does it
    // differ, with "You are playing" for the local player and "Last played" for others.
    const Case cases[] = {
        {true, false, "Skerry", true, "playing Skerry"},
        {false, false, "Skerry", false, "Last played Skerry"},
        {false, true, "Ravelmoor", false, "You are playing Ravelmoor"},
        {true, true, "Ravelmoor", true, "playing Ravelmoor"},
    };
    // These tests have no fixture, so the user state that holds the local player is attached here
    // and detached at the end.
    VudaRovod::attachInstanceUserState();
    const Ref<VRUser> local = vrtest::makeUser("42", "Aster");
    VudaRovod::setLocalUser(local.get());
    for (const Case& c : cases) {
        Ref<TableViewCell> loaded = VRControllerLoader::loadCell("User", nullptr);
        auto* cell = dynamic_cast<VRUserCell*>(loaded.get());
        ASSERT_NE(cell, nullptr);
        // The local player's row gets a new object with id 42 and not the one set above, so the
        // row must recognise him by id.
        const Ref<VRUser> shown = vrtest::makeUser(c.local ? "42" : "101", c.local ? "Aster" : "Ann", true);
        shown->setOnline(c.online);
        // Larger than a signed 32-bit number can hold: read as signed it would be -294967296.
        shown->setGamerScore(4000000000u);
        shown->setLastPlayedGameName(std::string(c.game));
        cell->onResourceChanged(shown.get());
        EXPECT_EQ(cell->nameLabel()->text(), c.local ? "Aster" : "Ann");
        // Read unsigned; too wide for its label (about 81 points of bold 12 in 44), shown in the
        // short form. Five digits fit and show whole.
        EXPECT_EQ(cell->gamerScoreLabel()->text(), "4B") << "points shown unsigned";
        // Guards the check before it: if the label were ever wide enough for all ten digits, the
        // short form would no longer be tested.
        EXPECT_GT(cell->gamerScoreLabel()->font().lineExtent("4000000000").width, cell->gamerScoreLabel()->bounds().size.width);
        shown->setGamerScore(99'999u);
        cell->onResourceChanged(shown.get());
        EXPECT_EQ(cell->gamerScoreLabel()->text(), "99999");
        EXPECT_EQ(!cell->onlineLabel()->isHidden(), c.onlineShown);
        EXPECT_EQ(cell->lastPlayedGameLabel()->text(), c.line);
        // Editing hides the points by their alpha. The loop is not run before the checks, so the
        // change must be immediate.
        cell->setEditing(true, false);
        EXPECT_EQ(cell->gamerScoreLabel()->alpha(), 0.0);
        cell->setEditing(false, false);
        EXPECT_EQ(cell->gamerScoreLabel()->alpha(), 1.0);
    }
    VudaRovod::detachInstanceUserState();
}

TEST(UserCellTest, TheSelectableRowTicksItsBox)
{
    Ref<TableViewCell> loaded = VRControllerLoader::loadCell("SelectableUser", nullptr);
    auto* cell = dynamic_cast<VRSelectableUserCell*>(loaded.get());
    ASSERT_NE(cell, nullptr) << "SelectableUserCellVr.nib is installed";
    ASSERT_NE(cell->checkbox(), nullptr);
    ASSERT_NE(cell->checkbox()->image(), nullptr);
    EXPECT_FALSE(cell->checked());
    // Kept to compare with later: the tick is seen as the box having another image object.
    const Image* empty = cell->checkbox()->image();
    cell->setChecked(true);
    EXPECT_TRUE(cell->checked());
    ASSERT_NE(cell->checkbox()->image(), nullptr) << "VRCheckBoxSelected.png is in the bundle";
    EXPECT_NE(cell->checkbox()->image(), empty);
    // Unticking goes through the selector name with a boxed value, the other way in besides the
    // direct call.
    cell->perform("setChecked:", Number::fromBool(false).get());
    EXPECT_FALSE(cell->checked());
}

} // namespace
