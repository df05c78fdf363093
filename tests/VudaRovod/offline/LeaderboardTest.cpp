// Leaderboards: who leads and the score texts, the offline list, the bootstrap's boards with the
// user's scores, aggregate parents and the list request.
#include "OfflineTestSupport.h"

#include "Leaderboard/VRLeaderboardService.h"
#include "USer/VRUser.h"

#include <gmock/gmock.h>

namespace vrtest {
namespace {

using ::testing::ElementsAre;

// Without a text the display text stays unset, and the score's text is then its number, as the
// 1200 below shows.
platform::Ref<VRHighScore> scoreOf(const char* id, int64_t value, const char* text = nullptr)
{
    platform::Ref<VRHighScore> score = platform::makeRef<VRHighScore>();
    score->setResourceId(id);
    score->m_nScore = value;
    if (text != nullptr)
        score->m_sDisplayText = text;
    return score;
}

TEST(LeaderboardWinner, WhoLeads)
{
    struct Case {
        bool descending;
        const char* localId;   // null: no local score
        int64_t local;
        const char* comparedId;
        int64_t compared;
        // 0 means that nobody leads, because of a tie or because neither side has a score; 1 is
        // the local user and 2 the compared one. A side without a score loses to any side that has
        // one. With 5 against 9, a descending board gives 2 and an ascending one 1.
        int winner;
    };
    const Case cases[] = {
        {true, "1", 10, "2", 10, 0},  {false, "1", 10, "2", 10, 0}, {true, nullptr, 0, "2", 5, 2},
        {true, nullptr, 0, nullptr, 0, 0}, {true, "1", 5, nullptr, 0, 1}, {true, "1", 9, "2", 5, 1},
        {true, "1", 5, "2", 9, 2},    {false, "1", 5, "2", 9, 1},   {false, "1", 9, "2", 5, 2},
        {true, "", 9, "2", 5, 2},  // a score without an id is no score
    };
    for (const Case& c : cases) {
        // A new board for each case keeps a score set in one case from counting in the next, since
        // a null id sets nothing.
        VRLeaderboard board;
        board.m_bDescendingScoreOrder = c.descending;
        if (c.localId != nullptr)
            board.m_pLocalUserScore = scoreOf(c.localId, c.local);
        if (c.comparedId != nullptr)
            board.m_pComparedUserScore = scoreOf(c.comparedId, c.compared);
        EXPECT_EQ(board.winner(), c.winner) << c.descending << " " << c.local << " " << c.compared;
    }
}

TEST(LeaderboardScoreTexts, NotRankedOrTheDisplayText)
{
    VRLeaderboard board;
    EXPECT_EQ(board.localScoreText(), "Not Ranked");
    // The value 5 does not matter here: a score with an empty id counts as unranked, the same rule
    // winner() follows.
    board.m_pLocalUserScore = scoreOf("", 5);
    EXPECT_EQ(board.localScoreText(), "Not Ranked");
    board.m_pLocalUserScore = scoreOf("3", 1200);
    EXPECT_EQ(board.localScoreText(), "1200");
    // The display text is stored percent-encoded and decoded when it is read, so %20 comes out as
    // a space.
    board.m_pComparedUserScore = scoreOf("4", 1, "One%20lap");
    EXPECT_EQ(board.comparedScoreText(), "One lap");
    EXPECT_TRUE(board.isComparison());
}

class LeaderboardTest : public OfflineTest {};

TEST_F(LeaderboardTest, TheOfflineListLeavesOutInactiveInvisibleAndOutOfWindowBoards)
{
    startOffline();
    // Each of boards 2 to 5 fails on one point only: active, visible, a version window that ends
    // too early, or no window at all. A missing window therefore hides a board and does not leave
    // it open to all versions.
    sqlite("INSERT INTO leaderboards (id, name, descending_sort_order, active, visible, start_version, end_version) VALUES "
           "(1, 'Shown', 1, 1, 1, '0001.00.00', '0009.00.00'), (2, 'Inactive', 1, 0, 1, '0001.00.00', '0009.00.00'), "
           "(3, 'Hidden', 1, 1, 0, '0001.00.00', '0009.00.00'), (4, 'Retired', 1, 1, 1, '0000.01.00', '0000.09.00'), "
           "(5, 'Unversioned', 1, 1, 1, NULL, NULL);"
           "INSERT INTO high_scores (user_id, leaderboard_id, score, server_sync_at) VALUES (42, 1, 77, 1);");
    platform::Ref<Answer> answer = platform::makeRef<Answer>();
    // The ids x and y match nothing in the store, yet the board and the local user's score come
    // back: the offline list pays no heed to either argument.
    VRLeaderboardService::getLeaderboardsForApplication(std::string("x"), std::string("y"), answer->success(), answer->failure());
    ASSERT_NE(answer->series(), nullptr);
    ASSERT_EQ(answer->series()->count(), 1u);
    const auto* board = dynamic_cast<const VRLeaderboard*>(answer->series()->objectAtIndex(0));
    EXPECT_EQ(board->m_sName, "Shown");
    ASSERT_TRUE(board->m_pLocalUserScore);
    EXPECT_EQ(board->m_pLocalUserScore->m_nScore, 77);
    EXPECT_EQ(board->localScoreText(), "77");
    EXPECT_TRUE(VRLeaderboardService::hasLeaderboards());
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(LeaderboardTest, TheBootstrapStoresBoardsAndTheUsersScoresAsSynchronised)
{
    approve();
    // The service's data and the bootstrap reply must be in place before start(), because starting
    // sends the bootstrap.
    m_server.social(worldJson(R"("offline_in_bootstrap": true,
        "scores": {"7": {"42": {"score": "500", "reached_at": "2010-03-14 09:30:00", "display_text": "Five hundred"}},
                   "8": {"42": {"score": "0"}}},
        "unlocked": {"42": {"2": "2011-01-02 03:04:05"}})"));
    scriptBootstrap(plainBootstrap());
    start();
    // The reply's boards and the user's scores are stored together: waiting for a score is
    // waiting for both.
    runUntil([&] {
        return sqlite("SELECT count(*) FROM leaderboards;") == "3\n" &&
               sqlite("SELECT count(*) FROM high_scores WHERE user_id = 42;") != "0\n";
    });
    // Board 8's score of 0 leaves no row, so only board 7 comes back. Its sync time is the moment
    // the score was reached, 2010-03-14 09:30:00 UTC, in seconds since 1970.
    EXPECT_EQ(sqlite("SELECT leaderboard_id, score, display_text, server_sync_at FROM high_scores WHERE user_id = 42 AND "
                     "leaderboard_id IN (7, 8);"),
              "7|500|Five hundred|1268559000\n");
    EXPECT_EQ(sqlite("SELECT count(*) FROM leaderboards WHERE server_sync_at IS NULL;"), "0\n");
    EXPECT_EQ(sqlite("SELECT aggregate_leaderboard_id, leaderboard_pushing_changes_id FROM leaderboard_aggregations;"), "9|7\n");
    // Both times come from the unlock date, read as UTC, and the 20 is the gamerscore of
    // achievement 2 in the service's data.
    EXPECT_EQ(sqlite("SELECT achievement_definition_id, created_at, server_sync_at, gamerscore FROM unlocked_achievements;"),
              "2|1293937445|1293937445|20\n");
    EXPECT_EQ(sqlite("SELECT count(*) FROM achievement_definitions;"), "3\n");
    // The next start's bootstrap (for the kept user) asks only for what changed since.
    stop();
    // The store outlives the stop, so the second bootstrap can take its sync dates from the rows
    // saved above. The first had no rows and asked from 1970 on.
    start();
    runUntilRequests("/bootstrap.xml", 2);
    const ServiceFixture::Request second = requestsTo("/bootstrap.xml").at(1);
    EXPECT_NE(parameterOf(second, "achievements_sync_date"), "1970-01-01 00:00:00");
    EXPECT_EQ(parameterOf(requestsTo("/bootstrap.xml").at(0), "leaderboards_sync_date"), "1970-01-01 00:00:00");
}

TEST_F(LeaderboardTest, AggregateParentsAreTheActiveOnes)
{
    startOffline();
    // Board 1 feeds three aggregates: 2 is active, 3 is inactive and 4 has no row in leaderboards.
    // Only 2 may be returned.
    sqlite("INSERT INTO leaderboards (id, active, is_aggregate) VALUES (1, 1, 0), (2, 1, 1), (3, 0, 1);"
           "INSERT INTO leaderboard_aggregations VALUES (2, 1, NULL), (3, 1, NULL), (4, 1, NULL);");
    std::vector<std::string> ids;
    for (const platform::Ref<VRLeaderboard_Sync>& parent : VRLeaderboardService::getAggregateParents("1"))
        ids.push_back(parent->resourceId());
    EXPECT_THAT(ids, ElementsAre("2"));
    // An id that is not in the store gives an empty reference, so callers have to check before
    // using it.
    EXPECT_FALSE(VRLeaderboardService::getLeaderboardDetails("44"));
}

TEST_F(LeaderboardTest, TheListRequestNamesTheApplicationOrMe)
{
    startOnline();
    m_server.social(worldJson(R"("scores": {"7": {"42": {"score": "5"}, "43": {"score": "9"}}})"));
    platform::Ref<Answer> answer = platform::makeRef<Answer>();
    platform::Ref<Answer> compared = platform::makeRef<Answer>();
    // A missing id and an empty one are treated alike: both lead to the @me path and add no
    // parameter.
    VRLeaderboardService::getLeaderboardsForApplication(std::nullopt, std::string(""), answer->success(), answer->failure());
    VRLeaderboardService::getLeaderboardsForApplication(std::string(""), std::nullopt, answer->success(), answer->failure());
    // An Answer keeps only its latest result, so the comparison gets one of its own; the two plain
    // lists could otherwise replace it.
    VRLeaderboardService::getLeaderboardsForApplication(std::string("12"), std::string("43"), compared->success(),
                                                        compared->failure());
    runUntil([&] { return answer->m_nSuccesses == 2 && compared->m_nSuccesses == 1; });
    const std::vector<ServiceFixture::Request> mine = requestsTo("/client_applications/@me/leaderboards.xml");
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_TRUE(parameterNames(mine[0]).empty());
    EXPECT_TRUE(parameterNames(mine[1]).empty());
    const std::vector<ServiceFixture::Request> other = requestsTo("/client_applications/12/leaderboards.xml");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(parameterOf(other[0], "compared_user_id"), "43");
    ASSERT_NE(compared->series(), nullptr);
    const auto* gold = dynamic_cast<const VRLeaderboard*>(compared->series()->objectAtIndex(0));
    ASSERT_NE(gold, nullptr);
    // Board 7 is descending and user 43's 9 beats the local 5, so the compared side leads.
    EXPECT_EQ(gold->winner(), 2);
    ASSERT_NE(gold->comparedToUser(), nullptr);
    EXPECT_EQ(gold->comparedToUser()->resourceId(), "43");
}

} // namespace
} // namespace vrtest
