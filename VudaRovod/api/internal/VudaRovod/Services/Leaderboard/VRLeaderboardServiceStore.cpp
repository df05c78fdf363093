// The leaderboard service's part of the offline store: board definitions and aggregation
// relations, their synchronisation, the look-ups the high-score rules make and the offline list.
#include "Leaderboard/VRLeaderboardService.h"

#include "HighScore/VRHighScoreService.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "Services/Offline/VROfflineService.h"
#include "Services/Offline/VROfflineStore.h"
#include "VudaRovod.h"

#include "Common/VRLog.h"
#include "Kernel/Sql/VRSqlQuery.h"
#include "Kernel/Sql/VRSqlTransaction.h"

#include <cmath>

namespace {

// Keeps leaderboard definitions and the relations between boards and their aggregates in the local
// SQLite store. The functions share the prepared statements below, so setupOfflineSupport has to
// run before the others. synchLeaderboardsList writes a server list in one transaction and passes
// the user's scores to the high-score service, which calls back into the look-ups here for the
// board, its aggregates and the last synchronisation time. A look-up binds, runs, copies what it
// needs and resets its statement before returning, which leaves the statement free for the next
// caller.
VRSqlQuery sLeaderboardServerSynchQuery;
VRSqlQuery sServerSynchAggQuery;
VRSqlQuery sGetActiveLeaderboardsQuery;
VRSqlQuery sGetLeaderboardQuery;
VRSqlQuery sGetAggregateLeaderboardsQuery;
VRSqlQuery sLeaderboardLastSynchQuery;

const char* flag(bool value)
{
    // Bound as text, but the columns have INTEGER affinity, so SQLite stores the number and a test
    // such as active = 1 matches.
    return value ? "1" : "0";
}

// A text that is present and not empty, else none.
std::optional<std::string> nonEmpty(const std::optional<std::string>& text)
{
    // An empty text from the server is thus stored as NULL in the score row, like one that was not
    // sent.
    return text && !text->empty() ? text : std::nullopt;
}

} // namespace

// The statements belong to the file and not to an instance, so an instance that has been replaced
// must leave them to the one now in use.
VRLeaderboardService::~VRLeaderboardService()
{
    if (!VRServiceSingleton<VRLeaderboardService>::isCurrentOrGone(this))
        return;
    for (VRSqlQuery* query : {&sLeaderboardServerSynchQuery, &sServerSynchAggQuery, &sGetActiveLeaderboardsQuery, &sGetLeaderboardQuery,
                              &sGetAggregateLeaderboardsQuery, &sLeaderboardLastSynchQuery})
        query->destroyQueryNow();
}

// Works in two steps: the tables and indexes are brought into being first, then the statements are
// prepared, because SQLite cannot compile a statement that names a missing table.
void VRLeaderboardService::setupOfflineSupport(bool dropTables)
{
    if (dropTables) {
        VROfflineStore::run("DROP TABLE IF EXISTS leaderboards");
        VROfflineStore::run("DROP TABLE IF EXISTS leaderboard_aggregations");
    }
    VROfflineStore::run("CREATE TABLE IF NOT EXISTS leaderboards(id INTEGER NOT NULL,name TEXT DEFAULT "
                        "NULL,descending_sort_order INTEGER DEFAULT 0,active INTEGER DEFAULT 0,is_aggregate INTEGER DEFAULT "
                        "0,visible INTEGER DEFAULT 0,allow_posting_lower_scores INTEGER DEFAULT 0,start_version  TEXT "
                        "DEFAULT NULL,end_version  TEXT DEFAULT NULL,server_sync_at  INTEGER DEFAULT NULL)");
    // The id column is not a primary key, so this unique index is what lets REPLACE overwrite a
    // board's old row; without it each synchronisation would add another row for the same board.
    VROfflineStore::run("CREATE UNIQUE INDEX IF NOT EXISTS leaderboards_index ON leaderboards (id)");
    if (VROfflineService::getTableVersion("leaderboards") != 1)
        VROfflineService::setTableVersion("leaderboards", 1);
    VROfflineStore::run("CREATE TABLE IF NOT EXISTS leaderboard_aggregations(aggregate_leaderboard_id INTEGER NOT "
                        "NULL,leaderboard_pushing_changes_id INTEGER NOT NULL,server_sync_at INTEGER DEFAULT NULL)");
    // Unique as a pair: one board may feed several aggregates and one aggregate may take from
    // several boards, while the same relation sent again replaces its row.
    VROfflineStore::run("CREATE UNIQUE INDEX IF NOT EXISTS leaderboard_aggregations_index ON leaderboard_aggregations "
                        "(aggregate_leaderboard_id,leaderboard_pushing_changes_id)");
    if (VROfflineService::getTableVersion("leaderboard_aggregations") != 1)
        VROfflineService::setTableVersion("leaderboard_aggregations", 1);

    sqlite3* database = VROfflineStore::database();
    // REPLACE deletes the old row and inserts a new one, so a column left out here would fall back
    // to its default. A column added to the table has to be added here and bound in
    // synchLeaderboardsList.
    sLeaderboardServerSynchQuery.reset(database,
                            "REPLACE INTO leaderboards(id, name, descending_sort_order, active, is_aggregate, visible, "
                            "allow_posting_lower_scores, start_version, end_version, server_sync_at) VALUES (:id, :name, "
                            ":descending_sort_order, :active, :is_aggregate, :visible, :allow_posting_lower_scores, "
                            ":start_version, :end_version, :server_sync_at)");
    sServerSynchAggQuery.reset(database,
                               "REPLACE INTO leaderboard_aggregations (aggregate_leaderboard_id, "
                               "leaderboard_pushing_changes_id, server_sync_at) VALUES (:aggregate_leaderboard_id, "
                               ":leaderboard_pushing_changes_id, :server_sync_at)");
    // Both ends of the version range are included. The columns are TEXT, so versions compare
    // character by character and the bound one must have the same form as the stored ones. A NULL
    // start or end matches no version, which keeps the board off the list.
    sGetActiveLeaderboardsQuery.reset(database,
                                      "SELECT * FROM leaderboards WHERE active = 1 AND visible = 1 AND (start_version <= "
                                      ":app_version AND end_version >= :app_version)");
    sGetLeaderboardQuery.reset(database, "SELECT * FROM leaderboards WHERE id = :id ");
    sGetAggregateLeaderboardsQuery.reset(database,
                                         "SELECT aggregate_leaderboard_id FROM leaderboard_aggregations WHERE "
                                         "leaderboard_pushing_changes_id = :leaderboard_pushing_changes_id ");
    // Takes the older of two times: the user's latest synchronised score (0 when there is none)
    // and the latest synchronised board. With 500 and 800 the result is 500; with no such score it
    // is 0. If no board has a time, its NULL is ignored by MIN and the user's value stands. The
    // statement also reads high_scores, so that table must exist by now.
    sLeaderboardLastSynchQuery.reset(database,
                          "SELECT datetime(MAX(server_sync_at), 'unixepoch') last_sync_date, MAX(server_sync_at) "
                          "last_sync_unix FROM (SELECT MIN(server_sync_at) AS server_sync_at FROM (SELECT "
                          "MAX(server_sync_at) AS server_sync_at FROM (SELECT MAX(server_sync_at) AS server_sync_at FROM "
                          "high_scores WHERE user_id = :user_id AND server_sync_at IS NOT NULL UNION SELECT 0 AS "
                          "server_sync_at) X UNION SELECT MAX(server_sync_at) AS server_sync_at FROM leaderboards WHERE "
                          "server_sync_at IS NOT NULL) Y ) Z");
}

// Without setSynchTime the rows are written with a NULL time and no scores are recorded. Objects
// of another type in either list are skipped.
void VRLeaderboardService::synchLeaderboardsList(const VRPaginatedSeries::Objects& leaderboards,
                                                 const VRPaginatedSeries::Objects& aggregations,
                                                 const std::optional<std::string>& userId, bool setSynchTime)
{
    const std::optional<std::string> syncTime =
        setSynchTime ? std::optional<std::string>(VROfflineStore::decimal(VROfflineStore::nowSeconds())) : std::nullopt;
    VRSqlTransaction transaction(VROfflineStore::database());
    // Relations go in before boards because recording a score below asks getAggregateParents which
    // aggregates the board feeds.
    for (const platform::Ref<platform::Object>& object : aggregations) {
        const auto* relation = dynamic_cast<const VRLeaderboardAggregation*>(object.get());
        if (relation == nullptr)
            continue;
        sServerSynchAggQuery.bind("aggregate_leaderboard_id", relation->m_sAggregateLeaderboardId);
        sServerSynchAggQuery.bind("leaderboard_pushing_changes_id", relation->m_sLeaderboardPushingChangesId);
        sServerSynchAggQuery.bind("server_sync_at", syncTime);
        if (!sServerSynchAggQuery.executeWrite()) {
            transaction.rollback();  // kept whole or not at all
            return;
        }
    }
    for (const platform::Ref<platform::Object>& object : leaderboards) {
        const auto* board = dynamic_cast<const VRLeaderboard_Sync*>(object.get());
        if (board == nullptr)
            continue;
        sLeaderboardServerSynchQuery.bind("id", board->resourceId());
        sLeaderboardServerSynchQuery.bind("name", board->m_sName);
        sLeaderboardServerSynchQuery.bind("descending_sort_order", flag(board->m_bDescendingSortOrder));
        sLeaderboardServerSynchQuery.bind("active", flag(board->m_bActive));
        sLeaderboardServerSynchQuery.bind("visible", flag(board->m_bVisible));
        sLeaderboardServerSynchQuery.bind("is_aggregate", flag(board->m_bIsAggregate));
        sLeaderboardServerSynchQuery.bind("allow_posting_lower_scores", flag(board->m_bAllowPostingLowerScores));
        sLeaderboardServerSynchQuery.bind("start_version", board->m_sStartVersion);
        sLeaderboardServerSynchQuery.bind("end_version", board->m_sEndVersion);
        sLeaderboardServerSynchQuery.bind("server_sync_at", syncTime);
        if (!sLeaderboardServerSynchQuery.executeWrite()) {
            // This also takes back the relations and the scores recorded for earlier boards, as
            // their savepoints lie inside this transaction.
            transaction.rollback();
            return;
        }
        // The board's row is already written at this point, and has to be: localSetHighScore looks
        // the board up and refuses a score for one it cannot find. A score of 0 or less is not
        // recorded.
        if (setSynchTime && userId && board->m_nScore > 0) {
            VRHighScoreService::LocalScore score;
            score.score = board->m_nScore;
            score.leaderboardId = board->resourceId();
            score.userId = *userId;
            score.displayText = nonEmpty(board->m_sDisplayText);
            score.customData = nonEmpty(board->m_sCustomData);
            // A date from the server marks the row as already sent, so it does not join the
            // pending scores; localSetHighScore rounds it down to whole seconds, 1500.7 becoming
            // 1500.
            score.serverDate = board->m_reachedAt;
            // Selects INSERT OR IGNORE: if the user already holds this score on the board, the
            // insert leaves the local row with its texts and blob as it is.
            score.overrideExisting = false;
            // The result is not used: a refused score, such as one for an aggregate board, does
            // not stop the remaining boards.
            VRHighScoreService::localSetHighScore(score, nullptr);
            if (!transaction.isOpen())
                return;  // an error ended the transaction: nothing more is written outside it
        }
    }
    transaction.commit();
}

// Null, with a log line, when the board is not stored. localSetHighScore then records nothing
// locally but still reports that the score should be submitted.
platform::Ref<VRLeaderboard_Sync> VRLeaderboardService::getLeaderboardDetails(const std::string& leaderboardId)
{
    sGetLeaderboardQuery.bind("id", leaderboardId);
    platform::Ref<VRLeaderboard_Sync> board;
    if (sGetLeaderboardQuery.execute())
        board = VRLeaderboard_Sync::fromLocalRow(sGetLeaderboardQuery);
    else
        VRLog("Definition for leaderboard %s was not found", leaderboardId.c_str());
    // Needed on both paths: SQLite refuses new bindings on a statement that is still on a row, and
    // an unfinished SELECT keeps its read open.
    sGetLeaderboardQuery.resetQuery();
    return board;
}

// Runs the same statement as getLeaderboardDetails but builds the other type, leaving null the
// best score that getLeaderboardsLocal fills in.
platform::Ref<VRLeaderboard> VRLeaderboardService::getLeaderboard(const std::string& leaderboardId)
{
    sGetLeaderboardQuery.bind("id", leaderboardId);
    platform::Ref<VRLeaderboard> board;
    if (sGetLeaderboardQuery.execute())
        board = VRLeaderboard::fromLocalRow(sGetLeaderboardQuery, nullptr, nullptr);
    else
        VRLog("Definition for leaderboard %s was not found", leaderboardId.c_str());
    sGetLeaderboardQuery.resetQuery();
    return board;
}

// Stops at the first matching row. False can also mean that the query failed; getLeaderboardsLocal
// tells the two cases apart.
bool VRLeaderboardService::hasLeaderboards()
{
    sGetActiveLeaderboardsQuery.bind("app_version", VROfflineService::getFormattedAppVersion());
    const bool any = sGetActiveLeaderboardsQuery.execute();
    sGetActiveLeaderboardsQuery.resetQuery();
    return any;
}

std::vector<platform::Ref<VRLeaderboard_Sync>> VRLeaderboardService::getAggregateParents(const std::string& leaderboardId)
{
    // The ids are collected first, so the relation statement is finished and reset before the
    // definitions are looked up one by one.
    std::vector<std::string> ids;
    sGetAggregateLeaderboardsQuery.bind("leaderboard_pushing_changes_id", leaderboardId);
    for (bool row = sGetAggregateLeaderboardsQuery.execute(); row; row = sGetAggregateLeaderboardsQuery.step())
        ids.push_back(sGetAggregateLeaderboardsQuery.getFormattedText("aggregate_leaderboard_id"));
    sGetAggregateLeaderboardsQuery.resetQuery();
    std::vector<platform::Ref<VRLeaderboard_Sync>> parents;
    for (const std::string& id : ids) {
        sGetLeaderboardQuery.bind("id", id);
        platform::Ref<VRLeaderboard_Sync> parent;
        if (sGetLeaderboardQuery.execute())
            parent = VRLeaderboard_Sync::fromLocalRow(sGetLeaderboardQuery);
        sGetLeaderboardQuery.resetQuery();
        // A relation may name a board that is not stored; it is logged and left out. An inactive
        // aggregate is left out without a log line, so it receives no score differences.
        if (!parent)
            VRLog("Definition for aggregate leaderboard %s was not found", id.c_str());
        else if (parent->m_bActive)
            parents.push_back(std::move(parent));
    }
    return parents;
}

// A store that cannot be read is a failure, not an empty or shortened list.
void VRLeaderboardService::getLeaderboardsLocal(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    platform::Ref<VRUser> localUser = VudaRovod::localUser();
    sGetActiveLeaderboardsQuery.bind("app_version", VROfflineService::getFormattedAppVersion());
    VRPaginatedSeries::Objects boards;
    // This statement stays on its row while the body runs. That works because getHighScoreForUser
    // uses a different one; calling hasLeaderboards in here would rebind and reset the running
    // list.
    for (bool row = sGetActiveLeaderboardsQuery.execute(); row; row = sGetActiveLeaderboardsQuery.step()) {
        platform::Ref<VRHighScore> best;
        if (localUser) {
            // The sort order comes from the current row, which decides whether the highest or the
            // lowest stored score counts as best and saves another look-up of the board.
            best = VRHighScoreService::getHighScoreForUser(*localUser, sGetActiveLeaderboardsQuery.getFormattedText("id"),
                                                           sGetActiveLeaderboardsQuery.getInt("descending_sort_order") != 0);
        }
        boards.push_back(VRLeaderboard::fromLocalRow(sGetActiveLeaderboardsQuery, std::move(best), nullptr));
    }
    // The loop ends in the same way after the last row and on an error, so the outcome is asked
    // for separately, before the reset ends this run.
    const bool read = sGetActiveLeaderboardsQuery.succeeded();
    sGetActiveLeaderboardsQuery.resetQuery();
    if (!read) {
        onFailure.invoke(nullptr);
        return;
    }
    // An empty list that was read without error also arrives here.
    onSuccess.invoke(VRPaginatedSeries::paginatedSeriesFromArray(boards).get());
}

// The time as UTC text, such as "1970-01-01 00:08:20" for 500. Without a user no score row
// matches, so the user's side counts as 0.
std::string VRLeaderboardService::getLastSyncDateForUserId(const std::optional<std::string>& userId)
{
    sLeaderboardLastSynchQuery.bind("user_id", userId);
    sLeaderboardLastSynchQuery.execute();
    std::string date = sLeaderboardLastSynchQuery.getFormattedText("last_sync_date");
    sLeaderboardLastSynchQuery.resetQuery();
    return date;
}

// The same time in Unix seconds. The high-score service writes it into pending rows that give way
// to another score; as it is never later than the user's newest synchronised score, or 0 without
// one, marking those rows does not move the time forward.
std::string VRLeaderboardService::getLastSyncDateUnixForUserId(const std::optional<std::string>& userId)
{
    sLeaderboardLastSynchQuery.bind("user_id", userId);
    sLeaderboardLastSynchQuery.execute();
    std::string date = sLeaderboardLastSynchQuery.getFormattedText("last_sync_unix");
    sLeaderboardLastSynchQuery.resetQuery();
    return date;
}
