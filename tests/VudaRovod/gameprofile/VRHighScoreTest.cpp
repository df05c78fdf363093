// The high-score page: the filters' tabs online and offline, the request each filter hands the
// service, the no-data texts, the distance texts in both units, the rows' texts, the blob
// download's failure alert, the import-friends page in place of a near-empty friends list, the
// near-me sections' own rows, and share location's waits and retries on the virtual clock.
#include "GameProfileTestSupport.h"

#include "PageControllers/HighScore/VRHighScoreCells.h"
#include "PageControllers/HighScore/VRHighScoreController.h"
#include "PageControllers/HighScore/VRHighScoreHeaderController.h"
#include "PageControllers/HighScore/VRShareLocationController.h"

#include "ControllerHelpers/VRTableSectionDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Services/Bases/VRService.h"
#include "TabBar/VRTabbedPageHeaderController.h"
#include "USer/VRUser.h"
#include "VRLocation.h"
#include "VRPaginatedSeries.h"

#include "ui/NavigationController.h"
#include "ui/TableView.h"

#include <gtest/gtest.h>

using platform::Ref;
using platform::makeRef;

namespace vrtest {
namespace {

using Strings = std::vector<std::string>;

// Builds the high-score page and its rows and drives them directly: page() gives a page for the
// board Campaign, score() a score by the user Ann, cell() a row tied to a page. Tests then call a
// filter or a callback and compare the requests noted in m_sent, the flags and the texts. The
// distance unit, the user's location and the retry count are shared beyond one page, so their
// values must be set before the call that reads them.
class HighScoreTest : public SentActionsTest {
protected:
    void SetUp() override
    {
        SentActionsTest::SetUp();
        setGameHas(false, true);
        // The count is static and outlives the controllers, so without this a test would start
        // with the retries an earlier one used up.
        VRShareLocationController::resetRetries();
    }

    static Ref<VRHighScoreController> page()
    {
        Ref<platform::ui::ViewController> loaded = VRControllerLoader::load("HighScore", nullptr);
        Ref<VRHighScoreController> made(dynamic_cast<VRHighScoreController*>(loaded.get()));
        EXPECT_NE(made, nullptr);
        if (!made)
            return made;
        Ref<VRLeaderboard> board = makeRef<VRLeaderboard>();
        board->setResourceId("5");
        board->m_sName = std::string("Campaign");
        // The board goes in before view() builds the view; its name is what the title and the
        // no-data texts show.
        made->setLeaderboard(board.get());
        (void)made->view();
        return made;
    }

    static Ref<VRHighScore> score(int rank, int64_t points, double miles = 0, const char* text = nullptr)
    {
        Ref<VRHighScore> made = makeRef<VRHighScore>();
        // The id comes from the rank, s3 for rank 3, so two unranked scores, both -1, share the id
        // s-1.
        made->setResourceId("s" + std::to_string(rank));
        made->m_nRank = rank;
        made->m_nScore = points;
        made->m_fDistance = miles;
        if (text != nullptr)
            made->m_sDisplayText = std::string(text);
        made->m_pUser = makeRef<VRUser>();
        made->m_pUser->setResourceId("101");
        made->m_pUser->setName(std::string("Ann"));
        return made;
    }

    static Ref<VRHighScoreCell> cell(VRHighScoreController* owner)
    {
        Ref<platform::ui::TableViewCell> loaded = VRControllerLoader::loadCell("HighScore", owner);
        Ref<VRHighScoreCell> made(dynamic_cast<VRHighScoreCell*>(loaded.get()));
        EXPECT_NE(made, nullptr);
        if (made && owner != nullptr)
            made->setOwningTable(owner);
        return made;
    }

};

TEST_F(HighScoreTest, TheHeaderHasThreeFiltersOnlineAndOnlyMyScoresOffline)
{
    for (bool online : {true, false}) {
        SCOPED_TRACE(online);
        setReachable(online);
        Ref<VRHighScoreController> shown = page();
        Ref<platform::ui::ViewController> header = VRControllerLoader::load(shown->getTableHeaderControllerName(), shown.get());
        auto* tabs = dynamic_cast<VRTabbedPageHeaderController*>(header.get());
        ASSERT_NE(tabs, nullptr);
        shown->onTableHeaderCreated(tabs);
        const Strings names = tabNames(*tabs->tabBar());
        // The names are compared exactly, with the two spaces that lead Near Me here; the
        // segmented header in the last test has it without them.
        const Strings expected = online ? Strings{"Global", "Friends", "  Near Me"} : Strings{"My Scores"};
        EXPECT_EQ(names, expected);
        EXPECT_EQ(tabs->callbackTarget(), shown.get());
    }
}

TEST_F(HighScoreTest, EachFilterAsksTheServiceItsOwnWayAndSetsItsNoDataText)
{
    Ref<VRHighScoreController> shown = page();
    struct Row {
        const char* filter;
        bool friendsOnly, local, geolocation;
        Strings sent;
        const char* noData;
    };
    // Global, friends and near me send the same method and path, and m_sent holds no more than
    // that, so the three flags tell them apart. With no location known, near me gives the text
    // about the location in place of one with a radius.
    const Row rows[] = {
        {"showGlobalLeaderboard", false, false, false, {"GET client_applications/@me/high_scores.xml"},
         "No one has posted high scores for Campaign yet."},
        {"showFriendsLeaderboard", true, false, false, {"GET client_applications/@me/high_scores.xml"},
         "None of your friends have posted high scores for Campaign."},
        {"showLocationLeaderboard", false, false, true, {"GET client_applications/@me/high_scores.xml"},
         "Unable to determine your location."},
        // The running game's board: the device's own scores, no request.
        {"showLocalLeaderboard", false, true, false, {},
         "All of your high scores for Campaign will show up here. You have not posted any yet."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filter);
        m_sent.clear();
        shown->perform(row.filter);
        EXPECT_EQ(m_sent, row.sent);
        EXPECT_EQ(shown->friendsOnly(), row.friendsOnly);
        EXPECT_EQ(shown->local(), row.local);
        EXPECT_EQ(shown->geolocation(), row.geolocation);
        EXPECT_EQ(shown->getNoDataFoundMessage(), row.noData);
    }
}

TEST_F(HighScoreTest, MyScoresOfAnotherGameOrComparedWithAUserExplainsAndAsksNothing)
{
    Ref<VRHighScoreController> shown = page();
    Ref<platform::ui::NavigationController> stack = makeRef<platform::ui::NavigationController>();
    stack->pushViewController(shown.get(), false);  // replies reach the page only inside one
    Ref<VRGameProfilePageInfo> other = makeRef<VRGameProfilePageInfo>();
    other->setResourceId("88");
    other->m_sName = std::string("Skerry");
    // The page now belongs to a game other than the running one, so the message needs both names:
    // the board's and the game's.
    shown->setGameProfileInfo(other.get());
    m_sent.clear();
    shown->showLocalLeaderboard();
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(shown->getNoDataFoundMessage(),
              "Personal highscores for Campaign are stored on your device and can only be viewed from within Skerry.");
    // The empty list is delivered through the loop, so it gets a short run before the footer is
    // looked for.
    m_loop.run(0.05);
    // The empty list arrived without a request: its message shows under the table.
    ASSERT_NE(shown->tableView(), nullptr);
    EXPECT_NE(shown->tableView()->tableFooterView(), nullptr);
}

TEST_F(HighScoreTest, NearMeNamesTheRadiusInThePlayersUnit)
{
    // The radius text needs a known position, so the tracker is told one first and the assertion
    // below confirms that it arrived.
    Ref<VRLocation> tracker = makeRef<VRLocation>();
    tracker->didUpdateToLocation(platform::Location{52.5, 13.4});
    VudaRovod::setUserLocation(tracker.get());
    ASSERT_TRUE(VudaRovod::getUserLocation().has_value());
    Ref<VRHighScoreController> shown = page();
    struct Row {
        int unit;
        const char* text;
    };
    // The radius is 100 miles; in kilometres the message gives a whole 160, where distanceText()
    // gives 160.93 for the same 100 miles.
    for (const Row& row : {Row{2, "No players within 100 miles have posted a high score for Campaign."},
                           Row{0, "No players within 160 kms have posted a high score for Campaign."}}) {
        VudaRovod::setUserDistanceUnit(row.unit);
        shown->showLocationLeaderboard();
        EXPECT_EQ(shown->getNoDataFoundMessage(), row.text);
    }
    // Takes the tracker out of the shared state, so that later tests do not find this position.
    VudaRovod::setUserLocation(nullptr);
}

TEST_F(HighScoreTest, DistanceTextsInMilesAndKilometres)
{
    struct Row {
        double miles;
        int unit;
        const char* text;
    };
    // Only unit 2 gives miles; 0 and 1 both give kilometres. The figures are rounded to two
    // decimals: 12.345 miles are 19.8674 km, shown as 19.87.
    const Row rows[] = {
        {100.0, 2, "100.00 miles away"},
        {100.0, 0, "160.93 kms away"},
        {100.0, 1, "160.93 kms away"},
        {0.5, 2, "0.50 miles away"},
        {12.345, 0, "19.87 kms away"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(VRHighScoreController::distanceText(row.miles, row.unit), row.text) << row.miles << " " << row.unit;
}

TEST_F(HighScoreTest, RowsShowRankNameScoreAndDistanceOrNotRanked)
{
    Ref<VRHighScoreController> shown = page();
    Ref<VRHighScoreCell> row = cell(shown.get());
    ASSERT_NE(row, nullptr);
    struct Row {
        Ref<VRHighScore> score;
        int unit;
        const char* name;
        const char* points;
        const char* distance;  // null: hidden
    };
    // A rank of -1 gives the row no number to show. This score has no text either, so the row
    // reads Not Ranked and the name stands alone.
    Ref<VRHighScore> unranked = score(-1, 0);
    Ref<VRHighScore> far = score(-1, 700, 0, "700%20pts");
    // This text takes the place of the rank number before the name. The display text likewise
    // replaces the 700 points and is unescaped on the way, from 700%20pts to 700 pts.
    far->m_sToHighRankText = std::string("10,000+");
    const Row rows[] = {
        {score(3, 1500, 100.0), 0, "3. Ann", "1500", "160.93 kms away"},
        {score(1, 2000, 100.0), 2, "1. Ann", "2000", "100.00 miles away"},
        {unranked, 2, "Ann", "Not Ranked", nullptr},
        {far, 2, "10,000+ Ann", "700 pts", nullptr},
    };
    // The same cell takes all four scores in turn, as a reused table cell does. The first two show
    // a distance and the last two, with a distance of 0, do not, so changeResource() has to hide
    // the label and move the name again.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        VudaRovod::setUserDistanceUnit(r.unit);
        row->changeResource(r.score.get());
        EXPECT_EQ(row->nameLabel()->text(), r.name);
        EXPECT_EQ(row->scoreLabel()->text(), r.points);
        EXPECT_EQ(row->distLabel()->isHidden(), r.distance == nullptr);
        const double height = row->bounds().size.height;
        const double nameHeight = row->nameLabel()->frame().size.height;
        if (r.distance != nullptr) {
            EXPECT_EQ(row->distLabel()->text(), r.distance);
            // With two lines of text a third of the spare height goes above the name: in a row 60
            // high with a name 18 high, (60 - 18) / 3 = 14.
            EXPECT_DOUBLE_EQ(row->nameLabel()->frame().origin.y, (height - nameHeight) / 3.0);
        } else {
            // Without a distance the name is centred: the same sizes give (60 - 18) * 0.5 = 21.
            EXPECT_DOUBLE_EQ(row->nameLabel()->frame().origin.y, (height - nameHeight) * 0.5);
        }
        EXPECT_FALSE(row->disclosureIndicator()->isHidden());
        EXPECT_TRUE(row->downloadBlobButton()->isHidden());  // none of them has a blob
    }
}

TEST_F(HighScoreTest, AScoreWithDataOffersItsButtonAndAFailedDownloadSaysError)
{
    Ref<VRHighScoreController> shown = page();
    Ref<VRHighScoreCell> row = cell(shown.get());
    Ref<VRHighScore> withBlob = score(2, 900);
    // It is enough that the score has an address for its blob: the button depends on it, and the
    // blob itself is not fetched in this test.
    withBlob->m_sBlobUrl = std::string("http://127.0.0.1:9/blob");
    row->changeResource(withBlob.get());
    EXPECT_FALSE(row->downloadBlobButton()->isHidden());
    EXPECT_DOUBLE_EQ(row->scoreLabel()->frame().maxX(), row->downloadBlobButton()->frame().origin.x - 10);
    // Another game's board never offers the data.
    Ref<VRGameProfilePageInfo> other = makeRef<VRGameProfilePageInfo>();
    other->setResourceId("88");
    shown->setGameProfileInfo(other.get());
    // The button is decided when a score is put into the row, so the same score is set again after
    // the page's game has changed.
    row->changeResource(withBlob.get());
    EXPECT_TRUE(row->downloadBlobButton()->isHidden());

    // A score without data starts nothing; a failed download shows the error.
    m_sent.clear();
    shown->downloadBlobForHighScore(score(4, 10).get());
    EXPECT_EQ(shown->lastAlert(), nullptr);
    shown->onBlobFailedDownloading();
    ASSERT_NE(shown->lastAlert(), nullptr);
    EXPECT_EQ(shown->lastAlert()->title(), "Error!");
    EXPECT_EQ(shown->lastAlert()->message(),
              "There was a problem downloading the data for this high score. Please try again later.");
}

TEST_F(HighScoreTest, ANearEmptyFriendsListOfAPlayerWithoutFriendsGivesWayToImportingThem)
{
    Ref<VRHighScoreController> shown = page();
    VudaRovod::setLoggedInUserHadFriendsOnBootup(false);
    shown->showFriendsLeaderboard();
    // The reply is handed straight to the page: a single score, few enough to count as near empty.
    shown->_onDataLoadedWrapper(VRPaginatedSeries::paginatedSeriesFromArray({score(1, 5)}).get());
    ASSERT_NE(VRControllerLoader::getControllerClass("ImportFriends"), nullptr) << "the import page is built";
    ASSERT_NE(shown->importFriendsController(), nullptr);
    EXPECT_EQ(shown->importFriendsController()->classInfo().name(), "VRImportFriendsController");
    EXPECT_EQ(shown->emptyTableController(), shown->importFriendsController()) << "shown in place of the list";
    // A player who had friends sees the list as it came.
    VudaRovod::setLoggedInUserHadFriendsOnBootup(true);
    // The series is the same size as before; only the flag differs. The import page must be let go
    // and the one score shown.
    shown->_onDataLoadedWrapper(VRPaginatedSeries::paginatedSeriesFromArray({score(1, 5)}).get());
    EXPECT_EQ(shown->importFriendsController(), nullptr);
    EXPECT_EQ(shown->getNumCellsInTable(), 1u);
}

TEST_F(HighScoreTest, ComingBackToThePageKeepsTheFriendsFilter)
{
    Ref<VRHighScoreController> shown = page();
    shown->showFriendsLeaderboard();
    // Appearing picks the global filter only for a page that has none yet; a page with one must
    // keep it, or coming back would throw away the player's choice.
    shown->viewWillAppear(false);
    EXPECT_TRUE(shown->friendsOnly());
    EXPECT_EQ(shown->title(), "Campaign");
    // A page never filtered starts on the global list.
    Ref<VRHighScoreController> fresh = page();
    fresh->viewWillAppear(false);
    EXPECT_FALSE(fresh->friendsOnly());
    EXPECT_EQ(fresh->getNoDataFoundMessage(), "No one has posted high scores for Campaign yet.");
}

TEST_F(HighScoreTest, NearMeSectionsLeadWithTheMapAndTheEmptyOneTrailsWithTheMessage)
{
    Ref<VRHighScoreController> shown = page();
    // Sections are told apart by identifier alone here; title and rows are empty in all three.
    const auto section = [](const char* identifier) {
        Ref<VRTableSectionDescription> made = VRTableSectionDescription::sectionWithTitle("", VRPaginatedSeries::paginatedSeries());
        made->setIdentifier(identifier);
        return made;
    };
    Ref<VRTableSectionDescription> map = section("mapView");
    Ref<VRTableSectionDescription> empty = section("mapViewNoScores");
    Ref<VRTableSectionDescription> other = section("scores");
    // Not while another filter shows.
    EXPECT_NE(shown->getLeadingCellControllerNameForSection(map.get()), "HighScoreNearMeLeading");
    // The map row belongs to the near-me filter, so the same section gives another answer before
    // and after this call.
    shown->showLocationLeaderboard();
    ASSERT_TRUE(VudaRovod::isTargetAndSystemVersionThreeOh());
    EXPECT_EQ(shown->getLeadingCellControllerNameForSection(map.get()), "HighScoreNearMeLeading");
    EXPECT_EQ(shown->getLeadingCellControllerNameForSection(empty.get()), "HighScoreNearMeLeading");
    // The section without scores has both ends filled, map above and message below; mapView gets
    // the map without the message, and scores does not get the map.
    EXPECT_EQ(shown->getTrailingCellControllerNameForSection(empty.get()), "EmptyDataSetTrailing");
    EXPECT_NE(shown->getTrailingCellControllerNameForSection(map.get()), "EmptyDataSetTrailing");
    EXPECT_NE(shown->getLeadingCellControllerNameForSection(other.get()), "HighScoreNearMeLeading");
    Ref<platform::ui::TableViewCell> trailing = VRControllerLoader::loadCell("EmptyDataSetTrailing", shown.get());
    auto* message = dynamic_cast<VREmptyDataSetTrailingCell*>(trailing.get());
    ASSERT_NE(message, nullptr);
    shown->onTrailingCellWasLoaded(message, empty.get());
    EXPECT_EQ(message->messageLabel()->text(), "Unable to determine your location.");
    Ref<platform::ui::TableViewCell> leading = VRControllerLoader::loadCell("HighScoreNearMeLeading", shown.get());
    auto* nearMe = dynamic_cast<VRHighScoreNearMeLeadingCell*>(leading.get());
    ASSERT_NE(nearMe, nullptr);
    EXPECT_EQ(nearMe->headerLabel()->text(), "  Near Me");
}

TEST_F(HighScoreTest, NotSharingALocationShowsShareLocationWhoseSwitchWaitsThreeSecondsThenRetriesEachSecond)
{
    // Unit 1 stands for not sharing: with it the filter opens the share page and leaves
    // geolocation off.
    VudaRovod::setUserDistanceUnit(1);
    Ref<VRHighScoreController> shown = page();
    shown->showLocationLeaderboard();
    VRShareLocationController* share = shown->shareLocationController();
    ASSERT_NE(share, nullptr);
    EXPECT_FALSE(shown->geolocation());
    EXPECT_EQ(share->delegate(), static_cast<VRShareLocationControllerCallback*>(shown.get()));
    (void)share->view();
    ASSERT_NE(share->shareLocationSwitch(), nullptr);
    EXPECT_FALSE(share->shareLocationSwitch()->isOn());

    m_sent.clear();
    share->shareLocationSwitch()->setOn(true);
    // The handler is called by hand after the switch is set, and acts on the switch's state. On
    // turns unit 1 into 0, which the looks treat as still waiting.
    share->shareLocationChanged();
    EXPECT_EQ(VudaRovod::userDistanceUnit(), 0);
    m_loop.run(2.9);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(VRShareLocationController::retriesUsed(), 0);
    // The unit stays unknown: one retry a second after the first look at 3 s.
    m_loop.run(0.2);
    EXPECT_EQ(VRShareLocationController::retriesUsed(), 1);
    // The clock goes from 3.1 s to 7.1 s, with looks at 4, 5, 6 and 7 s: 1 + 4 = 5 retries.
    m_loop.run(4.0);
    EXPECT_EQ(VRShareLocationController::retriesUsed(), 5);
    EXPECT_TRUE(m_sent.empty());
    // The location arrives: at the next look the list loads near the player.
    VudaRovod::setUserDistanceUnit(2);
    // The look at 8 s finds unit 2. It loads the list and uses no retry, so the count stays at 5.
    m_loop.run(1.0);
    EXPECT_EQ(VRShareLocationController::retriesUsed(), 5);
    EXPECT_EQ(m_sent, Strings{"GET client_applications/@me/high_scores.xml"});
    EXPECT_TRUE(shown->geolocation());
}

TEST_F(HighScoreTest, ShareLocationRetriesAtMostFifteenTimesInTheWholeRun)
{
    VudaRovod::setUserDistanceUnit(1);
    Ref<VRHighScoreController> shown = page();
    shown->showLocationLeaderboard();
    // Held by reference, because the page makes a new share controller further down; the old one
    // must still exist for the two to be compared.
    Ref<VRShareLocationController> share(shown->shareLocationController());
    ASSERT_NE(share, nullptr);
    (void)share->view();
    share->shareLocationSwitch()->setOn(true);
    share->shareLocationChanged();
    // A look at 3 s and then each second: the tenth retry is the look at 12 s.
    m_loop.run(3.0 + 9.5);
    EXPECT_EQ(VRShareLocationController::retriesUsed(), 10);
    // The player switches off and on again on a second screen: the count goes on from 10.
    share->shareLocationSwitch()->setOn(false);
    // Off puts the unit back to 1, the value with which the filter opens a share page again.
    share->shareLocationChanged();
    EXPECT_EQ(VudaRovod::userDistanceUnit(), 1);
    m_sent.clear();
    shown->showLocationLeaderboard();
    Ref<VRShareLocationController> again(shown->shareLocationController());
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, share);
    (void)again->view();
    again->shareLocationSwitch()->setOn(true);
    again->shareLocationChanged();
    // Looks at 3 to 7 s use the last five retries, 10 + 5 = 15. The next look finds none left and
    // asks for the list, and the rest of the 23 s shows that no second request follows.
    m_loop.run(3.0 + 20.0);
    EXPECT_EQ(VRShareLocationController::retriesUsed(), 15);
    // Out of retries, the list is asked for with the unit still unknown.
    EXPECT_EQ(m_sent, Strings{"GET client_applications/@me/high_scores.xml"});
}

TEST_F(HighScoreTest, SwitchingSharingOffLeavesNoLoadingScreenAndForgetsTheLocation)
{
    VudaRovod::setUserDistanceUnit(2);
    Ref<VRLocation> tracker = makeRef<VRLocation>();
    VudaRovod::setUserLocation(tracker.get());
    Ref<platform::ui::ViewController> loaded = VRControllerLoader::load("ShareLocation", nullptr);
    auto* share = dynamic_cast<VRShareLocationController*>(loaded.get());
    ASSERT_NE(share, nullptr);
    struct Delegate : VRShareLocationControllerCallback {
        int m_nLoading = 0;
        int m_nShared = 0;
        void userSharedLocation() override { m_nShared++; }
        void showLoadingScreen() override { m_nLoading++; }
    } delegate;
    share->setDelegate(&delegate);
    (void)share->view();
    EXPECT_TRUE(share->shareLocationSwitch()->isOn());
    share->shareLocationSwitch()->setOn(false);
    share->shareLocationChanged();
    EXPECT_EQ(delegate.m_nLoading, 0);
    EXPECT_EQ(VudaRovod::userDistanceUnit(), 1);
    EXPECT_EQ(VudaRovod::getUserLocationTracker(), nullptr);
    // Runs past the 3 s at which a look would come after switching on, so a report still pending
    // would be counted here.
    m_loop.run(5.0);
    EXPECT_EQ(delegate.m_nShared, 0);
    // delegate is destroyed before loaded, being declared after it, so the controller must let go
    // of it first.
    share->setDelegate(nullptr);
}

TEST_F(HighScoreTest, TheSegmentedHeaderShowsLocalLastAndSendsTheFilters)
{
    Ref<VRHighScoreController> shown = page();
    Ref<VRHighScoreHeaderController> header = makeRef<VRHighScoreHeaderController>();
    header->setHighScoreController(shown.get());
    (void)header->view();
    const Strings names = tabNames(*header->tabBar());
    EXPECT_EQ(names, (Strings{"Global", "Friends", "Near Me", "Local"}));
    EXPECT_EQ(header->view()->frame().size.width, VudaRovod::getDashboardBounds().size.width);
    EXPECT_FALSE(shown->local());  // shown without telling the page
    m_sent.clear();
    // Told directly which tab was chosen, the header passes the choice to the page as a filter.
    header->didSelectTabNamed(*header->tabBar(), "Friends");
    EXPECT_TRUE(shown->friendsOnly());
    header->didSelectTabNamed(*header->tabBar(), "Local");
    EXPECT_TRUE(shown->local());
}

} // namespace
} // namespace vrtest
