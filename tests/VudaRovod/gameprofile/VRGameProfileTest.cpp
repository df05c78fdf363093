// The game profile page: its grid and long layouts per orientation (positions and row pictures),
// the badges of the running game only, offline disabling with "No offline support", the
// warning before the forums once per run, and the tab badge from the notifications.
#include "GameProfileTestSupport.h"

#include "Common/VRFrameViews.h"
#include "Common/VRFramedNavigationController.h"
#include "PageControllers/GameDiscovery/VRFeaturedGameCell.h"

#include "PageControllers/GameProfile/VRGameProfileController.h"
#include "TabbedDashboard/VRTabbedDashboardController.h"
#include "TabbedDashboard/VRTabbedDashboardPageController.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "VRPaginatedSeries.h"

#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

using platform::Ref;
using platform::makeRef;
using platform::ui::Button;

namespace vrtest {
namespace {

// These numbers go straight to setDashboardOrientation, which one test also gives 4, expecting the
// same landscape sizes as for 3.
constexpr int kPortrait = 1;
constexpr int kLandscape = 3;

// Fixture for a game profile page with no server behind it. The running game has the id "7", so a
// test that needs another game's page uses "9". Orientation, chat setting, counts and names are
// set through static calls or the shared instance and not on a page, so a test sets what it
// depends on before it builds the page.
class GameProfileTest : public SentActionsTest {
protected:
    void SetUp() override
    {
        // The base comes first: it sets up the facade that the next two calls work on, and the
        // listener that fills m_sent.
        SentActionsTest::SetUp();
        setGameHas(false, false);  // the running game is "7"
        // The forum warning's once-a-run state belongs to the class and outlives a page. Without
        // the reset, a test that ran earlier in the same process could have used the warning up.
        VRGameProfileController::resetDiscussionsWarning();
    }

    // The short name is "Skerry" whatever the id, while tests name the running game "Ravelmoor". A
    // title or alert therefore tells whether its name came from the downloaded profile or from the
    // running game.
    static Ref<VRGameProfilePageInfo> info(const std::string& id, bool leaderboards, bool achievements, bool challenges)
    {
        Ref<VRGameProfilePageInfo> made = makeRef<VRGameProfilePageInfo>();
        made->setResourceId(id);
        made->m_sShortName = std::string("Skerry");
        made->m_bHasLeaderboards = leaderboards;
        made->m_bHasAchievements = achievements;
        made->m_bHasChallenges = challenges;
        return made;
    }

    // The alerts on the window as "title: message", bottom to top.
    std::vector<std::string> alertsShown() const
    {
        // Looks at the window's direct subviews alone, so an alert nested deeper would not be
        // listed. Tests compare the whole list, which makes an extra alert fail as surely as a
        // missing one.
        std::vector<std::string> shown;
        for (const Ref<platform::ui::View>& view : m_pWindow->subviews())
            if (auto* alert = dynamic_cast<platform::ui::AlertView*>(view.get()))
                shown.push_back(alert->title() + ": " + alert->message());
        return shown;
    }
    void dismissAlerts()
    {
        // Walks a copy, because removeFromSuperview changes the window's own list during the loop.
        // The copied references also keep each view alive until the loop ends.
        for (const Ref<platform::ui::View>& view : std::vector<Ref<platform::ui::View>>(m_pWindow->subviews()))
            if (dynamic_cast<platform::ui::AlertView*>(view.get()) != nullptr)
                view->removeFromSuperview();
    }

    // Builds the page through the loader, as the app's other pages are. A wrong class gives null
    // and a recorded failure, but the test goes on, so a caller that can't go on without a page
    // has to assert on the result itself.
    static Ref<VRGameProfileController> page()
    {
        Ref<platform::ui::ViewController> loaded = VRControllerLoader::load("GameProfile", nullptr);
        Ref<VRGameProfileController> made(dynamic_cast<VRGameProfileController*>(loaded.get()));
        EXPECT_NE(made, nullptr);
        // The view is asked for only for the effect of the call, before a test reads the panel and
        // buttons; its result is dropped.
        if (made)
            (void)made->view();
        return made;
    }

    // The panel's filled slots in order: "Title@Picture" ("-" for an empty slot).
    static std::vector<std::string> laidOut(const VRGameProfileController& page)
    {
        std::vector<std::string> slots;
        for (const Ref<platform::ui::View>& slot : page.buttonPanel()->buttons()) {
            auto* entry = dynamic_cast<VRButtonPanelEntry*>(slot.get());
            // A slot that is no panel entry, or an entry without a button, still takes a place in
            // the list, so a gap between two buttons shows up as a difference.
            if (entry == nullptr || entry->button() == nullptr) {
                slots.emplace_back("-");
                continue;
            }
            // "VRGameProfileButtonTop.png" loses its last 4 characters, then the 19 of the prefix,
            // and leaves "Top". "VRButtonBevel.png" lacks the prefix and stays "VRButtonBevel".
            // For an empty name the unsigned length wraps to a huge count, which substr cuts to
            // the string's end, so the result is empty too.
            std::string picture = page.backgroundNameOf(entry->button());
            picture = picture.substr(0, picture.size() - 4);  // without ".png"
            if (picture.rfind("VRGameProfileButton", 0) == 0)
                picture = picture.substr(19);
            slots.push_back(entry->button()->titleForState(platform::ui::StateNormal) + "@" + picture);
        }
        // Drops empty slots at the end, so that the expected lists need not know how many slots
        // the panel holds in all. Gaps before the last button stay.
        while (!slots.empty() && slots.back() == "-")
            slots.pop_back();
        return slots;
    }
};

TEST_F(GameProfileTest, LayoutsPerOrientationTakeTheRowPicturesAndTheLongButtonsWithoutFeatures)
{
    using Slots = std::vector<std::string>;
    // The three feature flags reach the page only when hasInfo is set, as they are part of the
    // profile. The discussions flag is the user's chat setting and works without a profile.
    struct Row {
        const char* what;
        int orientation;
        bool hasInfo, leaderboards, achievements, challenges, discussions;
        bool bLong;
        Slots slots;
        platform::ui::Size buttonSize;
        int columns;
    };
    // The number of buttons alone does not choose the layout: three with leaderboards among them
    // make a grid, three with forums instead are long buttons. The row pictures follow the
    // columns: six buttons in two columns fill Top, Middle and Bottom, in three columns only Top
    // and Bottom. The last row sets all three features but has no profile, so none of them
    // appears.
    const Row rows[] = {
        {"leaderboards only, portrait", kPortrait, true, true, false, false, false, false,
         {"Leaderboards@Top", "Fan Club@Top", "Who's Playing@Middle"}, {154, 118}, 2},
        {"leaderboards only, landscape", kLandscape, true, true, false, false, false, false,
         {"Leaderboards@Top", "Fan Club@Top", "Who's Playing@Top"}, {156, 97}, 3},
        {"everything, portrait", kPortrait, true, true, true, true, true, false,
         {"Leaderboards@Top", "Achievements@Top", "Challenges@Middle", "Forums@Middle", "Fan Club@Bottom", "Who's Playing@Bottom"},
         {154, 118}, 2},
        {"everything, landscape", kLandscape, true, true, true, true, true, false,
         {"Leaderboards@Top", "Achievements@Top", "Challenges@Top", "Forums@Bottom", "Fan Club@Bottom", "Who's Playing@Bottom"},
         {156, 97}, 3},
        {"achievements and challenges, no forums, portrait", kPortrait, true, false, true, true, false, false,
         {"Achievements@Top", "Challenges@Top", "Fan Club@Middle", "Who's Playing@Middle"}, {154, 118}, 2},
        {"no features, forums, portrait", kPortrait, true, false, false, false, true, true,
         {"Forums@VRButtonBevel", "Fan Club@VRButtonBevel", "Who's Playing@VRButtonBevel"}, {308, 65}, 1},
        {"no profile info, landscape", kLandscape, false, true, true, true, false, true,
         {"Fan Club@VRButtonBevel", "Who's Playing@VRButtonBevel"}, {468, 65}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Orientation and chat setting come before the page is built, so that no part of it is
        // laid out with the previous row's values.
        VudaRovod::setDashboardOrientation(row.orientation);
        VudaRovod::setLoggedInUserHasChatEnabled(row.discussions);
        Ref<VRGameProfileController> shown = page();
        ASSERT_NE(shown, nullptr);
        if (row.hasInfo)
            shown->setGameProfileInfo(info("9", row.leaderboards, row.achievements, row.challenges).get());
        // Refreshes directly, so the layout read below is the one for the profile and settings of
        // this row.
        shown->_refreshView();
        EXPECT_EQ(shown->usingLongButtons(), row.bLong);
        EXPECT_EQ(laidOut(*shown), row.slots);
        EXPECT_EQ(shown->buttonPanel()->buttonSize(), row.buttonSize);
        EXPECT_EQ(shown->buttonPanel()->columns(), row.columns);
        EXPECT_EQ(shown->buttonPanel()->centeredVertically(), !row.bLong);
        EXPECT_FALSE(shown->wasOfflineLastRefresh());
        // The device is online here, so a refresh must neither mark the page offline nor raise an
        // alert.
        EXPECT_EQ(shown->lastAlert(), nullptr);
        // Every button laid out has the panel's size and is enabled; the others are hidden.
        for (const Ref<platform::ui::View>& slot : shown->buttonPanel()->buttons()) {
            // Empty slots have no button to measure and are passed over; laidOut has already
            // checked where they are.
            if (auto* entry = dynamic_cast<VRButtonPanelEntry*>(slot.get()); entry != nullptr && entry->button() != nullptr) {
                EXPECT_EQ(entry->button()->frame().size, row.buttonSize);
                EXPECT_TRUE(entry->button()->isEnabled());
            }
        }
        // Being left out of the slots is not enough: the button still exists without chat, and
        // must be hidden as well.
        if (!row.discussions) {
            EXPECT_TRUE(shown->discussionsButton()->isHidden());
        }
    }
    // The orientation is shared by the whole process, so it goes back to portrait for the tests
    // that follow.
    VudaRovod::setDashboardOrientation(kPortrait);
}

// Both sizes fill the same width: two grid columns of 154 equal one long button of 308 in
// portrait, and three of 156 equal one of 468 in landscape. The change from long to grid lies
// between 3 and 6 buttons in portrait, and between 2 and 4 in landscape.
TEST_F(GameProfileTest, ButtonSizesFollowTheScreenAndTheButtonCount)
{
    VudaRovod::setDashboardOrientation(kPortrait);
    EXPECT_EQ(VRGameProfileController::_buttonSizeForMaxButtons(6), (platform::ui::Size{154, 118}));
    EXPECT_EQ(VRGameProfileController::_buttonSizeForMaxButtons(3), (platform::ui::Size{308, 65}));
    // The same row index gives another picture per orientation: row 1 is the middle of three rows
    // in portrait, but the last of two in landscape.
    EXPECT_EQ(VRGameProfileController::rowPart(1), "Middle");
    VudaRovod::setDashboardOrientation(4);
    EXPECT_EQ(VRGameProfileController::_buttonSizeForMaxButtons(4), (platform::ui::Size{156, 97}));
    EXPECT_EQ(VRGameProfileController::_buttonSizeForMaxButtons(2), (platform::ui::Size{468, 65}));
    EXPECT_EQ(VRGameProfileController::rowPart(0), "Top");
    EXPECT_EQ(VRGameProfileController::rowPart(1), "Bottom");
    // An index past the two landscape rows of a six-button grid still gives a picture name.
    EXPECT_EQ(VRGameProfileController::rowPart(2), "Bottom");
    VudaRovod::setDashboardOrientation(kPortrait);
}

TEST_F(GameProfileTest, OnlyTheRunningGamesProfileShowsTheChallengeBadge)
{
    // The count is set before the pages exist, so the page has to pick it up in its refresh and
    // not from a change notification.
    VudaRovod::setUnviewedChallengesCount(3);
    for (const char* id : {"7", "9"}) {
        SCOPED_TRACE(id);
        Ref<VRGameProfileController> shown = page();
        shown->setGameProfileInfo(info(id, true, true, true).get());
        shown->_refreshView();
        // The id is turned into a string because comparing two char pointers would compare
        // addresses. Game "7" shows the 3 unviewed challenges; game "9" has challenges too, yet
        // shows 0.
        EXPECT_EQ(shown->challengesButton()->badgeNumber(), std::string(id) == "7" ? 3 : 0);
    }
}

TEST_F(GameProfileTest, ADownloadedProfileNamesThePageAndAFailureLeavesTheButtonsThatNeedNoInfo)
{
    // With chat off there is no Forums button, so the two lists below hold just what the profile
    // adds and the buttons that need none.
    VudaRovod::setLoggedInUserHasChatEnabled(false);
    Ref<VRGameProfileController> shown = page();
    // Calls the download's handler directly with a series of one profile, so the test needs no
    // server. The third button starts the second row of two columns, hence "Middle".
    shown->_downloadedGameProfile(VRPaginatedSeries::paginatedSeriesFromArray({info("9", false, true, false)}).get());
    EXPECT_EQ(shown->title(), "Skerry");
    EXPECT_EQ(laidOut(*shown), (std::vector<std::string>{"Achievements@Top", "Fan Club@Top", "Who's Playing@Middle"}));
    // A failure drops the profile already held. Achievements goes with it, and the remaining two
    // buttons change from the grid to the long layout.
    shown->_failedDownloadingGameProfile();
    EXPECT_EQ(shown->gameProfileInfo(), nullptr);
    EXPECT_EQ(laidOut(*shown), (std::vector<std::string>{"Fan Club@VRButtonBevel", "Who's Playing@VRButtonBevel"}));
}

// Before any test opens the offline store: its statements outlive the store's shutdown.
TEST_F(GameProfileTest, OfflineTheAlertComesFromThePageOnScreenOnlyAndNamesThatPagesGame)
{
    VudaRovod::sharedInstance()->mShortDisplayName = std::string("Ravelmoor");
    setReachable(false);
    // The games tab's list with a game's profile pushed on it, as a played-game row opens one.
    Ref<platform::ui::NavigationController> stack =
        platform::ui::NavigationController::withRoot(makeRef<platform::ui::ViewController>().get());
    stack->showInWindow(*m_pWindow);
    struct Row {
        const char* what;
        const char* game;    // the page's game, "" for the running game's own page
        bool hasInfo;        // a profile downloaded before the network went
        const char* shownAs; // the game the alert names
    };
    // The name comes from the profile if there is one. Otherwise the running game's own name is
    // used when the page has no id or the id is "7", and "this game" for any other id.
    const Row rows[] = {
        {"the running game's page without info", "", false, "Ravelmoor"},
        {"the running game's page by its id without info", "7", false, "Ravelmoor"},
        {"another game's page with its info", "9", true, "Skerry"},
        {"another game's page without info", "9", false, "this game"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Ref<VRGameProfileController> shown = page();
        ASSERT_NE(shown, nullptr);
        // An empty string in the table means the page is given no id at all, which is not the same
        // as an id that is empty.
        shown->setClientApplicationId(*row.game != 0 ? std::optional<std::string>(row.game) : std::nullopt);
        if (row.hasInfo)
            shown->setGameProfileInfo(info(row.game, true, true, true).get());
        stack->pushViewController(shown.get(), false);
        m_loop.run(0.1);
        dismissAlerts();  // without info, the refused download's own

        // On screen: the alert over it names its game.
        shown->refreshView();
        EXPECT_TRUE(shown->wasOfflineLastRefresh());
        EXPECT_EQ(alertsShown(), (std::vector<std::string>{std::string("No offline support: No offline functionality has been enabled for ") +
                                                           row.shownAs}));
        dismissAlerts();

        // Covered by the page the player opened from it, then left: the offline refreshes that
        // still reach it (a late failed download) show nothing over the other page.
        stack->pushViewController(makeRef<platform::ui::ViewController>().get(), false);
        m_loop.run(0.1);
        // The handler is called by hand to act as a download that fails after the page was
        // covered.
        shown->_failedDownloadingGameProfile();
        EXPECT_TRUE(alertsShown().empty());
        stack->popToRootViewControllerAnimated(false);
        m_loop.run(0.1);
        shown->_failedDownloadingGameProfile();
        // The page has left the stack but lives on through the test's reference. The offline flag
        // shows that the refresh really ran and merely kept quiet.
        shown->refreshView();
        EXPECT_TRUE(shown->wasOfflineLastRefresh());
        EXPECT_TRUE(alertsShown().empty());
        // A failed expectation does not stop the loop, so alerts left by this row are cleared
        // before they can spoil the next one.
        dismissAlerts();
    }
    stack->removeFromWindow();
}

TEST_F(GameProfileTest, OfflineTheServiceButtonsAreDisabledAndWithoutOfflineDataTheAlertNamesTheGame)
{
    VudaRovod::setLoggedInUserHasChatEnabled(true);
    setReachable(false);
    // Stops here if the network switch had no effect, since everything below would then fail for
    // the wrong reason.
    ASSERT_FALSE(VudaRovod::isOnline());
    Ref<VRGameProfileController> shown = page();
    shown->setGameProfileInfo(info("7", true, true, true).get());
    // The page must be on the window, because an offline page raises its alert only while it is on
    // screen.
    shown->showInWindow(*m_pWindow);
    shown->_refreshView();
    EXPECT_TRUE(shown->wasOfflineLastRefresh());
    // The casts give the list a single element type; the challenge and fan club buttons are of a
    // class with a badge.
    for (Button* button : {shown->leaderboardsButton(), shown->achievementsButton(), static_cast<Button*>(shown->challengesButton()),
                           shown->discussionsButton(), static_cast<Button*>(shown->fanClubButton()), shown->whosPlayingButton()}) {
        SCOPED_TRACE(button->titleForState(platform::ui::StateNormal));
        EXPECT_FALSE(button->isEnabled());
    }
    EXPECT_EQ(alertsShown(), (std::vector<std::string>{"No offline support: No offline functionality has been enabled for Skerry"}));
    shown->removeFromWindow();
    dismissAlerts();

    // With offline leaderboards that button stays and no alert comes.
    addOfflineLeaderboard("5");
    // A fresh page on the same device state, apart from the stored leaderboard: that one entry
    // keeps its own button enabled and holds back the alert, while Achievements stays disabled.
    Ref<VRGameProfileController> second = page();
    second->setGameProfileInfo(info("7", true, true, true).get());
    second->showInWindow(*m_pWindow);
    second->_refreshView();
    EXPECT_TRUE(second->leaderboardsButton()->isEnabled());
    EXPECT_FALSE(second->achievementsButton()->isEnabled());
    EXPECT_TRUE(alertsShown().empty());
    second->removeFromWindow();
}

TEST_F(GameProfileTest, TheForumWarningComesOnTheFirstPressOfTheRunOnly)
{
    Ref<VRGameProfileController> shown = page();
    shown->pressedDiscussions();
    // Holding the alert keeps its address from being reused, so the pointer comparison after the
    // second press proves that no new alert was made.
    Ref<platform::ui::AlertView> first(shown->lastAlert());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(), "");
    EXPECT_EQ(first->message(), VRGameProfileController::kDiscussionsWarning);
    shown->pressedDiscussions();
    EXPECT_EQ(shown->lastAlert(), first.get());
    // A second page that has shown no warning itself stays silent too, as the state is shared by
    // all pages.
    Ref<VRGameProfileController> other = page();
    other->pressedDiscussions();
    EXPECT_EQ(other->lastAlert(), nullptr);
}

TEST_F(GameProfileTest, TheGameTabShowsTheProfileWhoseBadgesFeedTheTabBadge)
{
    VudaRovod::sharedInstance()->mShortDisplayName = std::string("Ravelmoor");
    Ref<VRTabbedDashboardController> dashboard = makeRef<VRTabbedDashboardController>();
    (void)dashboard->view();
    dashboard->showTabViewControllerNamed("GameProfile");
    // The tab holds a navigation stack with the profile page on top. Both are borrowed pointers,
    // valid as long as the dashboard keeps them.
    auto* stack = dynamic_cast<VRTabbedDashboardPageController*>(dashboard->tabBar().selectedViewController());
    ASSERT_NE(stack, nullptr);
    auto* shown = dynamic_cast<VRGameProfileController*>(stack->topViewController());
    ASSERT_NE(shown, nullptr);
    // No profile has been set yet, so the title is the running game's display name.
    EXPECT_EQ(shown->title(), "Ravelmoor");
    shown->setGameProfileInfo(info("7", true, true, true).get());
    shown->_refreshView();
    VRTabBarItem* item = dashboard->tabBarItems()[0].get();
    // Each posted count reaches its button first and the tab shows the sum: 2 announcements give
    // "2", and 5 challenges then make it 2 + 5 = "7".
    VudaRovod::postUnreadAnnouncementCountChanged(2);
    EXPECT_EQ(shown->fanClubButton()->badgeNumber(), 2);
    EXPECT_EQ(item->badgeView()->valueLabel()->text(), "2");
    VudaRovod::postUnviewedChallengeCountChanged(5);
    EXPECT_EQ(shown->challengesButton()->badgeNumber(), 5);
    EXPECT_EQ(item->badgeView()->valueLabel()->text(), "7");
    // A game without challenges keeps its challenge badge out of it.
    shown->setGameProfileInfo(info("7", true, true, false).get());
    // The new count is ignored: the button stays at 5 and the tab at 7, not 2 + 9 = 11.
    VudaRovod::postUnviewedChallengeCountChanged(9);
    EXPECT_EQ(shown->challengesButton()->badgeNumber(), 5);
    EXPECT_EQ(item->badgeView()->valueLabel()->text(), "7");
}

TEST_F(GameProfileTest, TheGameTabShowsTheFeaturedGamesBannerStripOverThePageAndAsksForTheGames)
{
    Ref<VRTabbedDashboardController> dashboard = makeRef<VRTabbedDashboardController>();
    m_pWindow->addSubview(dashboard->view());
    dashboard->showTabViewControllerNamed("GameProfile");
    auto* stack = dynamic_cast<VRTabbedDashboardPageController*>(dashboard->tabBar().selectedViewController());
    ASSERT_NE(stack, nullptr);
    auto* shown = dynamic_cast<VRGameProfileController*>(stack->topViewController());
    ASSERT_NE(shown, nullptr);
    // Gives the dashboard time to ask for the games and lay out the strip before either is
    // checked.
    m_loop.run(0.5);

    // No answer comes without a server, so the request written down by the listener is what shows
    // that the strip asked for its games.
    EXPECT_NE(std::find(m_sent.begin(), m_sent.end(), "GET game_discovery_categories/now_playing_featured_placement.xml"),
              m_sent.end());
    // The strip lies over the page, in sight under the ticker, the page's frame overlapping it.
    VRBannerFrame* strip = stack->bannerView();
    ASSERT_NE(strip, nullptr);
    EXPECT_NE(dynamic_cast<VRFeaturedGameCell*>(strip->bannerSubview()), nullptr);
    EXPECT_FALSE(strip->isHidden());
    // The rectangles belong to different parents, so all are converted to window coordinates
    // before they are compared.
    const platform::ui::Rect drawn = strip->convertRectTo(strip->bounds(), m_pWindow.get());
    const platform::ui::Rect tab = stack->view()->convertRectTo(stack->view()->bounds(), m_pWindow.get());
    EXPECT_EQ(drawn.origin.y, tab.origin.y) << "at the top of the tab, not tucked above it";
    EXPECT_GT(drawn.size.height, 40.0);
    auto* wrapper = dynamic_cast<VRFramedContentWrapperView*>(shown->view());
    ASSERT_NE(wrapper, nullptr);
    const platform::ui::Rect frame = stack->frameView()->convertRectTo(stack->frameView()->bounds(), m_pWindow.get());
    const platform::ui::Rect buttons = wrapper->wrappedView()->convertRectTo(wrapper->wrappedView()->bounds(), m_pWindow.get());
    // The overlap is 9 units: for a strip ending at 100 the frame starts at 91, and the buttons
    // may start no higher than that.
    EXPECT_EQ(frame.origin.y, drawn.maxY() - 9) << "the page's frame overlaps the strip";
    EXPECT_GE(buttons.origin.y, drawn.maxY() - 9) << "the buttons start under the strip";

    // A page pushed over it shows no banner: the strip is tucked under the navigation bar.
    Ref<platform::ui::ViewController> next = VRControllerLoader::load("FanClub", nullptr);
    // Pushed without animation, since the positions are read at once with no run of the loop in
    // between.
    stack->pushViewController(next.get(), false);
    const platform::ui::View& bar = stack->navigationBar();
    // With both lower edges level, no part of the strip reaches below the bar onto the pushed
    // page.
    EXPECT_EQ(strip->convertRectTo(strip->bounds(), m_pWindow.get()).maxY(), bar.convertRectTo(bar.bounds(), m_pWindow.get()).maxY());
    dashboard->view()->removeFromSuperview();
}

} // namespace
} // namespace vrtest
