// The high-score service's part of the offline store: its table and upgrade, the local rule for
// one score (one savepoint, also inside a list synchronisation's transaction), the local lists
// and the pending scores sent after a login.
#include "HighScore/VRHighScoreService.h"

#include "Leaderboard/VRLeaderboardService.h"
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
VRSqlQuery sChangeNullUserQuery;
VRSqlQuery sNullUserLeaderboardsQuery;
// Rows without a user that the user already holds (same board and score), or that repeat among
// themselves, go before the rest move to the user, so that the move cannot fail as a whole.
VRSqlQuery sDropNullUserDuplicatesQuery;
VRSqlQuery sDropNullUserRepeatsQuery;
// Rebuilt before every use; each keeps its text beside it.
VRSqlQuery sSetHighScoreQuery;
VRSqlQuery sScoreToKeepQuery;
VRSqlQuery sDeleteScoresQuery;
VRSqlQuery sGetHighScoresQuery;
std::string s_sSetHighScoreSql;
std::string s_sScoreToKeepSql;
std::string s_sDeleteScoresSql;
std::string s_sGetHighScoresSql;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS high_scores(user_id INTEGER NOT NULL,leaderboard_id INTEGER NOT NULL,score INTEGER "
    "DEFAULT 0,display_text TEXT DEFAULT NULL,custom_data TEXT DEFAULT NULL,server_sync_at INTEGER DEFAULT NULL,blob "
    "BLOB DEFAULT NULL,UNIQUE(leaderboard_id, user_id, score))";
constexpr const char* kCreateIndex = "CREATE INDEX IF NOT EXISTS high_scores_index ON high_scores (user_id, leaderboard_id)";

bool write(VRSqlQuery& query)
{
    query.execute();
    const bool written = query.succeeded();
    query.resetQuery();
    return written;
}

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
    s_sGetHighScoresSql = VRHighScoreService::buildGetHighScoresQuery(descending, 1);
    sGetHighScoresQuery.reset(VROfflineStore::database(), s_sGetHighScoresSql.c_str());
    sGetHighScoresQuery.bind("leaderboard_id", leaderboardId);
    sGetHighScoresQuery.bind("user_id", userId);
    std::optional<int64_t> best;
    if (sGetHighScoresQuery.execute())
        best = sGetHighScoresQuery.getInt64("score");
    sGetHighScoresQuery.resetQuery();
    return best;
}

} // namespace

VRHighScoreService::~VRHighScoreService()
{
    for (VRSqlQuery* query : {&sPendingHighScoresQuery, &sMakeOnlyOneSynchQuery, &sChangeNullUserQuery, &sNullUserLeaderboardsQuery,
                              &sDropNullUserDuplicatesQuery, &sDropNullUserRepeatsQuery, &sSetHighScoreQuery, &sScoreToKeepQuery,
                              &sDeleteScoresQuery, &sGetHighScoresQuery})
        query->destroyQueryNow();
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
    sChangeNullUserQuery.reset(database, "UPDATE high_scores SET user_id = :user_id WHERE user_id IS NULL or user_id = 0");
    sNullUserLeaderboardsQuery.reset(database,
                                     "SELECT DISTINCT(leaderboard_id) FROM high_scores WHERE user_id IS NULL or user_id = 0");
    sDropNullUserDuplicatesQuery.reset(database,
                                       "DELETE FROM high_scores WHERE (user_id IS NULL OR user_id = 0) AND EXISTS (SELECT 1 "
                                       "FROM high_scores AS own WHERE own.user_id = :user_id AND own.leaderboard_id = "
                                       "high_scores.leaderboard_id AND own.score = high_scores.score)");
    sDropNullUserRepeatsQuery.reset(database,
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

    int64_t previous = 0;
    const bool hasPrevious = getPreviousHighScoreLocal(&previous, entry.leaderboardId);
    int64_t score = entry.score;
    if (entry.addToExisting && hasPrevious)
        score += previous;
    const bool better = descending ? score > previous : score < previous;
    const bool submit = board->m_bAllowPostingLowerScores || !hasPrevious || better || (entry.blob && score == previous);
    if (shouldSubmit != nullptr)
        *shouldSubmit = submit;

    VRSqlSavepoint savepoint(VROfflineStore::database(), "high_score");
    sqlite3* database = VROfflineStore::database();
    s_sSetHighScoreSql = buildSetHighScoreQuery(entry.overrideExisting);
    sSetHighScoreQuery.reset(database, s_sSetHighScoreSql.c_str());
    sSetHighScoreQuery.bind("user_id", userIdOrNone(entry.userId));
    sSetHighScoreQuery.bind("leaderboard_id", entry.leaderboardId);
    sSetHighScoreQuery.bind("score", VROfflineStore::decimal(score));
    sSetHighScoreQuery.bind("display_text", entry.displayText);
    sSetHighScoreQuery.bind("custom_data", entry.customData);
    if (!syncTime && !submit)
        syncTime = VROfflineStore::decimal(VROfflineStore::nowSeconds());
    sSetHighScoreQuery.bind("server_sync_at", syncTime);
    if (entry.blob)
        sSetHighScoreQuery.bind("blob", entry.blob->data(), entry.blob->size());
    if (!write(sSetHighScoreQuery)) {
        savepoint.rollback();
        return false;
    }

    // Only the user's 10 best scores on the board stay.
    s_sScoreToKeepSql = buildScoreToKeepQuery(descending);
    sScoreToKeepQuery.reset(database, s_sScoreToKeepSql.c_str());
    sScoreToKeepQuery.bind("user_id", entry.userId);
    sScoreToKeepQuery.bind("leaderboard_id", entry.leaderboardId);
    std::optional<std::string> best;
    if (sScoreToKeepQuery.execute()) {
        const std::optional<std::string> keep = sScoreToKeepQuery.getText("keep_score");
        best = sScoreToKeepQuery.getText("high_score");
        sScoreToKeepQuery.resetQuery();
        s_sDeleteScoresSql = buildDeleteScoresQuery(descending);
        sDeleteScoresQuery.reset(database, s_sDeleteScoresSql.c_str());
        sDeleteScoresQuery.bind("user_id", entry.userId);
        sDeleteScoresQuery.bind("leaderboard_id", entry.leaderboardId);
        sDeleteScoresQuery.bind("score", keep);
        write(sDeleteScoresQuery);
    }
    sScoreToKeepQuery.resetQuery();

    // At most one pending row per user and board: the best, or the newest where lower scores
    // are taken.
    sMakeOnlyOneSynchQuery.bind("score", board->m_bAllowPostingLowerScores ? VROfflineStore::decimal(score) : best);
    sMakeOnlyOneSynchQuery.bind("server_sync_at", lastSync);
    sMakeOnlyOneSynchQuery.bind("user_id", entry.userId);
    sMakeOnlyOneSynchQuery.bind("leaderboard_id", entry.leaderboardId);
    write(sMakeOnlyOneSynchQuery);

    // The aggregate boards take the change of this board's kept score. A score that is not better
    // on a board that keeps the best changed nothing, so their totals stay.
    const bool changed = board->m_bAllowPostingLowerScores || !hasPrevious || better;
    if (changed) {
        for (const platform::Ref<VRLeaderboard_Sync>& parent : VRLeaderboardService::getAggregateParents(entry.leaderboardId)) {
            LocalScore part;
            part.score = score - previous;
            part.leaderboardId = parent->resourceId();
            part.userId = entry.userId;
            part.serverDate = static_cast<double>(VROfflineStore::nowSeconds());
            part.addToExisting = true;
            localSetHighScore(part, nullptr);
        }
    }
    return savepoint.release();
}

bool VRHighScoreService::getPreviousHighScoreLocal(int64_t* score, const std::string& leaderboardId)
{
    platform::Ref<VRUser> user = VudaRovod::localUser();
    const std::optional<int64_t> best =
        bestStoredScore(user ? user->resourceId() : std::string(), leaderboardId, sortsDescending(leaderboardId));
    if (best && score != nullptr)
        *score = *best;
    return best.has_value();
}

platform::Ref<VRHighScore> VRHighScoreService::getHighScoreForUser(const VRUser& user, const std::string& leaderboardId,
                                                                   bool descendingSortOrder)
{
    s_sGetHighScoresSql = buildGetHighScoresQuery(descendingSortOrder, 1);
    sGetHighScoresQuery.reset(VROfflineStore::database(), s_sGetHighScoresSql.c_str());
    sGetHighScoresQuery.bind("leaderboard_id", leaderboardId);
    sGetHighScoresQuery.bind("user_id", user.resourceId());
    platform::Ref<VRHighScore> best;
    if (sGetHighScoresQuery.execute())
        best = VRHighScore::fromLocalRow(sGetHighScoresQuery, platform::Ref<VRUser>(const_cast<VRUser*>(&user)), 1);
    sGetHighScoresQuery.resetQuery();
    return best;
}

void VRHighScoreService::getHighScoresLocal(const std::string& leaderboardId, const VRDelegate& onSuccess, const VRDelegate&)
{
    platform::Ref<VRUser> local = VudaRovod::localUser();
    s_sGetHighScoresSql = buildGetHighScoresQuery(sortsDescending(leaderboardId), 10);
    sGetHighScoresQuery.reset(VROfflineStore::database(), s_sGetHighScoresSql.c_str());
    sGetHighScoresQuery.bind("leaderboard_id", leaderboardId);
    sGetHighScoresQuery.bind("user_id", local ? local->resourceId() : std::string());
    VRPaginatedSeries::Objects scores;
    int rank = 1;
    for (bool row = sGetHighScoresQuery.execute(); row; row = sGetHighScoresQuery.step()) {
        platform::Ref<VRUser> user = VRUserService::getLocalUser(sGetHighScoresQuery.getFormattedText("user_id"));
        scores.push_back(VRHighScore::fromLocalRow(sGetHighScoresQuery, std::move(user), rank++));
    }
    sGetHighScoresQuery.resetQuery();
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
        sDropNullUserDuplicatesQuery.bind("user_id", userId);
        sChangeNullUserQuery.bind("user_id", userId);
        if (write(sDropNullUserDuplicatesQuery) && write(sDropNullUserRepeatsQuery) && write(sChangeNullUserQuery)) {
            for (const std::string& board : boards) {
                int64_t best = 0;
                if (!getPreviousHighScoreLocal(&best, board))
                    continue;
                sMakeOnlyOneSynchQuery.bind("score", VROfflineStore::decimal(best));
                sMakeOnlyOneSynchQuery.bind("server_sync_at", lastSync);
                sMakeOnlyOneSynchQuery.bind("user_id", userId);
                sMakeOnlyOneSynchQuery.bind("leaderboard_id", board);
                write(sMakeOnlyOneSynchQuery);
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
        const void* bytes = nullptr;
        size_t length = 0;
        sPendingHighScoresQuery.getBlob("blob", bytes, length);
        if (length > 0) {
            const auto* begin = static_cast<const uint8_t*>(bytes);
            entry->blob = VRData(begin, begin + length);
        }
        batch.push_back(entry);
    }
    sPendingHighScoresQuery.resetQuery();
    if (batch.empty())
        return;
    VRHighScoreService& service = sharedInstance();
    batchSetHighScores(batch, true, VRDelegate(&service, platform::Selector::named("_onSetHighScore:nextCall:"), onSuccess),
                       onFailure, std::nullopt, true);
}
