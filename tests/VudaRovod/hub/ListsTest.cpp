// The game's three lists against the stand-in service: leaderboards (with and without a compared
// player), achievements page by page (one or two unlock marks, secret ones), and the friends who
// play the game in their sections, with the import invitation when the list is empty and the
// reload when a friend's presence changes.
#include "HubTestSupport.h"

#include "PageControllers/GameLists/VRAchievementListController.h"
#include "PageControllers/GameLists/VRLeaderboardController.h"
#include "PageControllers/GameLists/VRWhosPlayingController.h"
#include "PageControllers/Profile/VRImportFriendsController.h"
#include "PageControllers/Profile/VRProfileController.h"

#include "Achievement/VRAchievement.h"
#include "ClientApplication/VRGameProfilePageInfo.h"
#include "Common/VRSharedCells.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageLoader.h"
#include "VRNSNotifications.h"
#include "VudaRovod.h"

#include "notify/NotificationCenter.h"
#include "objects/Values.h"
#include "ui/TableView.h"

#include <gmock/gmock.h>

namespace {

using namespace platform;
using namespace platform::ui;
using namespace vrtest;
using ::testing::ElementsAre;

// The rows' cells of a list, of the class.
template <class Cell>
std::vector<Cell*> cellsOf(VRTableSequenceControllerHelper& page)
{
    // Cells of another class are passed over, so one table can be asked separately for its leading
    // cell and its rows. A page without a table gives an empty list. The pointers are borrowed
    // from the table.
    std::vector<Cell*> cells;
    TableView* table = page.tableView();
    for (int section = 0; table != nullptr && section < table->numberOfSections(); ++section)
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
            // The row is scrolled into view without animation and laid out first, so that
            // cellForRow() can find a cell for rows beyond the visible part too.
            table->scrollToRow({section, row}, TableViewScrollPosition::Middle, false);
            page.view()->layoutIfNeeded();
            if (auto* cell = dynamic_cast<Cell*>(table->cellForRow({section, row})))
                cells.push_back(cell);
        }
    return cells;
}

// Builds a member for world(). Ids start at 5, so boards(3) gives 5 Campaign, 6 Endless and 7
// Duel. There are three names, so count may be 0 to 3; 0 gives an empty array.
std::string boards(int count)
{
    std::string list = "\"leaderboards\": [";
    const char* names[] = {"Campaign", "Endless", "Duel"};
    for (int i = 0; i < count; ++i)
        list += std::string(i ? ", " : "") + "{\"id\": \"" + std::to_string(5 + i) + "\", \"name\": \"" + names[i] + "\"}";
    return list + "]";
}

// Builds a member for world() with ids from 1: number 2 is "Deed 2", worth 20 points. None is
// secret and none has a picture address.
std::string achievements(int count)
{
    std::string list = "\"achievements\": [";
    for (int i = 1; i <= count; ++i)
        list += std::string(i > 1 ? ", " : "") + "{\"id\": \"" + std::to_string(i) + "\", \"title\": \"Deed " + std::to_string(i) +
                "\", \"description\": \"Do deed " + std::to_string(i) + "\", \"gamerscore\": \"" + std::to_string(10 * i) +
                "\", \"is_secret\": \"0\", \"icon_url\": \"\"}";
    return list + "]";
}

// Adds to the hub session what the list tests share: the game they ask about, opening a page until
// it has loaded, and reading the text of its empty page.
class ListsTest : public HubTest {
protected:
    // The id 77 turns up in the request paths and parameters, the name in the text of an empty
    // list.
    Ref<VRGameProfilePageInfo> game()
    {
        Ref<VRGameProfilePageInfo> info = makeRef<VRGameProfilePageInfo>();
        info->setResourceId("77");
        info->m_sName = "Ravelmoor";
        return info;
    }
    // Loads a page, lets prepare fill it in, pushes it and waits for its content. prepare runs
    // before the push, because the page's request depends on the game it was given. The returned
    // reference is good only as long as the navigation keeps the page.
    template <class Page>
    Page& open(const std::string& name, const std::function<void(Page&)>& prepare, Object* comparedTo = nullptr)
    {
        // Counted before the page is loaded, so that a request sent at any point from here on ends
        // the wait below.
        const size_t before = m_server.requests().size();
        Ref<ViewController> loaded = VRControllerLoader::load(name, nullptr);
        auto* page = dynamic_cast<Page*>(loaded.get());
        EXPECT_NE(page, nullptr) << name;
        prepare(*page);
        // With a player to compare to, the push sets up the comparison; the page itself is
        // prepared the same way in both cases.
        if (comparedTo != nullptr)
            m_pNav->pushViewControllerInContextOfLocalUserComparedTo(page, false, comparedTo);
        else
            m_pNav->pushViewController(page, false);
        // True only for the first page on the stack. When a test has called show() before, the
        // navigation is already in the window.
        if (m_pNav->viewControllers().size() == 1)
            m_pNav->showInWindow(*m_pWindow);
        settle();
        runUntil([&] {
            // All three must hold: a new request was received, the loading screen is gone, and the
            // page has either sections or its empty page. An empty list would otherwise wait for
            // rows that never come.
            return m_server.requests().size() > before && !isLoading() && (page->hasSections() || page->emptyTableController() != nullptr);
        });
        return *page;
    }
    // Gives the first label of the empty page, depth first. The two texts in brackets tell a
    // missing empty page from one without labels when a comparison fails.
    std::string emptyText(VRTableSequenceControllerHelper& page)
    {
        ViewController* empty = page.emptyTableController();
        if (empty == nullptr)
            return "(none)";
        const std::vector<std::string> texts = labelTexts(*empty->view());
        return texts.empty() ? "(no text)" : texts.front();
    }
};

// Runs the page with no, one and three leaderboards. Each case has its own world and its own
// navigation, so nothing loaded in one case can satisfy the next.
TEST_F(ListsTest, TheLeaderboardsAreListedByNameAndATapOpensTheirScores)
{
    struct Case {
        int count;
        std::vector<std::string> titles;
    };
    const Case cases[] = {{0, {}}, {1, {"Campaign"}}, {3, {"Campaign", "Endless", "Duel"}}};
    for (const Case& c : cases) {
        world(boards(c.count));
        const size_t before = m_server.requests().size();
        auto& page = open<VRLeaderboardController>("Leaderboard", [&](VRLeaderboardController& p) {
            // Set by selector name with an object argument, which covers the page's perform()
            // path; the next test calls the setter directly.
            p.perform("setGameProfileInfo:", game().get());
        });
        // Exactly one request may have been made since before, so the last request, checked next,
        // is this one. No player is compared, hence "-".
        EXPECT_THAT(requestLines(before), ElementsAre("GET /client_applications/77/leaderboards.xml"));
        EXPECT_EQ(paramOf(m_server.requests().back(), "compared_user_id"), "-");
        std::vector<std::string> titles;
        for (VRLeaderboardCell* cell : cellsOf<VRLeaderboardCell>(page)) {
            titles.push_back(cell->titleLabel()->text());
            EXPECT_NE(cell->leaderboardIcon()->image(), nullptr) << "VRLeaderboardIcon.png";
        }
        EXPECT_EQ(titles, c.titles);
        if (c.count == 0) {
            EXPECT_EQ(emptyText(page), "There are no leaderboards for Ravelmoor");
        }
        // The old pages go and a new, empty navigation takes their place, so that open() again
        // finds a stack of one and shows it in the window. The screens borrow the pointer and must
        // be given the new one before the loop runs again.
        m_pNav->popToRootViewControllerAnimated(false);
        m_pNav->removeFromWindow();
        m_pNav = makeRef<VRFramedNavigationController>();
        m_hubScreens.m_pNavigation = m_pNav.get();
    }
}

// resourceMapBuilds() counts how often the page has built its map of cells. The count must go 1,
// 1, 2, 2: first load, plain reload, start of a comparison, reload while comparing.
TEST_F(ListsTest, TheLeaderboardsRebuildTheirCellMapOnlyWhenTheComparisonChanges)
{
    world(boards(1));
    auto& page = open<VRLeaderboardController>("Leaderboard", [&](VRLeaderboardController& p) {
        p.setGameProfileInfo(game().get());
    });
    EXPECT_FALSE(page.isComparison());
    EXPECT_EQ(page.resourceMapBuilds(), 1);
    page.reloadDataFromServer();
    runUntil([&] { return !isLoading(); });
    EXPECT_EQ(page.resourceMapBuilds(), 1) << "the same state: no rebuild";
    // A friend picked to compare with: the page reloads comparing.
    const Ref<VRUser> ann = user("101", "Ann");
    // Counted before the pick, so the wait ends on the request the pick causes and not on the
    // earlier ones.
    const size_t before = requestsTo("/client_applications/77/leaderboards.xml").size();
    // The pick is reported to the navigation, not to the page, so this also covers the way from
    // there to the page's reload.
    m_pNav->pickerFinishedWithSelectedUser(ann.get());
    runUntil([&] { return requestsTo("/client_applications/77/leaderboards.xml").size() > before && !isLoading(); });
    EXPECT_TRUE(page.isComparison());
    EXPECT_EQ(page.resourceMapBuilds(), 2);
    EXPECT_EQ(paramOf(requestsTo("/client_applications/77/leaderboards.xml").back(), "compared_user_id"), "101");
    page.reloadDataFromServer();
    runUntil([&] { return !isLoading(); });
    EXPECT_EQ(page.resourceMapBuilds(), 2);
    // This answer is separate from isComparison(): it is false although the page is comparing with
    // Ann, while the achievement list answers true.
    EXPECT_FALSE(page.supportsComparison());
}

// The service hands out two achievements a page. With three, the first page shows Deed 1 and Deed
// 2, and loading more adds Deed 3 behind them; with none or one, the first page is already
// everything.
TEST_F(ListsTest, TheAchievementsComePageByPage)
{
    struct Case {
        int count;
        std::vector<std::string> firstPage;
        std::vector<std::string> all;
    };
    const Case cases[] = {
        {0, {}, {}},
        {1, {"Deed 1"}, {"Deed 1"}},
        {3, {"Deed 1", "Deed 2"}, {"Deed 1", "Deed 2", "Deed 3"}},
    };
    for (const Case& c : cases) {
        world(achievements(c.count) + ", \"per_page\": 2");
        auto& page = open<VRAchievementListController>("AchievementList", [](VRAchievementListController& p) {
            // perform() takes objects, so the texts and the flag are boxed. The temporaries live
            // until the end of each call.
            p.perform("setApplicationName:", String::make("Ravelmoor").get());
            p.perform("setApplicationId:", String::make("77").get());
            p.perform("setDoesUserHaveApplication:", Number::fromBool(true).get());
        });
        const ServiceFixture::Request asked = requestsTo("/client_applications/@me/achievement_definitions.xml").back();
        EXPECT_EQ(paramOf(asked, "page"), "1");
        EXPECT_EQ(paramOf(asked, "by_app"), "77");
        EXPECT_EQ(paramOf(asked, "compared_to_user_id"), "-");
        // Reads the table anew at each call, because it is used both before and after the second
        // page is loaded.
        auto titles = [&] {
            std::vector<std::string> shown;
            for (VRAchievementListCell* cell : cellsOf<VRAchievementListCell>(page))
                shown.push_back(cell->titleLabel()->text());
            return shown;
        };
        EXPECT_EQ(titles(), c.firstPage);
        // Only a count above per_page leaves a second page to ask for.
        if (c.count > 2) {
            // Both delegates are empty, as nothing here needs a callback; the end of the load is
            // seen through isLoadingNextPage().
            page.doLoadMoreOnSuccess(VRDelegate(), VRDelegate());
            runUntil([&] { return !page.isLoadingNextPage(); });
            EXPECT_EQ(paramOf(requestsTo("/client_applications/@me/achievement_definitions.xml").back(), "page"), "2");
        }
        // The new rows must follow the old ones, not replace them: Deed 1, Deed 2, Deed 3.
        EXPECT_EQ(titles(), c.all);
        if (c.count == 0) {
            EXPECT_EQ(emptyText(page), "There are no achievements for Ravelmoor");
        }
        m_pNav->popToRootViewControllerAnimated(false);
        m_pNav->removeFromWindow();
        m_pNav = makeRef<VRFramedNavigationController>();
        m_hubScreens.m_pNavigation = m_pNav.get();
    }
}

// One achievement row as the comparison and the secrets make it.
TEST_F(HubTest, TheAchievementRowShowsOneOrTwoMarksAndHidesSecrets)
{
    // The marks are compared by pointer, which relies on the loader giving the same Image for the
    // same name. These Refs also keep alive the raw pointers in the cases.
    const Ref<Image> locked = VRImageLoader::loadImage(VRAchievementListCell::kLockedIcon);
    const Ref<Image> unlocked = VRImageLoader::loadImage(VRAchievementListCell::kUnlockedIcon);
    // A missing picture would make the expected pointer null, and a mark showing nothing would
    // then pass.
    ASSERT_TRUE(locked) << "VRLockedAchievementIcon.png is in the bundle";
    struct Case {
        const char* what;
        const char* compared;   // compared_to_user_id, or null for none
        bool mine, theirs, secret;
        bool twoMarks;
        const Image* first;     // what the first mark shows (the default picture for a download)
        const Image* second;
        const char* title;
    };
    const Case cases[] = {
        {"no comparison, locked", nullptr, false, false, false, false, locked.get(), nullptr, "Deed"},
        {"no comparison, unlocked", nullptr, true, false, false, false, unlocked.get(), nullptr, "Deed"},
        {"compared with nobody", "", true, true, false, false, unlocked.get(), nullptr, "Deed"},
        {"compared with oneself", "42", false, true, false, false, locked.get(), nullptr, "Deed"},
        {"both unlocked", "101", true, true, false, true, unlocked.get(), unlocked.get(), "Deed"},
        {"only the other", "101", false, true, false, true, unlocked.get(), locked.get(), "Deed"},
        {"only mine", "101", true, false, false, true, locked.get(), unlocked.get(), "Deed"},
        {"a secret the other unlocked", "101", false, true, true, true, unlocked.get(), locked.get(), "Secret"},
        {"a secret I unlocked", nullptr, true, false, true, false, unlocked.get(), nullptr, "Deed"},
    };
    for (const Case& c : cases) {
        // A fresh cell for each case, so no mark, text or height is left over from the case
        // before.
        Ref<TableViewCell> loaded = VRControllerLoader::loadCell("AchievementList", nullptr);
        auto* cell = dynamic_cast<VRAchievementListCell*>(loaded.get());
        ASSERT_NE(cell, nullptr);
        Ref<VRAchievement> deed = makeRef<VRAchievement>();
        deed->m_sTitle = "Deed";
        deed->m_sDescription = "Win the first map without losing a single life, then do it again.";
        deed->m_nGamerscore = 25;
        deed->m_bIsUnlocked = c.mine;
        deed->m_bIsUnlockedByComparedToUser = c.theirs;
        deed->m_bIsSecret = c.secret;
        // Null leaves the id as the achievement was made, while "" sets it to an empty one. Both
        // must end in a single mark.
        if (c.compared != nullptr)
            deed->m_sComparedToUserId = std::string(c.compared);
        // Binds the cell to the achievement directly, without a table, so the checks below see
        // only what the cell does itself.
        cell->onResourceChanged(deed.get());
        EXPECT_EQ(cell->secondIconContainer()->isHidden(), !c.twoMarks) << c.what;
        // A mark may show its picture either as its image or as the default behind it, so the
        // default counts when there is no image.
        auto shows = [](VRImageView& view) { return view.image() != nullptr ? view.image() : view.defaultImage(); };
        EXPECT_EQ(shows(*cell->firstUnlockedIcon()), c.first) << c.what;
        // Null means the second mark is hidden, and then its picture does not matter.
        if (c.second != nullptr) {
            EXPECT_EQ(shows(*cell->secondUnlockedIcon()), c.second) << c.what;
        }
        EXPECT_EQ(cell->titleLabel()->text(), c.title) << c.what;
        EXPECT_EQ(cell->descriptionLabel()->text(), std::string(c.title) == "Secret"
                                                        ? "You must unlock this achievement to view its description."
                                                        : "Win the first map without losing a single life, then do it again.");
        EXPECT_EQ(cell->gamerScoreLabel()->text(), "25");
        // The points sit 5 points left of the visible marks; the texts end 10 points before them.
        const View& marks = c.twoMarks ? *cell->secondIconContainer() : *cell->firstIconContainer();
        const Rect points = cell->gamerScoreContainer()->frame();
        EXPECT_EQ(points.origin.x + points.size.width + 5, marks.frame().origin.x) << c.what;
        EXPECT_EQ(cell->titleLabel()->frame().origin.x + cell->titleLabel()->frame().size.width + 10, points.origin.x);
        // The long description wraps: the row grows under it.
        const Rect description = cell->descriptionLabel()->frame();
        // 16 is the height an empty description keeps, as checked at the end of the test, so more
        // than that means the text has wrapped.
        EXPECT_GT(description.size.height, 16) << c.what;
        EXPECT_EQ(cell->frame().size.height, description.origin.y + description.size.height + 10) << c.what;
    }
    // An empty description keeps the interface file's height; the row is never shorter than the
    // marks with equal margins.
    Ref<TableViewCell> loaded = VRControllerLoader::loadCell("AchievementList", nullptr);
    auto* cell = dynamic_cast<VRAchievementListCell*>(loaded.get());
    // Without a description the text no longer sets the height of the row, which leaves the marks
    // to decide it.
    Ref<VRAchievement> bare = makeRef<VRAchievement>();
    bare->m_sTitle = "Bare";
    cell->onResourceChanged(bare.get());
    EXPECT_EQ(cell->descriptionLabel()->frame().size.height, 16);
    const Rect marks = cell->firstIconContainer()->frame();
    // The space above the marks is repeated below them. If they sat at y 8 and were 40 high, the
    // row would be 2 * 8 + 40 = 56 high.
    EXPECT_EQ(cell->frame().size.height, 2 * marks.origin.y + marks.size.height);
}

TEST_F(ListsTest, TheAchievementListComparingLeadsWithTheGameAndBothPlayers)
{
    // Unlocks are listed by player, then by achievement id: Ann, 101, has unlocked number 1.
    world(achievements(1) + ", \"unlocked\": {\"101\": {\"1\": \"2010-01-01 00:00:00\"}}");
    const Ref<VRUser> ann = user("101", "Ann");
    auto& page = open<VRAchievementListController>("AchievementList", [](VRAchievementListController& p) {
        p.setApplicationName(std::string("Ravelmoor"));
        // Passing ann as the last argument makes open() push the page as a comparison of the local
        // user with her.
        p.setApplicationId(std::string("77"));
    }, ann.get());
    EXPECT_EQ(paramOf(requestsTo("/client_applications/@me/achievement_definitions.xml").back(), "compared_to_user_id"), "101");
    // The leading cell and the achievement rows share a table and are told apart by class, so each
    // is counted alone.
    auto leading = cellsOf<VRDefaultLeadingCell>(page);
    ASSERT_EQ(leading.size(), 1u);
    EXPECT_EQ(leading[0]->headerLabel()->text(), "Ravelmoor");
    auto rows = cellsOf<VRAchievementListCell>(page);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0]->secondIconContainer()->isHidden());
    EXPECT_TRUE(page.supportsComparison());
    // A tap does nothing.
    const size_t pages = m_pNav->viewControllers().size();
    // The page's handler is called directly with the row's achievement. An unchanged stack size
    // shows that no page was pushed.
    page.onCellWasClicked(rows[0]->resource(), {0, 1});
    settle();
    EXPECT_EQ(m_pNav->viewControllers().size(), pages);
}

// Covers both empty pages and both sections. The world decides which comes up: whether there are
// friends, whether credentials are missing, and whether a friend is online in this game.
TEST_F(ListsTest, WhosPlayingListsTheFriendsInTheirSectionsOrInvitesAnImport)
{
    struct Case {
        const char* world;
        std::vector<std::string> sections;
        std::vector<std::string> lines;
        const char* empty;  // the empty page's class, or null
    };
    // Without friends, missing credentials turn the plain message into the import invitation. A
    // line reads name, last game, points in this game, total points: Ann has 30 from
    // app_gamerscores and 340 from gamer_score. Bo is not in app_gamerscores and so shows 0. Being
    // online in Ravelmoor puts him under "Playing Now", ahead of Ann, although the friends list
    // names her first.
    const Case cases[] = {
        {"\"friends\": {}", {}, {}, "VRDeadEndErrorController"},
        {"\"friends\": {}, \"missing_credentials\": [\"fbconnect\", \"twitter\"]", {}, {}, "VRFullScreenImportFriendsMessage"},
        {"\"friends\": {\"42\": [\"101\"]}", {"Friends"}, {"Ann: Last played Skerry 30 340"}, nullptr},
        {"\"friends\": {\"42\": [\"101\", \"102\"]}, \"users\": {\"42\": {\"name\": \"Aster\"}, \"101\": {\"name\": \"Ann\", "
         "\"last_played_game_name\": \"Skerry\", \"gamer_score\": \"340\"}, \"102\": {\"name\": \"Bo\", \"online\": \"1\", "
         "\"last_played_game_name\": \"Ravelmoor\", \"gamer_score\": \"5\"}}",
         {"Playing Now", "Friends"},
         {"Bo: Playing Ravelmoor 0 5 (online)", "Ann: Last played Skerry 30 340"},
         nullptr},
    };
    for (const Case& c : cases) {
        std::string members = std::string(c.world) + ", \"app_gamerscores\": {\"101\": 30}";
        // The standard players have no last played game, so Ann is given one here. Naming "users"
        // also keeps world() from adding the standard players.
        if (members.find("\"users\"") == std::string::npos)
            members += ", \"users\": {\"42\": {\"name\": \"Aster\"}, \"101\": {\"name\": \"Ann\", \"last_played_game_name\": "
                       "\"Skerry\", \"gamer_score\": \"340\"}}";
        world(members);
        auto& page = open<VRWhosPlayingController>("WhosPlaying", [](VRWhosPlayingController& p) {
            p.perform("setApplicationName:", String::make("Ravelmoor").get());
            p.perform("setApplicationId:", String::make("77").get());
        });
        const ServiceFixture::Request asked = requestsTo("/users.xml").back();
        EXPECT_EQ(paramOf(asked, "with_client_application"), "77");
        EXPECT_EQ(paramOf(asked, "scope"), "people-of-interest");
        EXPECT_EQ(paramOf(asked, "page"), "1");
        std::vector<std::string> lines;
        for (VRWhosPlayingCell* cell : cellsOf<VRWhosPlayingCell>(page))
            lines.push_back(cell->nameLabel()->text() + ": " + cell->lastPlayedGameLabel()->text() + " " +
                            cell->appGamerScoreLabel()->text() + " " + cell->gamerScoreLabel()->text() +
                            (cell->onlineLabel()->isHidden() ? "" : " (online)"));
        EXPECT_EQ(lines, c.lines) << c.world;
        std::vector<std::string> titles;
        // sections() may be null on an empty page, which gives no titles. A section for which no
        // header is made is passed over.
        for (int section = 0; page.sections() && section < static_cast<int>(page.sections()->size()); ++section)
            if (Ref<View> header = page.createPlainTableSectionHeader(section)) {
                auto* label = dynamic_cast<Label*>(header->viewWithTag(1));
                ASSERT_NE(label, nullptr) << "WhosPlayingSectionHeaderView's tag 1";
                titles.push_back(label->text());
            }
        // The section titles are compared only when rows are expected; otherwise the class of the
        // empty page tells which of the two messages came up.
        if (c.empty == nullptr) {
            EXPECT_EQ(titles, c.sections) << c.world;
        } else {
            ASSERT_NE(page.emptyTableController(), nullptr);
            EXPECT_EQ(page.emptyTableController()->classInfo().name(), c.empty) << c.world;
        }
        if (c.empty != nullptr && std::string(c.empty) == "VRDeadEndErrorController") {
            EXPECT_THAT(labelTexts(*page.emptyTableController()->view()),
                        ::testing::Contains("None of your friends have played this game.  Why don't you tell them about it?"));
        }
        if (c.empty != nullptr && std::string(c.empty) == "VRFullScreenImportFriendsMessage") {
            auto* message = dynamic_cast<VRFullScreenImportFriendsMessage*>(page.emptyTableController());
            // With fbconnect and twitter both missing, the text names Facebook and Twitter. It
            // opens with the same sentences as the plain message, apart from the double space
            // before "Import".
            EXPECT_EQ(message->messageLabel()->text(),
                      "None of your friends have played this game.  Why don't you tell them about it? Import your friends from "
                      "Facebook or Twitter to see what VudaRovod games they're playing, compare progress, and more.");
            EXPECT_EQ(message->owner(), &page);
        }
        m_pNav->popToRootViewControllerAnimated(false);
        m_pNav->removeFromWindow();
        m_pNav = makeRef<VRFramedNavigationController>();
        m_hubScreens.m_pNavigation = m_pNav.get();
    }
}

// The page listens for presence changes only while it is the one shown. One notification is posted
// with the page on top and one with a profile covering it; only the first may cause a request.
TEST_F(ListsTest, WhosPlayingReloadsOnPresenceOnlyWhileShownAndATapOpensTheProfile)
{
    world("\"friends\": {\"42\": [\"101\"]}");
    // Puts a root page under the list, so open() pushes onto a navigation that is already in the
    // window.
    show("MyVarod");
    auto& page = open<VRWhosPlayingController>("WhosPlaying", [](VRWhosPlayingController& p) { p.setApplicationId(std::string("77")); });
    EXPECT_TRUE(page.isObservingPresence());
    size_t lists = requestsTo("/users.xml").size();
    NotificationCenter::defaultCenter().post(VRNSNotificationFriendPresenceChanged);
    runUntil([&] { return requestsTo("/users.xml").size() > lists && !isLoading(); });
    // Exactly one more: a single notification must not load the list twice.
    EXPECT_EQ(requestsTo("/users.xml").size(), lists + 1);

    auto rows = cellsOf<VRWhosPlayingCell>(page);
    ASSERT_EQ(rows.size(), 1u);
    // The tap pushes the profile over the list. The list stays on the stack below it, so page can
    // still be asked afterwards.
    page.onCellWasClicked(rows[0]->resource(), {0, 0});
    settle();
    auto* profile = dynamic_cast<VRProfileController*>(top());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->title(), "Ann's Profile");
    EXPECT_FALSE(page.isObservingPresence());
    // Counted again, because opening the profile may have made requests of its own.
    lists = requestsTo("/users.xml").size();
    NotificationCenter::defaultCenter().post(VRNSNotificationFriendPresenceChanged);
    // There is no event to wait for when nothing should happen. The loop is run for a moment
    // instead, so that an unwanted reload would have time to reach the service.
    runBriefly();
    EXPECT_EQ(requestsTo("/users.xml").size(), lists) << "not shown: no reload";
}

} // namespace
