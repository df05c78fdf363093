// The high-score service's part of the offline store: its table and upgrade, the local rule for
// one score (one savepoint, also inside a list synchronisation's transaction), the local lists
// and the pending scores sent after a login.
#include "HighScore/VRHighScoreService.h"

#include "Leaderboard/VRLeaderboardService.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "Services/Offline/VROfflineService.h"
#include "Services/Offline/VROfflineStore.h"
#include "USer/VRUserService.h"
#include "VudaRovod.h"

#include "Kernel/Sql/VRSqlQuery.h"
#include "Kernel/Sql/VRSqlTransaction.h"
#include "Kernel/Xml/VRXmlText.h"

#include <cmath>
#include <cstdio>

namespace {

VRSqlQuery sPendingHighScoresQuery;
VRSqlQuery sMakeOnlyOneSynchQuery;
VRSqlQuery sChangeNullUserScoresQuery;
VRSqlQuery sNullUserLeaderboardsQuery;
// Rows without a user that the user already holds (same board and score), or that repeat among
// themselves, go before the rest move to the user, so that the move cannot fail as a whole.
VRSqlQuery sDropNullUserScoreDuplicatesQuery;
VRSqlQuery sDropNullUserScoreRepeatsQuery;
VRSqlQuery sStoredBlobQuery;
VRSqlQuery sPendingRowQuery;
// The statements built from a board's sort order (and the override flag, and a list's length):
// each variant is prepared on first use and kept, with its text beside it, until the service goes.
struct BuiltQuery {
    VRSqlQuery query;
    std::string sql;
};
BuiltQuery sSetHighScoreQuery[2];     // by overrideExisting
BuiltQuery sScoreToKeepQuery[2];      // by descending
BuiltQuery sDeleteScoresQuery[2];     // by descending
BuiltQuery sGetHighScoresQuery[2][2]; // by descending, then limit 10 (else 1)

VRSqlQuery& built(BuiltQuery& slot, std::string (*build)(bool), bool flag)
{
    if (!slot.query.isPrepared()) {
        slot.sql = build(flag);
        slot.query.reset(VROfflineStore::database(), slot.sql.c_str());
    }
    return slot.query;
}

VRSqlQuery& highScoresQuery(bool descending, int limit)
{
    BuiltQuery& slot = sGetHighScoresQuery[descending][limit == 10];
    if (!slot.query.isPrepared()) {
        slot.sql = VRHighScoreService::buildGetHighScoresQuery(descending, limit);
        slot.query.reset(VROfflineStore::database(), slot.sql.c_str());
    }
    return slot.query;
}

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS high_scores(user_id INTEGER NOT NULL,leaderboard_id INTEGER NOT NULL,score INTEGER "
    "DEFAULT 0,display_text TEXT DEFAULT NULL,custom_data TEXT DEFAULT NULL,server_sync_at INTEGER DEFAULT NULL,blob "
    "BLOB DEFAULT NULL,UNIQUE(leaderboard_id, user_id, score))";
constexpr const char* kCreateIndex = "CREATE INDEX IF NOT EXISTS high_scores_index ON high_scores (user_id, leaderboard_id)";

std::optional<std::string> userIdOrNone(const std::string& userId)
{
    // Without a user the row cannot be written (the column is NOT NULL).
    return userId.empty() ? std::nullopt : std::optional<std::string>(userId);
}

// The board's sort order: descending unless the store knows it ascends (ascending when unknown,
// as the lists read it).
bool sortsDescending(const std::string& leaderboardId)
{
    platform::Ref<VRLeaderboard_Sync> board = VRLeaderboardService::getLeaderboardDetails(leaderboardId);
    return board && board->m_bDescendingSortOrder;
}

// The best stored score of a user on a board (a one-row list).
std::optional<int64_t> bestStoredScore(const std::string& userId, const std::string& leaderboardId, bool descending)
{
    VRSqlQuery& query = highScoresQuery(descending, 1);
    query.bind("leaderboard_id", leaderboardId);
    query.bind("user_id", userId);
    std::optional<int64_t> best;
    if (query.execute())
        best = query.getInt64("score");
    query.resetQuery();
    return best;
}

// The local user's best stored score on a board of that sort order.
std::optional<int64_t> localUsersBest(const std::string& leaderboardId, bool descending)
{
    platform::Ref<VRUser> user = VudaRovod::localUser();
    return bestStoredScore(user ? user->resourceId() : std::string(), leaderboardId, descending);
}

// Whether the user holds this score on the board as a row still waiting to be sent.
bool isPendingRow(const std::string& userId, const std::string& leaderboardId, int64_t score)
{
    sPendingRowQuery.bind("user_id", userId);
    sPendingRowQuery.bind("leaderboard_id", leaderboardId);
    sPendingRowQuery.bind("score", VROfflineStore::decimal(score));
    const bool pending = sPendingRowQuery.execute();
    sPendingRowQuery.resetQuery();
    return pending;
}

} // namespace

VRHighScoreService::~VRHighScoreService()
{
    if (!VRServiceSingleton<VRHighScoreService>::isCurrentOrGone(this))
        return;
    for (VRSqlQuery* query : {&sPendingHighScoresQuery, &sMakeOnlyOneSynchQuery, &sChangeNullUserScoresQuery, &sNullUserLeaderboardsQuery,
                              &sDropNullUserScoreDuplicatesQuery, &sDropNullUserScoreRepeatsQuery, &sStoredBlobQuery, &sPendingRowQuery})
        query->destroyQueryNow();
    for (bool flag : {false, true}) {
        sSetHighScoreQuery[flag].query.destroyQueryNow();
        sScoreToKeepQuery[flag].query.destroyQueryNow();
        sDeleteScoresQuery[flag].query.destroyQueryNow();
        sGetHighScoresQuery[flag][0].query.destroyQueryNow();
        sGetHighScoresQuery[flag][1].query.destroyQueryNow();
    }
}

std::string VRHighScoreService::buildSetHighScoreQuery(bool overrideExisting)
{
    return std::string(overrideExisting ? "REPLACE " : "INSERT OR IGNORE ") +
           "INTO high_scores (user_id, leaderboard_id, score, display_text, custom_data, blob, server_sync_at) "
           "VALUES(:user_id, :leaderboard_id, :score, :display_text, :custom_data, :blob, :server_sync_at)";
}

std::string VRHighScoreService::buildScoreToKeepQuery(bool descending)
{
    return std::string("SELECT ") + (descending ? "min" : "max") + "(x.score) AS keep_score, " + (descending ? "max" : "min") +
           "(x.score) AS high_score FROM (SELECT score FROM high_scores WHERE user_id = :user_id AND leaderboard_id = "
           ":leaderboard_id ORDER BY score " + (descending ? "DESC" : "ASC") + " LIMIT 10) AS x";
}

std::string VRHighScoreService::buildDeleteScoresQuery(bool descending)
{
    return std::string("DELETE FROM high_scores WHERE user_id = :user_id AND leaderboard_id = :leaderboard_id AND score ") +
           (descending ? "<" : ">") + " :score";
}

std::string VRHighScoreService::buildGetHighScoresQuery(bool descending, int limit)
{
    return std::string("SELECT * FROM high_scores WHERE leaderboard_id = :leaderboard_id AND user_id = :user_id ORDER BY "
                       "score ") + (descending ? "DESC" : "ASC") + " LIMIT " + std::to_string(limit);
}

void VRHighScoreService::setupOfflineSupport(bool dropTables)
{
    VRSqlTransaction transaction(VROfflineStore::database());
    if (dropTables)
        VROfflineStore::run("DROP TABLE IF EXISTS high_scores");
    VROfflineStore::run("ALTER TABLE high_scores ADD COLUMN display_text TEXT DEFAULT NULL");
    const int version = VROfflineService::getTableVersion("high_scores");
    // A table that is missing is created whatever its version says.
    if (!VROfflineStore::tableExists("high_scores") || (version != 1 && version != 2)) {
        VROfflineStore::run(kCreateTable);
        VROfflineStore::run(kCreateIndex);
    } else if (version == 1) {
        VROfflineStore::run("ALTER TABLE high_scores ADD COLUMN custom_data TEXT DEFAULT NULL");
        VROfflineStore::run("ALTER TABLE high_scores ADD COLUMN blob BLOB DEFAULT NULL");
    } else {
        VROfflineStore::run("ALTER TABLE high_scores ADD COLUMN blob BLOB DEFAULT NULL");
    }
    // A store written before versions were kept reads as version 0 but may hold an old table:
    // the columns decide, or every later score write would fail.
    if (!VROfflineStore::columnExists("high_scores", "custom_data"))
        VROfflineStore::run("ALTER TABLE high_scores ADD COLUMN custom_data TEXT DEFAULT NULL");
    if (!VROfflineStore::columnExists("high_scores", "blob"))
        VROfflineStore::run("ALTER TABLE high_scores ADD COLUMN blob BLOB DEFAULT NULL");
    if (version != 3)
        VROfflineService::setTableVersion("high_scores", 3);
    transaction.commit();

    sqlite3* database = VROfflineStore::database();
    sPendingHighScoresQuery.reset(database,
                                  "SELECT leaderboard_id, score, display_text, custom_data, blob FROM high_scores WHERE "
                                  "user_id = :user_id AND server_sync_at IS NULL");
    sMakeOnlyOneSynchQuery.reset(database,
                                 "UPDATE high_scores SET server_sync_at = :server_sync_at WHERE user_id = :user_id AND "
                                 "leaderboard_id = :leaderboard_id AND score != :score AND server_sync_at IS NULL");
    sChangeNullUserScoresQuery.reset(database, "UPDATE high_scores SET user_id = :user_id WHERE user_id IS NULL or user_id = 0");
    sNullUserLeaderboardsQuery.reset(database,
                                     "SELECT DISTINCT(leaderboard_id) FROM high_scores WHERE user_id IS NULL or user_id = 0");
    sDropNullUserScoreDuplicatesQuery.reset(database,
                                       "DELETE FROM high_scores WHERE (user_id IS NULL OR user_id = 0) AND EXISTS (SELECT 1 "
                                       "FROM high_scores AS own WHERE own.user_id = :user_id AND own.leaderboard_id = "
                                       "high_scores.leaderboard_id AND own.score = high_scores.score)");
    sStoredBlobQuery.reset(database,
                           "SELECT blob FROM high_scores WHERE user_id = :user_id AND leaderboard_id = :leaderboard_id AND "
                           "score = :score");
    sPendingRowQuery.reset(database,
                           "SELECT score FROM high_scores WHERE user_id = :user_id AND leaderboard_id = :leaderboard_id AND "
                           "score = :score AND server_sync_at IS NULL");
    sDropNullUserScoreRepeatsQuery.reset(database,
                                    "DELETE FROM high_scores WHERE (user_id IS NULL OR user_id = 0) AND rowid NOT IN (SELECT "
                                    "MIN(rowid) FROM high_scores WHERE user_id IS NULL OR user_id = 0 GROUP BY "
                                    "leaderboard_id, score)");
}

bool VRHighScoreService::localSetHighScore(const LocalScore& entry, bool* shouldSubmit)
{
    platform::Ref<VRLeaderboard_Sync> board = VRLeaderboardService::getLeaderboardDetails(entry.leaderboardId);
    if (!board || (board->m_bIsAggregate && !entry.addToExisting)) {
        if (shouldSubmit != nullptr)
            *shouldSubmit = true;
        return false;
    }
    const bool descending = board->m_bDescendingSortOrder;
    std::optional<std::string> syncTime;
    if (entry.serverDate)
        syncTime = VROfflineStore::decimal(static_cast<int64_t>(std::floor(*entry.serverDate)));
    const std::string lastSync = VRLeaderboardService::getLastSyncDateUnixForUserId(entry.userId);

    const std::optional<int64_t> best0 = localUsersBest(entry.leaderboardId, descending);
    const bool hasPrevious = best0.has_value();
    const int64_t previous = best0.value_or(0);
    int64_t score = entry.score;
    if (entry.addToExisting && hasPrevious)
        score += previous;
    const bool better = descending ? score > previous : score < previous;
    const bool submit = board->m_bAllowPostingLowerScores || !hasPrevious || better || (entry.blob && score == previous);
    if (shouldSubmit != nullptr)
        *shouldSubmit = submit;

    VRSqlSavepoint savepoint(VROfflineStore::database(), "high_score");
    if (!syncTime && !submit)
        syncTime = VROfflineStore::decimal(VROfflineStore::nowSeconds());
    // A score that is not submitted would be written as sent: an equal score recorded again never
    // replaces the pending row it equals, or that score would never reach the server.
    const bool overrideExisting =
        entry.overrideExisting && !(!submit && !entry.serverDate && isPendingRow(entry.userId, entry.leaderboardId, score));
    VRSqlQuery& setQuery = built(sSetHighScoreQuery[overrideExisting], buildSetHighScoreQuery, overrideExisting);
    setQuery.bind("user_id", userIdOrNone(entry.userId));
    setQuery.bind("leaderboard_id", entry.leaderboardId);
    setQuery.bind("score", VROfflineStore::decimal(score));
    setQuery.bind("display_text", entry.displayText);
    setQuery.bind("custom_data", entry.customData);
    setQuery.bind("server_sync_at", syncTime);
    // Bindings outlive a reset: a score without a blob must not keep the last one's.
    if (entry.blob)
        setQuery.bind("blob", entry.blob->data(), entry.blob->size());
    else
        setQuery.bind("blob", std::nullopt);
    if (!setQuery.executeWrite()) {
        savepoint.rollback();
        return false;
    }

    // Only the user's 10 best scores on the board stay.
    VRSqlQuery& keepQuery = built(sScoreToKeepQuery[descending], buildScoreToKeepQuery, descending);
    keepQuery.bind("user_id", entry.userId);
    keepQuery.bind("leaderboard_id", entry.leaderboardId);
    std::optional<std::string> best;
    bool survived = true;
    if (keepQuery.execute()) {
        const std::optional<std::string> keep = keepQuery.getText("keep_score");
        if (keep) {
            const int64_t worstKept = VRXmlText::longLongValue(*keep);
            survived = descending ? score >= worstKept : score <= worstKept;
        }
        best = keepQuery.getText("high_score");
        keepQuery.resetQuery();
        VRSqlQuery& deleteQuery = built(sDeleteScoresQuery[descending], buildDeleteScoresQuery, descending);
        deleteQuery.bind("user_id", entry.userId);
        deleteQuery.bind("leaderboard_id", entry.leaderboardId);
        deleteQuery.bind("score", keep);
        deleteQuery.executeWrite();
    }
    keepQuery.resetQuery();

    // At most one pending row per user and board: the best, or the newest where lower scores
    // are taken. A newest score that fell out of the ten kept is gone: the pending rows stay as
    // they were, or a score waiting to be sent would be marked as sent.
    if (!board->m_bAllowPostingLowerScores || survived) {
        sMakeOnlyOneSynchQuery.bind("score", board->m_bAllowPostingLowerScores ? VROfflineStore::decimal(score) : best);
        sMakeOnlyOneSynchQuery.bind("server_sync_at", lastSync);
        sMakeOnlyOneSynchQuery.bind("user_id", entry.userId);
        sMakeOnlyOneSynchQuery.bind("leaderboard_id", entry.leaderboardId);
        sMakeOnlyOneSynchQuery.executeWrite();
    }

    // The aggregate boards take the difference to the previous best, which is negative for a
    // worse score.
    for (const platform::Ref<VRLeaderboard_Sync>& parent : VRLeaderboardService::getAggregateParents(entry.leaderboardId)) {
        LocalScore part;
        part.score = score - previous;
        part.leaderboardId = parent->resourceId();
        part.userId = entry.userId;
        part.serverDate = static_cast<double>(VROfflineStore::nowSeconds());
        part.addToExisting = true;
        localSetHighScore(part, nullptr);
    }
    return savepoint.release();
}

std::optional<VRData> VRHighScoreService::storedBlob(const std::string& userId, const std::string& leaderboardId, int64_t score)
{
    sStoredBlobQuery.bind("user_id", userId);
    sStoredBlobQuery.bind("leaderboard_id", leaderboardId);
    sStoredBlobQuery.bind("score", VROfflineStore::decimal(score));
    std::optional<VRData> blob;
    if (sStoredBlobQuery.execute())
        blob = sStoredBlobQuery.getBlobData("blob");
    sStoredBlobQuery.resetQuery();
    return blob;
}

bool VRHighScoreService::getPreviousHighScoreLocal(int64_t* score, const std::string& leaderboardId)
{
    const std::optional<int64_t> best = localUsersBest(leaderboardId, sortsDescending(leaderboardId));
    if (best && score != nullptr)
        *score = *best;
    return best.has_value();
}

platform::Ref<VRHighScore> VRHighScoreService::getHighScoreForUser(const VRUser& user, const std::string& leaderboardId,
                                                                   bool descendingSortOrder)
{
    VRSqlQuery& query = highScoresQuery(descendingSortOrder, 1);
    query.bind("leaderboard_id", leaderboardId);
    query.bind("user_id", user.resourceId());
    platform::Ref<VRHighScore> best;
    if (query.execute())
        best = VRHighScore::fromLocalRow(query, platform::Ref<VRUser>(const_cast<VRUser*>(&user)), 1);
    query.resetQuery();
    return best;
}

void VRHighScoreService::getHighScoresLocal(const std::string& leaderboardId, const VRDelegate& onSuccess, const VRDelegate&)
{
    platform::Ref<VRUser> local = VudaRovod::localUser();
    VRSqlQuery& query = highScoresQuery(sortsDescending(leaderboardId), 10);
    query.bind("leaderboard_id", leaderboardId);
    query.bind("user_id", local ? local->resourceId() : std::string());
    VRPaginatedSeries::Objects scores;
    int rank = 1;
    for (bool row = query.execute(); row; row = query.step()) {
        platform::Ref<VRUser> user = VRUserService::getLocalUser(query.getFormattedText("user_id"));
        scores.push_back(VRHighScore::fromLocalRow(query, std::move(user), rank++));
    }
    query.resetQuery();
    onSuccess.invoke(VRPaginatedSeries::paginatedSeriesFromArray(scores).get());
}

void VRHighScoreService::sendPendingHighScores(const std::string& userId, bool, const VRDelegate& onSuccess,
                                               const VRDelegate& onFailure)
{
    if (!VudaRovod::isOnline() || userId == "Invalid" || VRXmlText::longLongValue(userId) <= 0)
        return;
    const std::string lastSync = VRLeaderboardService::getLastSyncDateUnixForUserId(userId);

    std::vector<std::string> boards;
    for (bool row = sNullUserLeaderboardsQuery.execute(); row; row = sNullUserLeaderboardsQuery.step())
        boards.push_back(sNullUserLeaderboardsQuery.getFormattedText("leaderboard_id"));
    sNullUserLeaderboardsQuery.resetQuery();
    {
        VRSqlSavepoint savepoint(VROfflineStore::database(), "scores_to_user");
        sDropNullUserScoreDuplicatesQuery.bind("user_id", userId);
        sChangeNullUserScoresQuery.bind("user_id", userId);
        if (sDropNullUserScoreDuplicatesQuery.executeWrite() && sDropNullUserScoreRepeatsQuery.executeWrite() && sChangeNullUserScoresQuery.executeWrite()) {
            for (const std::string& board : boards) {
                int64_t best = 0;
                if (!getPreviousHighScoreLocal(&best, board))
                    continue;
                sMakeOnlyOneSynchQuery.bind("score", VROfflineStore::decimal(best));
                sMakeOnlyOneSynchQuery.bind("server_sync_at", lastSync);
                sMakeOnlyOneSynchQuery.bind("user_id", userId);
                sMakeOnlyOneSynchQuery.bind("leaderboard_id", board);
                sMakeOnlyOneSynchQuery.executeWrite();
            }
            savepoint.release();
        }
    }

    VRHighScoreBatch batch;
    sPendingHighScoresQuery.bind("user_id", userId);
    for (bool row = sPendingHighScoresQuery.execute(); row; row = sPendingHighScoresQuery.step()) {
        VRPointer<VRHighScoreBatchEntry> entry(new VRHighScoreBatchEntry);
        entry->leaderboardId = VROfflineStore::decimal(sPendingHighScoresQuery.getInt64("leaderboard_id"));
        entry->score = sPendingHighScoresQuery.getInt64("score");
        entry->displayText = sPendingHighScoresQuery.getText("display_text");
        entry->customData = sPendingHighScoresQuery.getText("custom_data");
        entry->blob = sPendingHighScoresQuery.getBlobData("blob");
        batch.push_back(entry);
    }
    sPendingHighScoresQuery.resetQuery();
    if (batch.empty())
        return;
    VRHighScoreService& service = sharedInstance();
    batchSetHighScores(batch, true, VRDelegate(&service, platform::Selector::named("_onSetHighScore:nextCall:"), onSuccess),
                       onFailure, std::nullopt, true);
}
