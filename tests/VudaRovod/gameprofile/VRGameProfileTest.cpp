// The game profile page: its grid and long layouts per orientation (positions and row pictures),
// the badges of the running game only, offline disabling with "No offline support", the
// warning before the forums once per run, and the tab badge from the notifications.
#include "DashboardTestSupport.h"

#include "PageControllers/GameProfile/VRGameProfileController.h"
#include "TabbedDashboard/VRTabbedDashboardController.h"
#include "TabbedDashboard/VRTabbedDashboardPageController.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "VRPaginatedSeries.h"

#include "ui/Label.h"

#include <gtest/gtest.h>

using platform::Ref;
using platform::makeRef;
using platform::ui::Button;

namespace vrtest {
namespace {

constexpr int kPortrait = 1;
constexpr int kLandscape = 3;

class GameProfileTest : public DashboardTest {
protected:
    void SetUp() override
    {
        DashboardTest::SetUp();
        setGameHas(false, false);  // the running game is "7"
        VRGameProfileController::resetDiscussionsWarning();
    }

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

    static Ref<VRGameProfileController> page()
    {
        Ref<platform::ui::ViewController> loaded = VRControllerLoader::load("GameProfile", nullptr);
        Ref<VRGameProfileController> made(dynamic_cast<VRGameProfileController*>(loaded.get()));
        EXPECT_NE(made, nullptr);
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
            if (entry == nullptr || entry->button() == nullptr) {
                slots.emplace_back("-");
                continue;
            }
            std::string picture = page.backgroundNameOf(entry->button());
            picture = picture.substr(0, picture.size() - 4);  // without ".png"
            if (picture.rfind("VRGameProfileButton", 0) == 0)
                picture = picture.substr(19);
            slots.push_back(entry->button()->titleForState(platform::ui::StateNormal) + "@" + picture);
        }
        while (!slots.empty() && slots.back() == "-")
            slots.pop_back();
        return slots;
    }
};

TEST_F(GameProfileTest, LayoutsPerOrientationTakeTheRowPicturesAndTheLongButtonsWithoutFeatures)
{
    using Slots = std::vector<std::string>;
    struct Row {
        const char* what;
        int orientation;
        bool hasInfo, leaderboards, achievements, challenges, discussions;
        bool bLong;
        Slots slots;
        platform::ui::Size buttonSize;
        int columns;
    };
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
        VudaRovod::setDashboardOrientation(row.orientation);
        VudaRovod::setLoggedInUserHasChatEnabled(row.discussions);
        Ref<VRGameProfileController> shown = page();
        ASSERT_NE(shown, nullptr);
        if (row.hasInfo)
            shown->setGameProfileInfo(info("9", row.leaderboards, row.achievements, row.challenges).get());
        shown->_refreshView();
        EXPECT_EQ(shown->usingLongButtons(), row.bLong);
        EXPECT_EQ(laidOut(*shown), row.slots);
        EXPECT_EQ(shown->buttonPanel()->buttonSize(), row.buttonSize);
        EXPECT_EQ(shown->buttonPanel()->columns(), row.columns);
        EXPECT_EQ(shown->buttonPanel()->centeredVertically(), !row.bLong);
        EXPECT_FALSE(shown->wasOfflineLastRefresh());
        EXPECT_EQ(shown->lastAlert(), nullptr);
        // Every button laid out has the panel's size and is enabled; the others are hidden.
        for (const Ref<platform::ui::View>& slot : shown->buttonPanel()->buttons()) {
            if (auto* entry = dynamic_cast<VRButtonPanelEntry*>(slot.get()); entry != nullptr && entry->button() != nullptr) {
                EXPECT_EQ(entry->button()->frame().size, row.buttonSize);
                EXPECT_TRUE(entry->button()->isEnabled());
            }
        }
        if (!row.discussions) {
            EXPECT_TRUE(shown->discussionsButton()->isHidden());
        }
    }
    VudaRovod::setDashboardOrientation(kPortrait);
}

TEST_F(GameProfileTest, ButtonSizesFollowTheScreenAndTheButtonCount)
{
    VudaRovod::setDashboardOrientation(kPortrait);
    EXPECT_EQ(VRGameProfileController::_buttonSizeForMaxButtons(6), (platform::ui::Size{154, 118}));
    EXPECT_EQ(VRGameProfileController::_buttonSizeForMaxButtons(3), (platform::ui::Size{308, 65}));
    EXPECT_EQ(VRGameProfileController::rowPart(1), "Middle");
    VudaRovod::setDashboardOrientation(4);
    EXPECT_EQ(VRGameProfileController::_buttonSizeForMaxButtons(4), (platform::ui::Size{156, 97}));
    EXPECT_EQ(VRGameProfileController::_buttonSizeForMaxButtons(2), (platform::ui::Size{468, 65}));
    EXPECT_EQ(VRGameProfileController::rowPart(0), "Top");
    EXPECT_EQ(VRGameProfileController::rowPart(1), "Bottom");
    EXPECT_EQ(VRGameProfileController::rowPart(2), "Bottom");
    VudaRovod::setDashboardOrientation(kPortrait);
}

TEST_F(GameProfileTest, OnlyTheRunningGamesProfileShowsTheChallengeBadge)
{
    VudaRovod::setUnviewedChallengesCount(3);
    for (const char* id : {"7", "9"}) {
        SCOPED_TRACE(id);
        Ref<VRGameProfileController> shown = page();
        shown->setGameProfileInfo(info(id, true, true, true).get());
        shown->_refreshView();
        EXPECT_EQ(shown->challengesButton()->badgeNumber(), std::string(id) == "7" ? 3 : 0);
    }
}

TEST_F(GameProfileTest, ADownloadedProfileNamesThePageAndAFailureLeavesTheButtonsThatNeedNoInfo)
{
    VudaRovod::setLoggedInUserHasChatEnabled(false);
    Ref<VRGameProfileController> shown = page();
    shown->_downloadedGameProfile(VRPaginatedSeries::paginatedSeriesFromArray({info("9", false, true, false)}).get());
    EXPECT_EQ(shown->title(), "Skerry");
    EXPECT_EQ(laidOut(*shown), (std::vector<std::string>{"Achievements@Top", "Fan Club@Top", "Who's Playing@Middle"}));
    shown->_failedDownloadingGameProfile();
    EXPECT_EQ(shown->gameProfileInfo(), nullptr);
    EXPECT_EQ(laidOut(*shown), (std::vector<std::string>{"Fan Club@VRButtonBevel", "Who's Playing@VRButtonBevel"}));
}

// Before any test opens the offline store: its statements outlive the store's shutdown.
TEST_F(GameProfileTest, OfflineWithoutProfileInfoTheAlertNamesTheRunningGameNotNothing)
{
    VudaRovod::sharedInstance()->mShortDisplayName = std::string("Ravelmoor");
    setReachable(false);
    Ref<VRGameProfileController> shown = page();
    shown->_refreshView();
    EXPECT_TRUE(shown->usingLongButtons());
    EXPECT_TRUE(shown->wasOfflineLastRefresh());
    ASSERT_NE(shown->lastAlert(), nullptr);
    EXPECT_EQ(shown->lastAlert()->message(), "No offline functionality has been enabled for Ravelmoor");
}

TEST_F(GameProfileTest, OfflineTheServiceButtonsAreDisabledAndWithoutOfflineDataTheAlertNamesTheGame)
{
    VudaRovod::setLoggedInUserHasChatEnabled(true);
    setReachable(false);
    ASSERT_FALSE(VudaRovod::isOnline());
    Ref<VRGameProfileController> shown = page();
    shown->setGameProfileInfo(info("7", true, true, true).get());
    shown->_refreshView();
    EXPECT_TRUE(shown->wasOfflineLastRefresh());
    for (Button* button : {shown->leaderboardsButton(), shown->achievementsButton(), static_cast<Button*>(shown->challengesButton()),
                           shown->discussionsButton(), static_cast<Button*>(shown->fanClubButton()), shown->whosPlayingButton()}) {
        SCOPED_TRACE(button->titleForState(platform::ui::StateNormal));
        EXPECT_FALSE(button->isEnabled());
    }
    ASSERT_NE(shown->lastAlert(), nullptr);
    EXPECT_EQ(shown->lastAlert()->title(), "No offline support");
    EXPECT_EQ(shown->lastAlert()->message(), "No offline functionality has been enabled for Skerry");

    // With offline leaderboards that button stays and no alert comes.
    addOfflineLeaderboard("5");
    Ref<VRGameProfileController> second = page();
    second->setGameProfileInfo(info("7", true, true, true).get());
    second->_refreshView();
    EXPECT_TRUE(second->leaderboardsButton()->isEnabled());
    EXPECT_FALSE(second->achievementsButton()->isEnabled());
    EXPECT_EQ(second->lastAlert(), nullptr);
}

TEST_F(GameProfileTest, TheForumWarningComesOnTheFirstPressOfTheRunOnly)
{
    Ref<VRGameProfileController> shown = page();
    shown->pressedDiscussions();
    Ref<platform::ui::AlertView> first(shown->lastAlert());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(), "");
    EXPECT_EQ(first->message(), VRGameProfileController::kDiscussionsWarning);
    shown->pressedDiscussions();
    EXPECT_EQ(shown->lastAlert(), first.get());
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
    auto* stack = dynamic_cast<VRTabbedDashboardPageController*>(dashboard->tabBar().selectedViewController());
    ASSERT_NE(stack, nullptr);
    auto* shown = dynamic_cast<VRGameProfileController*>(stack->topViewController());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title(), "Ravelmoor");
    shown->setGameProfileInfo(info("7", true, true, true).get());
    shown->_refreshView();
    VRTabBarItem* item = dashboard->tabBarItems()[0].get();
    VudaRovod::postUnreadAnnouncementCountChanged(2);
    EXPECT_EQ(shown->fanClubButton()->badgeNumber(), 2);
    EXPECT_EQ(item->badgeView()->valueLabel()->text(), "2");
    VudaRovod::postUnviewedChallengeCountChanged(5);
    EXPECT_EQ(shown->challengesButton()->badgeNumber(), 5);
    EXPECT_EQ(item->badgeView()->valueLabel()->text(), "7");
    // A game without challenges keeps its challenge badge out of it.
    shown->setGameProfileInfo(info("7", true, true, false).get());
    VudaRovod::postUnviewedChallengeCountChanged(9);
    EXPECT_EQ(shown->challengesButton()->badgeNumber(), 5);
    EXPECT_EQ(item->badgeView()->valueLabel()->text(), "7");
}

} // namespace
} // namespace vrtest
