// High scores: the local rule as a table of cases on a store read back with the sqlite3 tool,
// then the posts, the batch after a login, blobs and the pages against the stand-in service.
#include "OfflineTestSupport.h"

#include "HighScore/VRHighScoreService.h"
#include "VRRequestHandle.h"
#include "Services/CloudStorage/VRCompressableData.h"
#include "USer/VRUser.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace vrtest {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Posts, the batch and the page reads all go to this one path, so a count of its requests covers
// reads as well as writes. A test that counts posts must not ask for a page first.
constexpr const char* kScores = "/client_applications/@me/high_scores.xml";

// Boards: 7 descending, 8 ascending, 6 takes lower scores, 9 the aggregate 7 feeds, 10 an
// inactive aggregate 8 feeds.
constexpr const char* kBoards =
    "INSERT INTO leaderboards (id, name, descending_sort_order, active, visible, is_aggregate, "
    "allow_posting_lower_scores, start_version, end_version) VALUES (7, 'Gold', 1, 1, 1, 0, 0, '0001.00.00', "
    "'0009.00.00'), (8, 'Time', 0, 1, 1, 0, 0, '0001.00.00', '0009.00.00'), (6, 'Last', 1, 1, 1, 0, 1, '0001.00.00', "
    "'0009.00.00'), (9, 'Total', 1, 1, 1, 1, 0, '0001.00.00', '0009.00.00'), (10, 'Old total', 1, 0, 1, 1, 0, "
    "'0001.00.00', '0009.00.00');"
    "INSERT INTO leaderboard_aggregations VALUES (9, 7, 1), (10, 8, 1);";

// Both helpers are tied to user 42. post() goes straight to the local rule, with no request and no
// delegates, so a test can check the decision alone; rows() then shows what that decision left in
// the store.
class HighScoreTest : public OfflineTest {
protected:
    // One score through the local rule for the local user; "post" or "keep".
    std::string post(int64_t score, const char* board, bool addToExisting = false, std::optional<VRData> blob = std::nullopt)
    {
        VRHighScoreService::LocalScore entry;
        entry.score = score;
        entry.leaderboardId = board;
        entry.userId = "42";
        entry.addToExisting = addToExisting;
        entry.blob = std::move(blob);
        bool submit = false;
        // The rule returns false for a board it does not know and for an aggregate, so this helper
        // suits only boards that take scores of their own. Tests of the refused boards call
        // localSetHighScore themselves.
        EXPECT_TRUE(VRHighScoreService::localSetHighScore(entry, &submit));
        return submit ? "post" : "keep";
    }
    // The user's rows of a board, best first: "score pending|synced".
    std::string rows(const char* board, bool descending = true) const
    {
        // A row counts as pending while server_sync_at is NULL. The tool puts a bar between
        // columns and ends each row with a newline, which gives the "100|pending\n" form the tests
        // compare. The board id is pasted into the SQL as it stands, so it has to be a number. For
        // an ascending board pass descending = false, or the worst score comes first.
        return sqlite(std::string("SELECT score, CASE WHEN server_sync_at IS NULL THEN 'pending' ELSE 'synced' END FROM "
                                  "high_scores WHERE user_id = 42 AND leaderboard_id = ") +
                      board + " ORDER BY score " + (descending ? "DESC" : "ASC") + ";");
    }
};

struct RuleCase {
    const char* name;
    const char* board;
    // These go through the same rule as the score under test, and their decisions are ignored.
    // After 100 to 1000 in rising order, each one has taken the pending mark from the one before,
    // so just 1000 is still pending when the tested score arrives.
    std::vector<int64_t> before;  // scores posted first
    int64_t score;
    bool blob;
    const char* decision;
    const char* rows;  // the board's rows afterwards, best first
};

class LocalRuleTest : public HighScoreTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(LocalRuleTest, DecidesAndStores)
{
    const RuleCase& c = GetParam();
    startOffline();
    // The script holds nothing but inserts, so the tables must exist before it runs; that is why
    // it follows the start of the client.
    sqlite(kBoards);
    for (int64_t earlier : c.before)
        post(earlier, c.board);
    // The blob's three bytes have no meaning of their own; having one at all is what turns an
    // equal score from "keep" into "post".
    EXPECT_EQ(post(c.score, c.board, false, c.blob ? std::optional<VRData>(VRData{1, 2, 3}) : std::nullopt), c.decision)
        << c.name;
    // Board 8 is the ascending one, so its rows are read lowest first. The std::string is needed
    // because comparing two const char* values would compare addresses, not text.
    EXPECT_EQ(rows(c.board, std::string(c.board) != "8"), c.rows) << c.name;
}

// Each expected list has at most one pending row, the score still owed to the server. A score that
// is kept but not posted is stored as synced at once, as with 90 after 100. A board holds ten
// rows: on board 6, a 5 after 100 to 1000 would be the eleventh and worst, so it is dropped and
// 1000 keeps its mark, though the decision is still "post". With only 100 and 1000 before it, the
// 5 fits and takes the mark over.
const RuleCase kRules[] = {
    {"descending, worse: kept and not posted", "7", {100}, 90, false, "keep", "100|pending\n90|synced\n"},
    {"descending, better: posted", "7", {100}, 110, false, "post", "110|pending\n100|synced\n"},
    {"descending, equal with a blob: posted", "7", {100}, 100, true, "post", "100|pending\n"},
    {"descending, equal without a blob: not posted, and the pending row stays pending", "7", {100}, 100, false, "keep",
     "100|pending\n"},
    {"ascending, equal without a blob: the pending row stays pending", "8", {60}, 60, false, "keep", "60|pending\n"},
    {"ascending, better: posted", "8", {60}, 50, false, "post", "50|pending\n60|synced\n"},
    {"ascending, worse: not posted", "8", {60}, 70, false, "keep", "60|pending\n70|synced\n"},
    {"lower scores taken: posted, the newest stays pending", "6", {100}, 40, false, "post", "100|synced\n40|pending\n"},
    {"the first score: posted", "7", {}, 5, false, "post", "5|pending\n"},
    {"lower scores taken: a score worse than the ten kept leaves the pending one", "6",
     {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, 5, false, "post",
     "1000|pending\n900|synced\n800|synced\n700|synced\n600|synced\n500|synced\n400|synced\n300|synced\n200|synced\n"
     "100|synced\n"},
    {"lower scores taken: a score within the ten kept becomes the pending one", "6", {100, 1000}, 5, false, "post",
     "1000|synced\n100|synced\n5|pending\n"},
    {"the eleventh score removes the worst", "7", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 110, false, "post",
     "110|pending\n100|synced\n90|synced\n80|synced\n70|synced\n60|synced\n50|synced\n40|synced\n30|synced\n20|synced\n"},
    {"a signed 64-bit comparison", "7", {-5}, 9'000'000'000'000'000'000, false, "post",
     "9000000000000000000|pending\n-5|synced\n"},
};

// By default the instances are numbered, not named, so a failing case shows up as an index. That
// is why the test adds the case's name to its messages; moving a case in the table changes its
// number.
INSTANTIATE_TEST_SUITE_P(Cases, LocalRuleTest, ::testing::ValuesIn(kRules));

TEST_F(HighScoreTest, AddToExistingAddsTheBestAndBoardsItDoesNotKnowAreAlwaysPosted)
{
    startOffline();
    sqlite(kBoards);
    post(100, "7");
    // With addToExisting the 5 is added to the best score held, 100, and the sum 105 is stored as
    // a new row. The old 100 stays in the list but is no longer pending.
    EXPECT_EQ(post(5, "7", true), "post");
    EXPECT_EQ(rows("7"), "105|pending\n100|synced\n");

    VRHighScoreService::LocalScore unknown;
    unknown.score = 1;
    unknown.leaderboardId = "99";
    unknown.userId = "42";
    bool submit = false;
    // The return value and the submit flag are separate answers: false says the score was not
    // stored, while submit still asks for it to be sent. A caller that stopped at false would lose
    // scores for boards the store has not heard of yet.
    EXPECT_FALSE(VRHighScoreService::localSetHighScore(unknown, &submit));
    EXPECT_TRUE(submit);
    EXPECT_EQ(sqlite("SELECT count(*) FROM high_scores WHERE leaderboard_id = 99;"), "0\n");
}

// The aggregate takes the difference between the new score and its part's previous best, which
// is negative for a worse score.
TEST_F(HighScoreTest, AggregateParentsTakeTheDifferenceToTheBestEvenWhenNegative)
{
    startOffline();
    sqlite(kBoards);
    post(100, "7");
    // Board 7 had no score before, so the whole 100 goes to aggregate 9. quote() turns a NULL into
    // the text NULL, so the 1 in the second column means the row has a sync time: aggregate rows
    // are never pending here.
    EXPECT_EQ(sqlite("SELECT score, quote(server_sync_at) IS NOT 'NULL' FROM high_scores WHERE leaderboard_id = 9;"), "100|1\n");
    post(150, "7");
    // The part's best rose from 100 to 150, a difference of 50, and the aggregate's best of 100
    // plus 50 gives 150.
    EXPECT_EQ(rows("9"), "150|synced\n100|synced\n");
    post(120, "7");
    // 120 is 30 below the part's best of 150, so the aggregate gets a row of 150 - 30 = 120 beside
    // its higher ones.
    EXPECT_EQ(rows("9"), "150|synced\n120|synced\n100|synced\n");
    // The worse 120 changed the aggregate but did not take the pending mark from 150 on the board
    // itself.
    EXPECT_EQ(rows("7"), "150|pending\n120|synced\n100|synced\n");
    // An inactive aggregate is no parent.
    post(30, "8");
    EXPECT_EQ(sqlite("SELECT count(*) FROM high_scores WHERE leaderboard_id = 10;"), "0\n");
    // An aggregate takes no score of its own.
    bool submit = false;
    // Board 9 is in the store, yet as an aggregate it is treated like an unknown board: not stored
    // by the rule, but still marked for posting.
    VRHighScoreService::LocalScore own;
    own.score = 5;
    own.leaderboardId = "9";
    own.userId = "42";
    EXPECT_FALSE(VRHighScoreService::localSetHighScore(own, &submit));
    EXPECT_TRUE(submit);
}

TEST_F(HighScoreTest, OfflineAScoreWaitsWithItsNoticeAndGoesInOneBatchAfterLogin)
{
    startUnreachable();
    sqlite(kBoards);
    m_server.social(worldJson());
    // startUnreachable() waits for a notice about the failed start, so the list is emptied to
    // leave only what the scores below add.
    m_pGame->m_notices.clear();
    platform::Ref<Answer> answer = platform::makeRef<Answer>();
    // The third argument silences the notice. It is false for this call alone, which is why
    // exactly one notice is expected from three scores.
    VRHighScoreService::setHighScore(100, std::string("7"), false, answer->success(), answer->failure());
    VRHighScoreService::setHighScore(120, std::string("7"), true, answer->success(), answer->failure());
    VRHighScoreService::setHighScore(30, std::string("8"), true, answer->success(), answer->failure());
    // Each caller is told of success as soon as the score is stored, with the server still out of
    // reach.
    EXPECT_EQ(answer->m_nSuccesses, 3);
    EXPECT_EQ(noticesOf("New high score! Saving locally."), 1u) << "the silent ones show none";
    comeOnline();
    runUntilRequests(kScores, 1);
    // The request count only shows that the batch left the client. The rows become synced when its
    // reply has been handled, so the test waits for that too.
    runUntil([&] { return rows("7") == "120|synced\n100|synced\n" && rows("8", false) == "30|synced\n"; });
    const std::vector<ServiceFixture::Request> sent = requestsTo(kScores);
    ASSERT_EQ(sent.size(), 1u);
    // Three scores were recorded but two are sent: 120 replaced 100 as the pending score of board
    // 7, and board 8 adds its 30. Each score brings its own group of three parameters, and the
    // order within a group matters.
    EXPECT_THAT(parameterNames(sent[0]),
                ElementsAre("high_scores[][leaderboard_id]", "high_scores[][score]", "high_scores[][has_blob]",
                            "high_scores[][leaderboard_id]", "high_scores[][score]", "high_scores[][has_blob]"));
    EXPECT_EQ(rows("7"), "120|synced\n100|synced\n");
}

// Recorded offline: the same score twice, and on a board that takes lower scores one worse than
// the ten kept. After the login each pending score reaches the server once, in one batch.
TEST_F(HighScoreTest, AnEqualScoreOrOneWorseThanTheTenKeptLosesNoPendingScore)
{
    startUnreachable();
    sqlite(kBoards);
    // The service knows board 6 too, so that its scores are accepted and synchronised.
    std::string world = worldJson();
    // The new board goes in at the end of the leaderboards array. The search text has to match the
    // line break and indent in worldJson() exactly; if that layout changes, find() returns npos
    // and insert() throws.
    world.insert(world.find("],\n      \"aggregations\""),
                 R"(, {"id": "6", "name": "Last", "descending_sort_order": "1", "active": "1", "visible": "1", "is_aggregate": "0",
         "allow_posting_lower_scores": "1", "start_version": "0001.00.00", "end_version": "0009.00.00"})");
    m_server.social(world);
    platform::Ref<Answer> answer = platform::makeRef<Answer>();
    VRHighScoreService::setHighScore(100, std::string("7"), true, answer->success(), answer->failure());
    VRHighScoreService::setHighScore(100, std::string("7"), true, answer->success(), answer->failure());
    // Ten rising scores fill board 6 to its limit and leave 1000 as the pending one, which sets up
    // the 5 that follows as an eleventh, worst score.
    for (int64_t value = 100; value <= 1000; value += 100)
        VRHighScoreService::setHighScore(value, std::string("6"), true, answer->success(), answer->failure());
    VRHighScoreService::setHighScore(5, std::string("6"), true, answer->success(), answer->failure());
    EXPECT_EQ(rows("7"), "100|pending\n");
    // If the 5 had taken the pending mark before being dropped as the eleventh row, this query
    // would return nothing and 1000 would never reach the server.
    EXPECT_EQ(sqlite("SELECT score FROM high_scores WHERE user_id = 42 AND leaderboard_id = 6 AND server_sync_at IS NULL;"),
              "1000\n");
    comeOnline();
    runUntilRequests(kScores, 1);
    runUntil([&] { return sqlite("SELECT count(*) FROM high_scores WHERE server_sync_at IS NULL;") == "0\n"; });
    const std::vector<ServiceFixture::Request> sent = requestsTo(kScores);
    ASSERT_EQ(sent.size(), 1u);
    std::vector<std::string> posted;
    std::string board;
    // The parameters are one flat list with repeated names, so a score can only be matched to its
    // board by order: the last leaderboard_id seen belongs to the score that follows it.
    for (const auto& [name, value] : sent[0].m_params) {
        if (name == "high_scores[][leaderboard_id]")
            board = value;
        else if (name == "high_scores[][score]")
            posted.push_back(board + " " + value);
    }
    EXPECT_THAT(posted, UnorderedElementsAre("7 100", "6 1000"));
    EXPECT_EQ(sqlite("SELECT count(*) FROM high_scores WHERE server_sync_at IS NULL;"), "0\n");
}

TEST_F(HighScoreTest, OnlineAPostIsSentAndItsAcceptanceSynchronisesTheRow)
{
    startOnline();
    sqlite(kBoards);
    m_server.social(worldJson());
    platform::Ref<Answer> answer = platform::makeRef<Answer>();
    // This overload also takes the display text, the custom data and the blob. With no blob given,
    // has_blob is still sent, as "0".
    VRHighScoreService::setHighScore(250, std::string("Two fifty"), std::string("k"), std::nullopt, "7", true,
                                     answer->success(), answer->failure());
    EXPECT_EQ(answer->m_nSuccesses, 1) << "the caller hears at once";
    runUntilRequests(kScores, 1);
    // The caller's success came before any request, so it says nothing about the server. Only the
    // row's change to synced shows that the reply was accepted.
    runUntil([&] { return rows("7") == "250|synced\n"; });
    EXPECT_EQ(rows("7"), "250|synced\n");
    const ServiceFixture::Request sent = requestsTo(kScores).at(0);
    // A single post names its fields high_score[...] and puts the board id outside the group,
    // unlike the batch with its high_scores[][...] names.
    EXPECT_THAT(parameterNames(sent), ElementsAre("leaderboard_id", "high_score[score]", "high_score[display_text]",
                                                  "high_score[custom_data]", "high_score[has_blob]"));
    EXPECT_EQ(parameterOf(sent, "high_score[has_blob]"), "0");
}

TEST_F(HighScoreTest, ABlobIsUploadedOnceTheScoreIsAcceptedAndAnOversizedOneNever)
{
    startOnline();
    sqlite(kBoards);
    m_server.social(worldJson(R"("blob_upload": true)"));
    platform::Ref<Answer> answer = platform::makeRef<Answer>();
    const VRData small(1000, 0x5a);
    VRHighScoreService::setHighScore(300, std::nullopt, std::nullopt, small, "7", true, answer->success(), answer->failure());
    // The upload and the sync mark both follow the accepted score, and the test assumes no order
    // between them, so it waits for both.
    runUntil([&] { return !requestsTo("/s3_uploads").empty() && rows("7") == "300|synced\n"; });
    EXPECT_EQ(parameterOf(requestsTo(kScores).at(0), "high_score[has_blob]"), "1");
    ASSERT_EQ(requestsTo("/s3_uploads").size(), 1u);
    // The upload's key holds the board 7, the user 42 and the score 300, which ties the blob to
    // that one score.
    EXPECT_EQ(parameterOf(requestsTo("/s3_uploads")[0], "key"), "hs-7-42-300");
    EXPECT_EQ(rows("7"), "300|synced\n");

    // One byte over the limit, 51201 bytes in all, is the smallest blob that must not be uploaded.
    const VRData large(VRHighScoreService::kMaxBlobBytes + 1, 0x33);
    VRHighScoreService::setHighScore(400, std::nullopt, std::nullopt, large, "7", true, answer->success(), answer->failure());
    EXPECT_EQ(sqlite("SELECT length(blob) FROM high_scores WHERE leaderboard_id = 7 AND score = 400;"), "51201\n")
        << "kept locally";
    runUntilRequests(kScores, 2);
    // There is no event to wait for when an upload must not happen, so the client gets a short
    // time in which a wrong one would show up.
    runBriefly(300'000);
    EXPECT_EQ(parameterOf(requestsTo(kScores).at(1), "high_score[has_blob]"), "0");
    EXPECT_EQ(requestsTo("/s3_uploads").size(), 1u) << "never uploaded";
    runUntil([&] { return rows("7") == "400|synced\n300|synced\n"; });
    EXPECT_EQ(sqlite("SELECT length(blob) FROM high_scores WHERE leaderboard_id = 7 AND score = 400;"), "51201\n")
        << "still kept once the score is accepted";
}

TEST_F(HighScoreTest, BlobDownloadsAndAMissingOneReported)
{
    startOnline();
    platform::Ref<Answer> answer = platform::makeRef<Answer>();
    platform::Ref<VRHighScore> none = platform::makeRef<VRHighScore>();
    // This score has no blob address, so the failure comes at once, without a request, and hands
    // the same score object back to the caller.
    VRHighScoreService::downloadBlobForHighScore(*none, answer->success(), answer->failure());
    EXPECT_EQ(answer->m_nFailures, 1);
    EXPECT_EQ(answer->m_pResult.get(), none.get());

    platform::Ref<VRHighScore> missing = platform::makeRef<VRHighScore>();
    missing->setResourceId("55");
    missing->m_sBlobUrl = m_server.url("/s3_uploads/nothing-here");
    VRHighScoreService::downloadBlobForHighScore(*missing, answer->success(), answer->failure());
    // A failed download makes the client tell the service that the blob of score 55 is no longer
    // there. The failure count below is 2 because the same Answer already holds the first failure.
    runUntilRequests("/high_scores/55/invalidate_blob.xml", 1);
    EXPECT_EQ(requestsTo("/high_scores/55/invalidate_blob.xml").size(), 1u);
    EXPECT_EQ(answer->m_nFailures, 2);
}

TEST_F(HighScoreTest, WithoutALocalUserTheCallerFailsAtOnceAndTheScoreIsStillPosted)
{
    startOnline();
    sqlite(kBoards);
    m_server.social(worldJson());
    platform::Ref<VRUser> nobody = platform::makeRef<VRUser>();  // no id at all
    // A user object is set, but it has no id, so there is nobody to store a row for. The empty
    // table shows that the local rule was skipped, while the post goes out all the same.
    VudaRovod::setLocalUser(nobody.get());
    platform::Ref<Answer> answer = platform::makeRef<Answer>();
    VRHighScoreService::setHighScore(70, std::string("7"), true, answer->success(), answer->failure());
    EXPECT_EQ(answer->m_nFailures, 1);
    EXPECT_EQ(answer->m_nSuccesses, 0);
    EXPECT_EQ(sqlite("SELECT count(*) FROM high_scores;"), "0\n");
    runUntilRequests(kScores, 1);
    EXPECT_EQ(requestsTo(kScores).size(), 1u);
}

TEST_F(HighScoreTest, RowsWithoutAUserMoveToTheUserEvenWhereTheUserHoldsTheSameScore)
{
    startUnreachable();
    sqlite(kBoards);
    m_server.social(worldJson());
    // None of the rows has a sync time, so all are pending. User 0 stands for no user: its 130
    // moves to user 42, while its 100 meets the 100 already there and must end as one row, not as
    // a duplicate or an error.
    sqlite("INSERT INTO high_scores (user_id, leaderboard_id, score) VALUES (42, 7, 100), (0, 7, 100), (0, 7, 130);");
    comeOnline();
    runUntilRequests(kScores, 1);
    runUntil([&] { return rows("7") == "130|synced\n100|synced\n"; });
    EXPECT_EQ(rows("7"), "130|synced\n100|synced\n");
    EXPECT_EQ(sqlite("SELECT count(*) FROM high_scores WHERE user_id = 0;"), "0\n");
}

TEST_F(HighScoreTest, LocalListsAndPagesAskWhatTheyShould)
{
    startOnline();
    sqlite(kBoards);
    m_server.social(worldJson(R"("scores": {"7": {"42": {"score": "5"}, "43": {"score": "9"}}})"));
    post(10, "7");
    post(20, "7");
    platform::Ref<Answer> answer = platform::makeRef<Answer>();
    // The list comes from the store even though the client is online, and it arrives before the
    // call returns, so the checks need no wait. The 9 and 5 that the service holds for this board
    // do not appear.
    VRHighScoreService::getLocalHighScores("7", answer->success(), answer->failure());
    ASSERT_NE(answer->series(), nullptr);
    ASSERT_EQ(answer->series()->count(), 2u);
    const auto* first = dynamic_cast<const VRHighScore*>(answer->series()->objectAtIndex(0));
    EXPECT_EQ(first->m_nScore, 20);
    // The rank is the place in the local list, counted from 1.
    EXPECT_EQ(first->m_nRank, 1);
    EXPECT_EQ(first->displayText(), "20");
    EXPECT_EQ(first->toHighRankText(), "99.999+");

    VRHighScoreService::getPage(1, 25, "7", std::string(""), true, true, answer->success(), answer->failure());
    VRHighScoreService::getPageWithLoggedInUser(10, "7", answer->success(), answer->failure());
    VRHighScoreService::getAllHighScoresForLoggedInUser(answer->success(), answer->failure(), std::nullopt);
    VRHighScoreService::getHighScoresFromLocation(platform::Location{1.5, 2.5}, 0, 3, "7", std::string("1"),
                                                  answer->success(), answer->failure());
    runUntilRequests(kScores, 4);
    const std::vector<ServiceFixture::Request> sent = requestsTo(kScores);
    ASSERT_EQ(sent.size(), 4u);
    // The four go out side by side, so they may arrive in any order.
    std::vector<std::vector<std::string>> names;
    // Only the parameter names are compared, and each of the four calls has a different set, so
    // the names are enough to tell which call a request came from.
    for (const ServiceFixture::Request& request : sent)
        names.push_back(parameterNames(request));
    EXPECT_THAT(names, UnorderedElementsAre(ElementsAre("leaderboard_id", "page", "page_size", "friends_leaderboard", "follower_id"),
                                            ElementsAre("leaderboard_id", "near_user_id", "page_size"),
                                            ElementsAre("across_leaderboards", "user_id"),
                                            ElementsAre("geolocation", "page", "leaderboard_id", "lat", "lng", "map_me")));
    // Only the location request has a geolocation parameter, so it can be found without relying on
    // the order of arrival.
    const auto located = std::find_if(sent.begin(), sent.end(),
                                      [](const ServiceFixture::Request& request) { return parameterOf(request, "geolocation").has_value(); });
    ASSERT_NE(located, sent.end());
    EXPECT_EQ(parameterOf(*located, "lat"), "1.500000");
}

} // namespace
} // namespace vrtest
