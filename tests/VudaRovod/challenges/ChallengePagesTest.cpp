// The challenge pages against the stand-in service's challenge world: the list's two tabs and a
// type's history, the statistics row's winner layout, the unviewed count taken off once per
// record, the start of a received challenge (the one-shot warning and the challenge data in
// either order), sending a challenge with the game's delegate told, the stalled refresh that
// never reaches a freed page, and the requests the pages make.
#include "GamePagesTestSupport.h"
#include "LabelDrawing.h"

#include "PageControllers/Challenges/VRChallengeCells.h"
#include "PageControllers/Challenges/VRChallengeDetailController.h"
#include "PageControllers/Challenges/VRChallengeListController.h"
#include "PageControllers/Challenges/VRCompletedChallengeHeaderController.h"
#include "PageControllers/Challenges/VRSendChallengeController.h"
#include "PageControllers/Profile/VRUserCell.h"

#include "ControllerHelpers/VRViewHelper.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageLoader.h"
#include "Services/CloudStorage/VRCompressableData.h"
#include "TabBar/VRTabbedPageHeaderController.h"
#include "VRDelegatesContainer.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "ui/TableView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace {

using namespace platform;
using namespace platform::ui;

// The game's challenge delegate: every message it hears, in order, with the launched record and
// the size of its data.
class RecordingChallengeDelegate : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    // Messages in arrival order. Tests compare the whole vector, so both a missing message and an
    // extra one fail; a test that runs several cases on one fixture clears it between them.
    std::vector<std::string> m_heard;
};

const ClassInfo& RecordingChallengeDelegate::staticClass()
{
    // The delegate is reached by selector, so each message the tests expect needs an action
    // registered here. The actions differ only in the text they append to m_heard.
    return defineClassOnce<RecordingChallengeDelegate, Object>("TestRecordingChallengeDelegate", [](ClassInfo& cls) {
        for (const char* name : {"userRestartedChallenge", "userSentChallenges", "sendChallengeScreenClosed",
                                 "completedChallengeScreenClosed", "createStrongerChallenge"}) {
            // The name is copied into a string so that each action captures its own text by value
            // and does not depend on the loop variable once the loop has moved on.
            const std::string selector = name;
            cls.addAction(Selector::named(name), [selector](Object& self, Object*, Object*) {
                static_cast<RecordingChallengeDelegate&>(self).m_heard.push_back(selector);
                return Ref<Object>();
            });
        }
        // The two-part selector passes the record first and the data second. Record 60 with the
        // bytes of "level-3" is logged as "launched 60 level-3"; a first argument that is not a
        // VRChallengeToUser gives "?", and a null second one gives "no data".
        cls.addAction(Selector::named("userLaunchedChallenge:withChallengeData:"), [](Object& self, Object* record, Object* data) {
            const auto* challenge = dynamic_cast<const VRChallengeToUser*>(record);
            const auto* bytes = dynamic_cast<const Data*>(data);
            static_cast<RecordingChallengeDelegate&>(self).m_heard.push_back(
                "launched " + (challenge != nullptr ? challenge->resourceId() : std::string("?")) + " " +
                (bytes != nullptr ? std::string(bytes->bytes().begin(), bytes->bytes().end()) : std::string("no data")));
            return Ref<Object>();
        });
    });
}

// Writes each byte as two lowercase digits with a leading zero, so byte 10 becomes "0a" and the
// text is exactly twice as long as the data. The three-character buffer holds the two digits and
// the terminator; empty data gives an empty string.
std::string hex(const VRData& bytes)
{
    std::string text;
    char pair[3];
    for (uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// Aster (42) received challenge 50 (one-shot, with data) and 53 (one-shot, none) and 52
// (multi-attempt, none); Aster sent 51, which Ann won.
std::string world()
{
    // The blob is put in the serialized form of VRCompressableData, not as plain bytes. The launch
    // test expects the plain "level-3" back at the delegate, so the page has to undo this form on
    // the way.
    const VRData stored = VRCompressableData::serializedDataFromData(VRData{'l', 'e', 'v', 'e', 'l', '-', '3'});
    // Several expected row counts follow from the records. Those to 42 without a result are 60, 63
    // and 64, the three pending rows. Definition 7 covers challenges 50 and 53, so its history has
    // 60, 62 and 64; definition 8 covers 51 and 52, so its history has 61 and 63. Adding a record
    // here changes those counts.
    return R"({"users": {"42": {"name": "Aster"}, "101": {"name": "Ann"}, "102": {"name": "Bo"}},
  "friends": {"42": ["101", "102"]},
  "challenges": {
    "me": "42",
    "definitions": {"7": {"name": "Tower Rush", "multi_attempt": "0"}, "8": {"name": "Flood Run", "multi_attempt": "1"}},
    "challenges": {
      "50": {"definition": "7", "from": "101", "description": "Hold the bridge", "message": "Beat this", "data": "/challenge_data/9.blob"},
      "51": {"definition": "8", "from": "42", "description": "Reach wave 10", "message": ""},
      "52": {"definition": "8", "from": "102", "description": "Reach wave 12", "message": "Again?"},
      "53": {"definition": "7", "from": "102", "description": "No leaks", "message": "Go"}},
    "records": [
      {"id": "60", "challenge": "50", "to": "42", "viewed": "0"},
      {"id": "61", "challenge": "51", "to": "101", "result": "win", "completed": "2010-03-14 09:30:00", "result_text": "%@ won"},
      {"id": "62", "challenge": "50", "to": "102", "result": "lose", "completed": "2010-03-14 09:30:00", "result_text": "%@ lost"},
      {"id": "63", "challenge": "52", "to": "42", "viewed": "0", "attempts": "2"},
      {"id": "64", "challenge": "53", "to": "42", "viewed": "1"}],
    "stats": [{"definition": "7", "wins": "3", "losses": "1", "ties": "2", "compared_wins": "4"},
              {"definition": "8", "wins": "2", "losses": "0", "ties": "1", "compared_wins": "2"}],
    "data": {"/challenge_data/9.blob": ")" + hex(stored) + R"("}}})";
}

// Fixture that gives each test the same world and a delegate with an empty log. The open functions
// build a page, set it up, show it and wait for its rows. They return a plain pointer whose owner
// is the matching member, so opening another page of the same kind replaces that member and an
// earlier pointer should no longer be used.
class ChallengePagesTest : public vrtest::GamePagesTest {
protected:
    void SetUp() override
    {
        vrtest::GamePagesTest::SetUp();
        m_server.social(world());
        m_pDelegates->setChallengeDelegate(m_pGameDelegate.get());
        // The cell class remembers the records it has counted across cell objects. Without this
        // reset, records 60 and 63 counted in one test would not lower the unviewed count in a
        // later test of the same process.
        VRChallengeToUserCell::forgetCountedRecords();
    }
    void TearDown() override
    {
        // The delegate object belongs to the fixture, so it is taken out of the container before
        // the fixture and its members are destroyed.
        m_pDelegates->setChallengeDelegate(nullptr);
        vrtest::GamePagesTest::TearDown();
    }

    // Builds the page through the loader by name and checks its type. A wrong type is recorded as
    // a failure and yields a null reference; EXPECT is used because ASSERT needs a function
    // returning void.
    template <class Page>
    Ref<Page> load(const std::string& name)
    {
        Ref<ViewController> page = VRControllerLoader::load(name, nullptr);
        EXPECT_NE(dynamic_cast<Page*>(page.get()), nullptr) << name;
        return Ref<Page>(dynamic_cast<Page*>(page.get()));
    }
    void waitForRows(VRTableControllerHelper& page)
    {
        // Both conditions matter. On a reload the sections of the previous load may still be
        // there, so hasSections alone could be true at once; waiting for no pending requests makes
        // sure the new reply has been handled.
        runUntil([&] { return page.hasSections() && VudaRovod::provider()->pendingRequestCount() == 0; });

    }
    VRChallengeListController* openList()
    {
        m_pList = load<VRChallengeListController>("ChallengeList");
        show(m_pList.get());
        waitForRows(*m_pList);
        return m_pList.get();
    }
    VRChallengeDetailController* openDetail(const std::string& challengeId)
    {
        m_pDetail = load<VRChallengeDetailController>("ChallengeDetail");
        // The id is set before the page is shown, so that it is already known when the page loads
        // its record.
        m_pDetail->perform("setChallengeId:", String::make(challengeId).get());
        show(m_pDetail.get());
        waitForRows(*m_pDetail);
        return m_pDetail.get();
    }
    // The send page as the challenge service prepares it.
    VRSendChallengeController* openSend()
    {
        m_pSend = load<VRSendChallengeController>("SendChallenge");
        // All four values are set before show, as the header and the rows are built from them.
        // With setIsCompleted: false the page takes the VRSendChallengeHeaderController header;
        // the last test passes true and gets the completed-challenge header instead.
        m_pSend->perform("setChallengeDefinitionId:", String::make("7").get());
        m_pSend->perform("setChallengeText:", String::make("Hold the bridge for ten waves").get());
        m_pSend->perform("setChallengeData:", makeRef<Data>(VRData{'s', 'e', 'e', 'd'}).get());
        m_pSend->perform("setIsCompleted:", Number::fromBool(false).get());
        show(m_pSend.get());
        waitForRows(*m_pSend);
        return m_pSend.get();
    }
    // Gives "" when no label has the tag and "-" when the label is hidden, so a hidden label is
    // never mistaken for one that shows its text.
    std::string labelText(View* root, int tag)
    {
        auto* label = dynamic_cast<Label*>(VRViewHelper::findViewByTag(root, tag));
        return label == nullptr ? "" : label->isHidden() ? "-" : label->text();
    }
    // Returns a copy, so a comparison works on a fixed snapshot of the log.
    std::vector<std::string> heard() const { return m_pGameDelegate->m_heard; }

    // GoogleTest builds a new fixture object for each test, so each starts with a fresh, empty
    // log.
    Ref<RecordingChallengeDelegate> m_pGameDelegate = makeRef<RecordingChallengeDelegate>();
    // These references keep the opened pages alive after the open functions return, even if the
    // page has been popped from the frame.
    Ref<VRChallengeListController> m_pList;
    Ref<VRChallengeDetailController> m_pDetail;
    Ref<VRSendChallengeController> m_pSend;
};

// One list page is driven through all cases, so their order counts: as opened, then history, then
// back to pending. Only after that is a type opened from the history tab.
TEST_F(ChallengePagesTest, TheTabsListPendingRecordsAndTypesAndATypeLeadsToItsHistory)
{
    VRChallengeListController* list = openList();
    ASSERT_NE(list, nullptr);
    auto* tabs = dynamic_cast<VRTabbedPageHeaderController*>(list->tableHeaderController());
    ASSERT_NE(tabs, nullptr) << "the list has its tabbed header";

    struct Case {
        const char* tab;  // the tab's action, or "" for the list as it opened
        int listType;
        const char* request;
        std::pair<const char*, const char*> param;
        const char* sectionTitle;
        std::vector<std::string> rowClasses;
        const char* headerTitle;  // the section header view's title, "" for the plain one
    };
    // The three pending rows are records 60, 63 and 64, and the two type rows are definitions 7
    // and 8. The first case presses no tab, so its request and parameter are not compared; an
    // empty headerTitle likewise leaves the section header unchecked.
    const Case cases[] = {
        {"", 0, "GET /challenges_users.xml", {"incomplete", "1"}, "Pending Challenges",
         {"VRChallengeToUserCell", "VRChallengeToUserCell", "VRChallengeToUserCell"}, ""},
        {"onHistorySelected", 2, "GET /challenge_definitions.xml", {"challenge_definition_stats", "1"}, "Challenge Types",
         {"VRChallengeDefinitionStatsCell", "VRChallengeDefinitionStatsCell"}, "Challenge Types"},
        {"onPendingSelected", 0, "GET /challenges_users.xml", {"mark_as_viewed", "1"}, "Pending Challenges",
         {"VRChallengeToUserCell", "VRChallengeToUserCell", "VRChallengeToUserCell"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // The number of requests logged so far. requestLines(before) then reports only what this
        // case caused, which is how the single request per tab press is proved.
        const size_t before = m_server.requests().size();
        if (c.tab[0] != '\0') {
            list->perform(c.tab);
            waitForRows(*list);
        }
        EXPECT_EQ(list->listType(), c.listType);
        ASSERT_TRUE(list->sections() && list->sections()->size() == 1);
        EXPECT_EQ(list->sections()->front()->title(), c.sectionTitle);
        std::vector<std::string> classes;
        for (TableViewCell* cell : cells(*list))
            classes.push_back(cell != nullptr ? cell->classInfo().name() : "null");
        EXPECT_EQ(classes, c.rowClasses);
        if (c.tab[0] != '\0') {
            const std::vector<std::string> asked = requestLines(before);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], c.request);
            // The first four characters are the method and its space, so "GET
            // /challenges_users.xml" becomes "/challenges_users.xml". The last matching request is
            // the one this case made, as earlier cases ask for the same path.
            const auto sent = requests(c.request[0] == 'G' ? "GET" : "POST", std::string(c.request).substr(4));
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(params(sent.back())[c.param.first], c.param.second);
        }
        Ref<View> header = list->createPlainTableSectionHeader(0);
        if (c.headerTitle[0] != '\0') {
            ASSERT_TRUE(header);
            EXPECT_EQ(labelText(header.get(), 1), c.headerTitle);
        }
    }

    // A type of the history opens that type's records: no tabs, its own request and title.
    list->perform("onHistorySelected");
    waitForRows(*list);
    // Taken after the history tab has finished loading, so that only the request of the page
    // opened next is counted.
    const size_t before = m_server.requests().size();
    // Row 0 of the history tab is definition 7, which the challenge_definition_id check below
    // confirms.
    list->didSelectRow(*list->tableView(), {0, 0});
    settle();
    auto* history = topAs<VRChallengeListController>();
    ASSERT_NE(history, nullptr);
    // The row must open a second page of the same class. Without this check, a list that merely
    // changed its own type in place could still be the top page.
    ASSERT_NE(history, list);
    waitForRows(*history);
    EXPECT_EQ(history->listType(), VRChallengeListController::kTypeHistory);
    EXPECT_EQ(history->tableHeaderController(), nullptr);
    ASSERT_TRUE(history->sections() && history->sections()->size() == 1);
    EXPECT_EQ(history->sections()->front()->title(), "Challenge History");
    const std::vector<std::string> asked = requestLines(before);
    ASSERT_EQ(asked, (std::vector<std::string>{"GET /challenges_users.xml"}));
    auto sent = params(requests("GET", "/challenges_users.xml").back());
    EXPECT_EQ(sent["history"], "1");
    EXPECT_EQ(sent["challenge_definition_id"], "7");
    EXPECT_EQ(cells(*history).size(), 3u) << "the three records of Tower Rush";
}

TEST_F(ChallengePagesTest, ARecordRowShowsWhoAndHowItEndedAsTheLocalUserSeesIt)
{
    VRChallengeListController* list = openList();
    ASSERT_NE(list, nullptr);
    // Pending: 60 from Ann (new), 63 from Bo (new), 64 from Bo (seen).
    const std::vector<TableViewCell*> rows = cells(*list);
    ASSERT_EQ(rows.size(), 3u);
    // The rows are looked up by view tag: 8 is the from/to line, 2 the challenge title, 3 the
    // message, 5 the status picture and 1 the marker for a challenge the player sent. Renumbering
    // the tags in the cell's layout breaks these checks.
    EXPECT_EQ(labelText(rows[0], 8), "From Ann");
    EXPECT_EQ(labelText(rows[0], 2), "Tower Rush");
    EXPECT_EQ(labelText(rows[0], 3), "Beat this");
    auto* status = dynamic_cast<ImageView*>(VRViewHelper::findViewByTag(rows[0], 5));
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->isHidden()) << "a new challenge is marked";
    EXPECT_TRUE(VRViewHelper::findViewByTag(rows[0], 1)->isHidden()) << "not sent by the player";
    // Record 64 is the only pending one with viewed 1, and it comes third after 60 and 63.
    auto* seen = dynamic_cast<ImageView*>(VRViewHelper::findViewByTag(rows[2], 5));
    EXPECT_TRUE(seen->isHidden()) << "a seen pending challenge has no mark";

    // A completed challenge the player sent and Ann won shows the loss, "To Ann".
    {
        list->perform("onHistorySelected");
        waitForRows(*list);
        // Row 1 is definition 8, Flood Run, whose history has both a sent and a received record.
        list->didSelectRow(*list->tableView(), {0, 1});
        settle();
        auto* flood = topAs<VRChallengeListController>();
        ASSERT_NE(flood, nullptr);
        waitForRows(*flood);
        const std::vector<TableViewCell*> records = cells(*flood);
        ASSERT_EQ(records.size(), 2u);  // 51 (sent, won by Ann) and 63 (received)
        EXPECT_EQ(labelText(records[0], 8), "To Ann");
        EXPECT_FALSE(VRViewHelper::findViewByTag(records[0], 1)->isHidden()) << "the sent marker";
        auto* result = dynamic_cast<ImageView*>(VRViewHelper::findViewByTag(records[0], 5));
        ASSERT_NE(result, nullptr);
        EXPECT_FALSE(result->isHidden());
        // The stored result "win" belongs to the recipient, Ann. Seen by the sender it is turned
        // round into a loss. The images are compared by pointer, so the check relies on loadImage
        // giving the same object for the same name.
        EXPECT_EQ(result->image(), VRImageLoader::loadImage("VRChallengeIconLost.png").get());
    }
}

// The count is lowered by the rows, not by the list's request, so each step reloads, builds the
// cells and then reads the count.
TEST_F(ChallengePagesTest, TheUnviewedCountGoesDownOncePerRecordNeverBelowZeroAndOnlyForThisGame)
{
    VudaRovod::setUnviewedChallengesCount(5);
    VRChallengeListController* list = openList();
    ASSERT_NE(list, nullptr);
    // 5 less the two records with viewed 0 makes 3; record 64 is already viewed and takes nothing
    // off.
    EXPECT_EQ(VudaRovod::unviewedChallengesCount(), 3u) << "records 60 and 63 are new";
    // Reloads bring new objects for the same records: the count stays.
    for (int reload = 0; reload < 2; ++reload) {
        list->perform("onPendingSelected");
        waitForRows(*list);
        // The result is unused: the call is there to have the rows built again, which is when a
        // second deduction would happen.
        cells(*list);
    }
    EXPECT_EQ(VudaRovod::unviewedChallengesCount(), 3u);

    // Another game's new record leaves the count; at 0 it stays 0.
    VRChallengeToUserCell::forgetCountedRecords();
    // With the counted records forgotten, 60 and 63 count as new again. Otherwise a count that
    // stays at 0 would prove nothing about the lower bound.
    VudaRovod::setUnviewedChallengesCount(0);
    list->perform("onPendingSelected");
    waitForRows(*list);
    cells(*list);
    EXPECT_EQ(VudaRovod::unviewedChallengesCount(), 0u);
    VRChallengeToUserCell::forgetCountedRecords();
    VudaRovod::setUnviewedChallengesCount(4);
    // The server's records stay the same and the client's own application id changes, so the
    // records now belong to another game. They were forgotten just before, so only the id can
    // explain why the count stays at 4.
    VudaRovod::setClientApplicationId(std::string("88"));
    list->perform("onPendingSelected");
    waitForRows(*list);
    cells(*list);
    EXPECT_EQ(VudaRovod::unviewedChallengesCount(), 4u);
}

// In a comparison the left column shows the compared user's wins and the middle one the local
// user's; without one they are the local user's wins and losses. The winner's column gets the
// icon, a shifted header and the winner colour.
TEST_F(ChallengePagesTest, TheStatisticsRowMarksTheColumnWithMoreWins)
{
    struct Case {
        const char* note;
        bool comparison;
        int localWins, localLosses, comparedWins;
        const char* wins;    // the left column's number
        const char* second;  // the middle column's header and number
        int winner;          // 0 none, 1 the left (compared user), 2 the middle (local user)
    };
    // Compared 4 against local 3 puts "4" on the left and "Wins 3" in the middle, and the left
    // column wins. In the first case 3 wins against 1 loss marks nobody, since wins and losses of
    // one user are not a contest.
    const Case cases[] = {
        {"no comparison: wins and losses", false, 3, 1, 0, "3", "Losses 1", 0},
        {"the compared user has more wins", true, 3, 1, 4, "4", "Wins 3", 1},
        {"the local user has more wins", true, 5, 0, 2, "2", "Wins 5", 2},
        {"a tie has no winner", true, 2, 0, 2, "2", "Wins 2", 0},
    };
    Ref<TableViewCell> loaded = VRControllerLoader::loadCell("ChallengeDefinitionStats", nullptr);
    auto* cell = dynamic_cast<VRChallengeDefinitionStatsCell*>(loaded.get());
    ASSERT_NE(cell, nullptr);
    // The ties column is never marked as winner, so its colour serves as the plain colour for the
    // other two. It is read before the first case changes the cell.
    const Colour normal = cell->tiesLabel()->textColour();
    const double iconWidth = cell->winnerIcon()->image()->size().width;
    // Half the icon's width, rounded, plus 3. An icon 16 wide gives 11: the winning header then
    // sits 9 to the right of its number's centre, and the icon's centre 22 to the left of the
    // header's.
    const double shift = std::round(0.5 * iconWidth) + 3.0;
    // The same cell shows every case in turn, as a reused row does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        auto stats = makeRef<VRChallengeDefinitionStats>();
        stats->m_pChallengeDefinition = makeRef<VRChallengeDefinition>();
        stats->m_pChallengeDefinition->m_sTitle = "Tower Rush";
        stats->m_nLocalUsersWins = c.localWins;
        stats->m_nLocalUsersLosses = c.localLosses;
        stats->m_nLocalUsersTies = 7;
        stats->m_nComparedUsersWins = c.comparedWins;
        // Set directly here because the win counts are written to the members. In the huge-count
        // test the setter for the compared user's wins turns it on.
        stats->m_bComparison = c.comparison;
        cell->changeResource(stats.get());
        EXPECT_EQ(cell->titleLabel()->text(), "Tower Rush");
        EXPECT_EQ(cell->tiesLabel()->text(), "7");
        EXPECT_EQ(cell->winsLabel()->text(), c.wins);
        EXPECT_EQ(cell->lossesOrComparisonHeader()->text() + " " + cell->lossesOrComparisonLabel()->text(), c.second);
        EXPECT_EQ(cell->winnerIcon()->isHidden(), c.winner == 0);
        Label* headers[] = {cell->winsHeader(), cell->lossesOrComparisonHeader()};
        Label* labels[] = {cell->winsLabel(), cell->lossesOrComparisonLabel()};
        // Columns 0 and 1 stand for winners 1 and 2. The column that did not win is checked as
        // well, so a shift or colour left over from the previous case is caught: the third case
        // has to undo the left column's mark from the second.
        for (int column = 0; column < 2; ++column) {
            const bool won = c.winner == column + 1;
            EXPECT_EQ(headers[column]->center().x, labels[column]->center().x + (won ? shift - 2.0 : 0.0)) << column;
            EXPECT_EQ(labels[column]->textColour(), won ? VRChallengeDefinitionStatsCell::winnerColour() : normal) << column;
        }
        if (c.winner != 0) {
            Label* header = headers[c.winner - 1];
            EXPECT_EQ(cell->winnerIcon()->center().x, header->center().x - 2.0 * shift);
            EXPECT_EQ(cell->winnerIcon()->center().y, header->center().y);
        }
    }
}

// The statistics are counts as everywhere in the dashboard, read from the reply's text and drawn
// whole or in the short form their columns have room for: past 2^31, 2^32 and 2^63 each is its
// own (an int held them, so all three drew as the largest int, "2.1B"), a negative one is 0, and
// of two huge win counts the larger wins (both were the largest int: a tie).
TEST_F(ChallengePagesTest, TheStatisticsRowDrawsHugeAndNegativeCountsAsTheOtherCounts)
{
    struct Row {
        const char* sent;  // every count of the local user
        const char* drawn;
    };
    // The short form cuts digits and does not round them: 4294967296 is about 4.29 billion and is
    // drawn as "4.2B", not "4.3B". From the quintillions here no decimal is drawn, so 9.22 becomes
    // "9Qi" and 18.4 becomes "18Qi".
    const Row rows[] = {
        {"2147483648", "2.1B"},
        {"4294967296", "4.2B"},
        {"9223372036854775808", "9Qi"},
        {"18446744073709551615", "18Qi"},
        {"-5", "0"},
    };
    Ref<TableViewCell> loaded = VRControllerLoader::loadCell("ChallengeDefinitionStats", nullptr);
    auto* cell = dynamic_cast<VRChallengeDefinitionStatsCell*>(loaded.get());
    ASSERT_NE(cell, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sent);
        auto stats = makeRef<VRChallengeDefinitionStats>();
        // The counts go in as text through the setters, as they arrive in a reply, so the reading
        // of the number is tested along with the drawing.
        for (const char* setter : {"setLocalUsersWins:", "setLocalUsersLosses:", "setLocalUsersTies:"})
            stats->perform(setter, String::make(row.sent).get());
        cell->changeResource(stats.get());
        for (Label* label : {cell->winsLabel(), cell->lossesOrComparisonLabel(), cell->tiesLabel()})
            EXPECT_TRUE(vrtest::drawsWhole(*label, row.drawn));
        // No compared wins were set, so this is the wins and losses layout, which has no winner.
        EXPECT_TRUE(cell->winnerIcon()->isHidden());
    }
    // The compared user's 2^32 wins beat the local user's 2^31.
    auto stats = makeRef<VRChallengeDefinitionStats>();
    stats->perform("setLocalUsersWins:", String::make("2147483648").get());
    stats->perform("setComparedUsersWins:", String::make("4294967296").get());
    // Nothing set this flag here: receiving the compared user's wins is what makes the row a
    // comparison.
    ASSERT_TRUE(stats->m_bComparison);
    cell->changeResource(stats.get());
    EXPECT_TRUE(vrtest::drawsWhole(*cell->winsLabel(), "4.2B"));
    EXPECT_TRUE(vrtest::drawsWhole(*cell->lossesOrComparisonLabel(), "2.1B"));
    EXPECT_FALSE(cell->winnerIcon()->isHidden());
    EXPECT_EQ(cell->winsLabel()->textColour(), VRChallengeDefinitionStatsCell::winnerColour());
}

// Two things have to be settled before the launch, the one-shot warning and the challenge's data,
// and the cases bring them in both orders. In each case the game must be told exactly once.
TEST_F(ChallengePagesTest, AReceivedChallengeStartsOnlyOnceTheWarningIsGoneAndItsDataIsIn)
{
    struct Case {
        const char* note;
        const char* challenge;
        bool warns;
        bool dataFirst;  // the data arrives while the warning shows
        std::string launched;
    };
    // The launched text names the record, not the challenge: 52 leads to record 63, 53 to 64 and
    // 50 to 60. Only challenge 50 has data in the world, so it alone is tried in both orders.
    const Case cases[] = {
        {"multi-attempt without data starts at once", "52", false, false, "launched 63 no data"},
        {"one-shot without data starts when the warning goes", "53", true, false, "launched 64 no data"},
        {"one-shot with data: the warning goes first, the data comes after", "50", true, false, "launched 60 level-3"},
        {"one-shot with data: the data comes first, the warning goes after", "50", true, true, "launched 60 level-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        m_pGameDelegate->m_heard.clear();
        VRChallengeDetailController* page = openDetail(c.challenge);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->userChallenge(), nullptr);
        // Challenge 50 has two records, 60 for Aster and 62 for Bo. Picking the wrong one would
        // launch somebody else's record.
        EXPECT_EQ(page->userChallenge()->m_pRecipient->resourceId(), "42") << "the player's own record leads";
        auto* header = dynamic_cast<VRChallengeDetailHeaderController*>(page->tableHeaderController());
        ASSERT_NE(header, nullptr);
        EXPECT_FALSE(header->startChallengeButton()->isHidden()) << "the player may start it";
        page->acceptChallenge(nullptr);
        if (!c.warns) {
            EXPECT_EQ(page->oneShotAlertView(), nullptr);
            // Compared without waiting: with no warning and no data to fetch, the launch has to
            // happen inside acceptChallenge itself.
            EXPECT_EQ(heard(), (std::vector<std::string>{c.launched}));
            continue;
        }
        ASSERT_NE(page->oneShotAlertView(), nullptr);
        EXPECT_EQ(page->oneShotAlertView()->title(), "One Shot Challenge");
        EXPECT_EQ(page->oneShotAlertView()->message(), "You only have one attempt to beat this challenge!");
        // When dataFirst is false the alert is dismissed at once, without running the loop for the
        // download first, so the data comes in after the warning has gone.
        if (c.dataFirst) {
            runUntil([&] { return page->challengeData() != nullptr; });
            EXPECT_TRUE(heard().empty()) << "the data alone does not start it";
        }
        page->oneShotAlertView()->dismissWithClickedButtonIndex(0, false);
        settle();
        // When the data comes last the launch follows its reply, so the loop runs until the game
        // hears something.
        runUntil([&] { return !heard().empty(); });
        EXPECT_EQ(heard(), (std::vector<std::string>{c.launched}));
        EXPECT_EQ(page->challengeData(), nullptr) << "the data goes once the game has it";
        // Takes the page off the frame, so that the next case opens its own page from the root.
        m_pFrame->popToRootViewControllerAnimated(false);
        settle();
    }
}

// Submitting checks in a fixed order: a friend must be chosen, then a connection must be there,
// and only then is the request sent. The test clears one hurdle at a time on the same page.
TEST_F(ChallengePagesTest, SendingAChallengeAsksForFriendsAndAConnectionThenPostsAndTellsTheGame)
{
    VRSendChallengeController* page = openSend();
    ASSERT_NE(page, nullptr);
    auto* header = dynamic_cast<VRSendChallengeHeaderController*>(page->tableHeaderController());
    ASSERT_NE(header, nullptr);
    runUntil([&] { return header->finishedDownloadingChallenge(); });
    EXPECT_EQ(header->titleLabel()->text(), "Tower Rush");
    EXPECT_EQ(header->descriptionLabel()->text(), "Hold the bridge for ten waves");
    EXPECT_FALSE(header->isKeptAlive()) << "the header lets itself go once the definition is in";
    ASSERT_TRUE(page->sections() && page->sections()->size() == 1);
    EXPECT_EQ(page->sections()->front()->title(), "Friends To Challenge");
    std::vector<std::string> rows;
    for (TableViewCell* cell : cells(*page))
        rows.push_back(cell != nullptr ? cell->classInfo().name() : "null");
    // Only the two friends' rows are pinned down; the section may hold further rows after them.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "VRSelectableUserCell");
    EXPECT_EQ(rows[1], "VRSelectableUserCell");

    // Nobody chosen: that alert, even without a connection.
    setReachable(false);
    // Goes through the button's own touch event, so the link from the button to the page is tested
    // too. The later submissions call submitChallenge directly.
    header->sendChallengeButton()->sendActionsForControlEvents(platform::ui::TouchUpInside);
    ASSERT_NE(page->lastAlert(), nullptr);
    EXPECT_EQ(page->lastAlert()->title(), "No Friends Selected");
    EXPECT_EQ(page->lastAlert()->message(), "You must select at least one friend to challenge.");
    dismissAlerts();
    // Row 1 is Bo, whose id 102 is expected in the request below.
    page->didSelectRow(*page->tableView(), {0, 1});
    ASSERT_EQ(page->selectedUsers().size(), 1u);
    EXPECT_TRUE(dynamic_cast<VRSelectableUserCell*>(cells(*page)[1])->checked());
    page->submitChallenge();
    EXPECT_EQ(page->lastAlert()->title(), "No internet connection");
    EXPECT_EQ(page->lastAlert()->message(), "You must have an internet connection to submit challenges.");
    dismissAlerts();

    // Sent: the definition, the text, the typed message and the friend; the game hears it.
    setReachable(true);
    header->userMessageTextField()->setText("Bet you cannot");
    const size_t before = m_server.requests().size();
    page->submitChallenge();
    runUntil([&] { return !heard().empty(); });
    EXPECT_EQ(requestLines(before), (std::vector<std::string>{"POST /challenges.xml"}));
    const auto sent = sentParams(requests("POST", "/challenges.xml").back());
    // A map keeps one value for a key, which is enough here because only one friend is chosen and
    // challenge_user_ids[] holds a single id.
    std::map<std::string, std::string> byName(sent.begin(), sent.end());
    EXPECT_EQ(byName["challenge_definition_id"], "7");
    EXPECT_EQ(byName["challenge_description"], "Hold the bridge for ten waves");
    EXPECT_EQ(byName["challenge_user_message"], "Bet you cannot");
    EXPECT_EQ(byName["challenge_user_ids[]"], "102");
    // The wait ends once the log is no longer empty, so both messages have to arrive together,
    // with the sending reported before the closing.
    EXPECT_EQ(heard(), (std::vector<std::string>{"userSentChallenges", "sendChallengeScreenClosed"}));
}

TEST_F(ChallengePagesTest, AnEmptyMessageSendsThePlaceholderAndAFailedSendSaysSo)
{
    VRSendChallengeController* page = openSend();
    ASSERT_NE(page, nullptr);
    auto* header = dynamic_cast<VRSendChallengeHeaderController*>(page->tableHeaderController());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(page->getUserMessage(header), header->userMessageTextField()->placeholder());
    page->toggleSelectionOfUser(dynamic_cast<VRUser*>(page->getResourceAtIndexPath({0, 0})));
    // Makes the server answer the send with status 500 and an empty body; it has to be in place
    // before the page submits.
    answer("POST", "/challenges.xml", "", 500);
    page->submitChallenge();
    // A friend is chosen and the connection is up, so neither of the earlier alerts can appear and
    // the first alert seen is the one for the failed send.
    runUntil([&] { return page->lastAlert() != nullptr; });
    EXPECT_EQ(page->lastAlert()->title(), "An error occurred");
    EXPECT_EQ(page->lastAlert()->message(), "Your challenge was not submitted. Please try again.");
    EXPECT_TRUE(heard().empty());
}

// The same failure as in the previous test, but with the dashboard open. There it shows as an
// error page, and the page's own alert must not come on top of it.
TEST_F(ChallengePagesTest, AChallengeThatCannotBeSentIsReportedOnceInTheOpenDashboard)
{
    openAsDashboard();
    VRSendChallengeController* page = openSend();
    ASSERT_NE(page, nullptr);
    page->toggleSelectionOfUser(dynamic_cast<VRUser*>(page->getResourceAtIndexPath({0, 0})));
    answer("POST", "/challenges.xml", "", 500);
    page->submitChallenge();
    runUntilQuiet();
    settle();
    ASSERT_TRUE(oneFailureReport("Error page: "));
    EXPECT_TRUE(heard().empty());
}

TEST_F(ChallengePagesTest, AFailedChallengeDefinitionIsReportedOnceInTheOpenDashboard)
{
    openAsDashboard();
    struct Row {
        int status;
        const char* body;
        const char* report;  // the one report
    };
    // A server failure brings the request layer's own error page; an empty reply, which only the
    // page counts as a failure, its alert.
    for (const Row& row : {Row{500, "", "Error page: "}, Row{200, "", "Alert: VudaRovod failed downloading data."}}) {
        SCOPED_TRACE(row.status);
        // Set before the page opens, because the header asks for definition 7 as part of opening.
        answer("GET", "/challenge_definitions/7.xml", row.body, row.status);
        VRSendChallengeController* page = openSend();
        ASSERT_NE(page, nullptr);
        runUntilQuiet();
        settle();
        ASSERT_TRUE(oneFailureReport(row.report));
        // The report and the page are both cleared away, so the next row's report is counted by
        // itself.
        dismissAlerts();
        m_pFrame->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(ChallengePagesTest, ALaterRefreshWaitsFiveSecondsAndNeverReachesAFreedPage)
{
    VRSendChallengeController* page = openSend();
    ASSERT_NE(page, nullptr);
    // The first load has gone through at once; from then on the page holds back its next refresh.
    EXPECT_TRUE(page->stallNextRefresh());
    size_t before = m_server.requests().size();
    page->reloadDataFromServer();
    EXPECT_TRUE(page->isRefreshStalled());
    // 4.5 seconds stay below the five-second delay, and the further 1.0 brings the total to 5.5,
    // past it. The exact request list then shows that the held-back refresh ran once.
    settle(4.5);
    EXPECT_EQ(requestLines(before), std::vector<std::string>{}) << "nothing asked before the five seconds";
    settle(1.0);
    runUntilQuiet();
    EXPECT_EQ(requestLines(before), (std::vector<std::string>{"GET /users.xml"}));

    // A page of its own, loaded once and stalled, then let go: the delayed refresh never runs.
    Ref<VRSendChallengeController> alone = load<VRSendChallengeController>("SendChallenge");
    // Runs a first load with empty delegates and without showing the page. No frame or fixture
    // member holds it, so the local reference can be the last one, and the next reload is a
    // stalled one.
    alone->doIndexActionOnSuccess(VRDelegate(), VRDelegate());
    runUntilQuiet();
    alone->reloadDataFromServer();
    ASSERT_TRUE(alone->isRefreshStalled());
    // Kept only as an address to look for in the list of live controllers; it must not be
    // dereferenced once the reference is dropped.
    const ViewController* freed = alone.get();
    alone = nullptr;
    const auto& live = ViewController::liveControllers();
    EXPECT_EQ(std::find(live.begin(), live.end(), freed), live.end()) << "the page is gone";
    before = m_server.requests().size();
    // Six seconds go past the five-second delay, so a refresh that was still scheduled would have
    // made its request by now.
    settle(6.0);
    runUntilQuiet();
    EXPECT_EQ(requestLines(before), std::vector<std::string>{});
}

TEST_F(ChallengePagesTest, ThePagesAskOnlyForWhatTheyShow)
{
    openList();
    m_pList->perform("onHistorySelected");
    waitForRows(*m_pList);
    // Challenge 53 has no data and is not accepted here, so no download of challenge data is
    // expected in the set.
    openDetail("53");
    openSend();
    m_pSend->toggleSelectionOfUser(dynamic_cast<VRUser*>(m_pSend->getResourceAtIndexPath({0, 0})));
    m_pSend->submitChallenge();
    runUntil([&] { return !heard().empty(); });
    // A set, so repeated requests fold into one: the test fixes which requests are made, not how
    // often or in what order.
    std::set<std::string> asked;
    for (const std::string& line : requestLines())
        asked.insert(line);
    EXPECT_EQ(asked, (std::set<std::string>{"GET /challenges_users.xml", "GET /challenge_definitions.xml",
                                            "GET /challenge_definitions/7.xml", "GET /users.xml", "POST /challenges.xml"}));
}

TEST_F(ChallengePagesTest, AWonMultiAttemptResultGoesBackToItsSenderAndOtherResultsOnlyClose)
{
    // Bo's multi-attempt challenge (record 63), won: the page in completed mode, as the challenge
    // service shows it, with the result's data to send back.
    auto record = makeRef<VRChallengeToUser>();
    record->setResourceId("63");
    record->m_pRecipient = makeRef<VRUser>();
    record->m_pRecipient->setResourceId("42");
    record->m_pChallenge = makeRef<VRChallenge>();
    record->m_pChallenge->setResourceId("52");
    record->m_pChallenge->m_pChallengeDefinition = makeRef<VRChallengeDefinition>();
    record->m_pChallenge->m_pChallengeDefinition->setResourceId("8");
    record->m_pChallenge->m_pChallengeDefinition->m_bMultiAttempt = true;
    record->m_pChallenge->m_pChallenger = makeRef<VRUser>();
    record->m_pChallenge->m_pChallenger->setResourceId("102");
    record->setIsCompleted(true);
    record->setResult(VRChallengeToUser::kWin);
    // The "%@" is filled from the reader's side: the recipient is the local user 42, so the header
    // shows "You won on wave 12" and not a name.
    record->m_sResultDescription = "%@ won on wave 12";

    m_pSend = load<VRSendChallengeController>("SendChallenge");
    m_pSend->perform("setChallengeDefinitionId:", String::make("8").get());
    m_pSend->perform("setChallengeText:", String::make("Beat wave 12").get());
    m_pSend->perform("setResultData:", makeRef<Data>(VRData{'w', 'o', 'n'}).get());
    m_pSend->perform("setUserChallenge:", record.get());
    // Turns the page into the result page, with its own title and the
    // VRCompletedChallengeHeaderController header. The record and the result data are already set
    // at this point.
    m_pSend->perform("setIsCompleted:", Number::fromBool(true).get());
    show(m_pSend.get());
    waitForRows(*m_pSend);
    EXPECT_EQ(m_pSend->title(), "Challenge Result");
    EXPECT_EQ(params(requests("GET", "/users.xml").back())["challenger_user_id"], "102") << "the sender is offered";
    auto* header = dynamic_cast<VRCompletedChallengeHeaderController*>(m_pSend->tableHeaderController());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->actionButton()->titleForState(StateNormal), "Send Result As Challenge");
    EXPECT_EQ(header->challengeDescriptionContainer()->resultLabel()->text(), "You won on wave 12");
    // No row was touched: in this mode the page chooses the challenger by itself, so the result
    // can be sent straight away.
    ASSERT_EQ(m_pSend->selectedUsers().size(), 1u);
    EXPECT_EQ(m_pSend->selectedUsers()[0]->resourceId(), "102") << "the sender is chosen";
    header->onActionButtonPressed();
    runUntil([&] { return !heard().empty(); });
    const auto sent = params(requests("POST", "/challenges.xml").back());
    // The answer carries the id of the record, 63, and not that of the challenge, 52.
    EXPECT_EQ(sent.at("challenge_response_to_challenge_id"), "63");
    EXPECT_EQ(sent.at("challenge_definition_id"), "8");
    EXPECT_EQ(heard(), (std::vector<std::string>{"userSentChallenges", "sendChallengeScreenClosed"}));

    // Not won, or one-shot: the header alone, whose button only closes (a multi-attempt one
    // asks the game for another try first).
    struct Case {
        bool multiAttempt;
        const char* title;
        std::vector<std::string> heard;
    };
    // Both cases use a lost result and differ only in the attempts allowed: several give "Try
    // Again" and a restart message before the closing one, a single one gives "OK" and only the
    // closing message.
    for (const Case& c : {Case{true, "Try Again", {"userRestartedChallenge", "completedChallengeScreenClosed"}},
                          Case{false, "OK", {"completedChallengeScreenClosed"}}}) {
        SCOPED_TRACE(c.title);
        m_pGameDelegate->m_heard.clear();
        record->m_pChallenge->m_pChallengeDefinition->m_bMultiAttempt = c.multiAttempt;
        record->setResult(VRChallengeToUser::kLose);
        Ref<ViewController> loaded = VRControllerLoader::load("CompletedChallengeHeader", nullptr);
        auto* alone = dynamic_cast<VRCompletedChallengeHeaderController*>(loaded.get());
        ASSERT_NE(alone, nullptr);
        // A null send page puts the header on its own. It is set before the record, so the
        // button's title can be worked out with both known.
        alone->perform("setSendChallengeController:", nullptr);
        alone->perform("setUserChallenge:", record.get());
        EXPECT_EQ(alone->actionButton()->titleForState(StateNormal), c.title);
        EXPECT_TRUE(alone->userMessageTextField()->isHidden());
        alone->onActionButtonPressed();
        // Checked without waiting, as the button must tell the game directly and makes no request
        // first.
        EXPECT_EQ(heard(), c.heard);
    }
}

} // namespace
