// The achievement service's part of the offline store: its tables and their upgrade, the
// pending and confirmed unlocks, the definitions and the synchronisation dates.
#include "Achievement/VRAchievementService.h"

#include "Services/Bases/VRServiceSingleton.h"
#include "Services/Offline/VROfflineService.h"
#include "Services/Offline/VROfflineStore.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "Kernel/Sql/VRSqlQuery.h"
#include "Kernel/Sql/VRSqlTransaction.h"

#include "Kernel/Xml/VRXmlText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// These prepared statements belong to the file, not to a service object. prepareStatements fills
// them and the methods below bind, run and reset them, so setupOfflineSupport has to run before
// they are used.
VRSqlQuery sUnlockQuery;
VRSqlQuery sPendingUnlocksQuery;
VRSqlQuery sAlreadyUnlockedQuery;
VRSqlQuery sServerSynchQuery;
VRSqlQuery sGetAchievementsQuery;
VRSqlQuery sGetAchievementDefQuery;
VRSqlQuery sAchievementDefSynchQuery;
VRSqlQuery sLastSynchQuery;
VRSqlQuery sGetUnlockedAchievementsQuery;
VRSqlQuery sChangeNullUserQuery;
VRSqlQuery sSetUserSynchDateQuery;
// Before the rows without a user move to the logged-in user: those the user already holds (and
// repeats among themselves) go, so that the move cannot fail on the uniqueness rule.
VRSqlQuery sDropNullUserDuplicatesQuery;
VRSqlQuery sDropNullUserRepeatsQuery;

// A NULL server_sync_at marks an unlock the server has not confirmed yet, and pendingUnlocks picks
// its rows by that. A user_id of 0 stands for a row recorded without a user.
constexpr const char* kCreateUnlocked =
    "CREATE TABLE IF NOT EXISTS unlocked_achievements(user_id INTEGER NOT NULL,achievement_definition_id INTEGER NOT "
    "NULL,gamerscore INTEGER DEFAULT 0,created_at INTEGER DEFAULT NULL,server_sync_at INTEGER DEFAULT NULL)";
// One row per achievement and user. The REPLACE statements rely on this index: without it they
// would add a second row instead of overwriting the first.
constexpr const char* kCreateUnlockedIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS unlocked_achievements_index ON unlocked_achievements (achievement_definition_id, "
    "user_id)";
constexpr const char* kCreateSynchDate =
    "CREATE TABLE IF NOT EXISTS unlocked_achievements_synch_date( user_id INTEGER NOT NULL,synch_date INTEGER NOT NULL)";
constexpr const char* kCreateSynchDateIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS unlocked_achievements_synch_date_index ON unlocked_achievements_synch_date "
    "(user_id)";
constexpr const char* kCreateDefinitions =
    "CREATE TABLE IF NOT EXISTS achievement_definitions(id INTEGER NOT NULL,title TEXT DEFAULT NULL,description TEXT "
    "DEFAULT NULL,gamerscore  INTEGER DEFAULT 0,is_secret INTEGER DEFAULT 0,icon_file_name TEXT DEFAULT NULL,position "
    "INTEGER DEFAULT 0,start_version  TEXT DEFAULT NULL,end_version  TEXT DEFAULT NULL,server_sync_at INTEGER DEFAULT "
    "NULL)";
constexpr const char* kCreateDefinitionsIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS achievement_definitions_index ON achievement_definitions (id)";
// Carries over only the pair of user and achievement. created_at becomes the time of the restore
// and server_sync_at stays NULL, so restored unlocks count as pending again.
constexpr const char* kRestoreUnlocks =
    "INSERT INTO unlocked_achievements (user_id, achievement_definition_id,created_at) SELECT user_id, "
    "achievement_definition_id, strftime('%s', 'now') FROM unlocked_achievements_save";
// The same restore when the save table repeats a pair (or the table already holds one).
constexpr const char* kRestoreUnlocksKeepingFirst =
    "INSERT OR IGNORE INTO unlocked_achievements (user_id, achievement_definition_id,created_at) SELECT user_id, "
    "achievement_definition_id, strftime('%s', 'now') FROM unlocked_achievements_save";

// The achievement definitions' step of the schema, by their version. A table that an earlier
// step dropped is created, whatever the version says (its rows return with the next bootstrap).
void setupDefinitions()
{
    // Version 0 creates the table, version 1 gains start_version, end_version and position, and 3
    // is current. Another version, such as 2, gains only position.
    const int version = VROfflineService::getTableVersion("achievement_definitions");
    if (version == 0 || !VROfflineStore::tableExists("achievement_definitions")) {
        VROfflineStore::run(kCreateDefinitions);
        VROfflineStore::run(kCreateDefinitionsIndex);
    } else if (version == 1) {
        VROfflineStore::run("ALTER TABLE achievement_definitions ADD COLUMN start_version  TEXT DEFAULT NULL");
        VROfflineStore::run("ALTER TABLE achievement_definitions ADD COLUMN end_version  TEXT DEFAULT NULL");
        VROfflineStore::run("ALTER TABLE achievement_definitions ADD COLUMN position INT DEFAULT 0");
    } else if (version != 3) {
        VROfflineStore::run("ALTER TABLE achievement_definitions ADD COLUMN position INT DEFAULT 0");
    }
    VROfflineService::setTableVersion("achievement_definitions", 3);
}

// Compiles the statements against the tables, so it runs after setupOfflineSupport has created
// them; SQLite refuses to prepare a statement on a missing table or column.
void prepareStatements()
{
    sqlite3* database = VROfflineStore::database();
    // REPLACE deletes an existing row of the pair first, so server_sync_at falls back to NULL and
    // the unlock counts as pending.
    sUnlockQuery.reset(database,
                       "REPLACE INTO unlocked_achievements (achievement_definition_id, user_id, created_at) "
                       "VALUES(:achievement_definition_id, :user_id, strftime('%s', 'now'))");
    sPendingUnlocksQuery.reset(database,
                               "SELECT achievement_definition_id FROM unlocked_achievements WHERE user_id = :user_id AND "
                               "server_sync_at IS NULL");
    sAlreadyUnlockedQuery.reset(database,
                                "SELECT count(*) as unlocked FROM unlocked_achievements WHERE user_id = :user_id AND "
                                "achievement_definition_id = :achievement_definition_id");
    sServerSynchQuery.reset(database,
                            "REPLACE INTO unlocked_achievements (user_id, achievement_definition_id, gamerscore, "
                            "created_at, server_sync_at) VALUES (:user_id, :achievement_definition_id, :gamerscore, "
                            ":server_sync_at, :server_sync_at)");
    sGetAchievementsQuery.reset(database, "SELECT * FROM achievement_definitions ORDER BY position");
    sGetAchievementDefQuery.reset(database, "SELECT *, 0 AS unlocked_date FROM achievement_definitions WHERE id = :id");
    sAchievementDefSynchQuery.reset(database,
                                    "REPLACE INTO achievement_definitions (id, title, description, gamerscore, is_secret, "
                                    "icon_file_name, position, start_version, end_version, server_sync_at) VALUES (:id , "
                                    ":title , :description , :gamerscore , :is_secret , :icon_file_name, :position, "
                                    ":start_version, :end_version, strftime('%s', 'now'))");
    // Takes the older of two times: the user's last stamp, or 0 without one, and the newest
    // definition's time. A stamp of 500 and definitions from 300 give 300; no stamp gives 0, the
    // start of the Unix epoch. With no definitions their time is NULL, which MIN ignores, so the
    // user's value stands.
    sLastSynchQuery.reset(database,
                          "SELECT datetime(MAX(server_sync_at), 'unixepoch') as last_sync_date FROM (SELECT "
                          "MIN(server_sync_at) AS server_sync_at FROM (SELECT MAX(server_sync_at) AS server_sync_at FROM "
                          "(SELECT MAX(synch_date) AS server_sync_at FROM unlocked_achievements_synch_date WHERE user_id = "
                          ":user_id UNION SELECT 0 AS server_sync_at) X UNION SELECT MAX(server_sync_at) AS server_sync_at "
                          "FROM achievement_definitions WHERE server_sync_at IS NOT NULL) Y ) Z");
    // Keeps the definitions whose version range includes the running app and joins the user's
    // unlocks. The bounds are TEXT, so they compare as strings, and a NULL bound excludes its row.
    // The left join keeps locked achievements with a NULL unlocked_date; SQLite sorts NULL lowest,
    // so descending order puts them after the unlocked ones, where position and then id decide.
    sGetUnlockedAchievementsQuery.reset(
        database,
        "select defs.*, unlocked_achievements.created_at AS unlocked_date FROM (select * from achievement_definitions "
        "WHERE start_version <= :app_version AND end_version >= :app_version) AS defs LEFT JOIN unlocked_achievements ON "
        "unlocked_achievements.achievement_definition_id = defs.id AND unlocked_achievements.user_id = :user_id ORDER BY "
        "unlocked_achievements.created_at DESC, position ASC, defs.id ASC");
    sChangeNullUserQuery.reset(database,
                               "UPDATE unlocked_achievements SET user_id = :user_id WHERE user_id IS NULL or user_id = 0");
    sSetUserSynchDateQuery.reset(database,
                                 "REPLACE INTO unlocked_achievements_synch_date (user_id, synch_date) VALUES (:user_id, "
                                 "strftime('%s', 'now'))");
    sDropNullUserDuplicatesQuery.reset(database,
                                       "DELETE FROM unlocked_achievements WHERE (user_id IS NULL OR user_id = 0) AND "
                                       "achievement_definition_id IN (SELECT achievement_definition_id FROM "
                                       "unlocked_achievements WHERE user_id = :user_id)");
    // Keeps the lowest rowid of each achievement: of rows 5 and 9 for the same one, 9 is deleted.
    // Repeats can exist in spite of a unique index, because SQLite treats NULL user ids as
    // different from one another and from 0.
    sDropNullUserRepeatsQuery.reset(database,
                                    "DELETE FROM unlocked_achievements WHERE (user_id IS NULL OR user_id = 0) AND rowid NOT "
                                    "IN (SELECT MIN(rowid) FROM unlocked_achievements WHERE user_id IS NULL OR user_id = 0 "
                                    "GROUP BY achievement_definition_id)");
}

} // namespace

// The statements are shared by all instances, so one that is no longer current must leave them to
// its successor.
VRAchievementService::~VRAchievementService()
{
    if (!VRServiceSingleton<VRAchievementService>::isCurrentOrGone(this))
        return;
    // Lists every statement of the file. A new one has to be added here, or it stays open past the
    // service and can keep the SQLite connection from closing.
    for (VRSqlQuery* query :
         {&sUnlockQuery, &sPendingUnlocksQuery, &sAlreadyUnlockedQuery, &sServerSynchQuery, &sGetAchievementsQuery,
          &sGetAchievementDefQuery, &sAchievementDefSynchQuery, &sLastSynchQuery, &sGetUnlockedAchievementsQuery,
          &sChangeNullUserQuery, &sSetUserSynchDateQuery, &sDropNullUserDuplicatesQuery, &sDropNullUserRepeatsQuery})
        query->destroyQueryNow();
}

// The upgrade of the unlocks (copy aside, drop, recreate, restore) is one transaction: a kill at
// any moment leaves it complete or not begun. A save table that an older, interrupted run left
// behind holds the only copy of those unlocks: it is restored, never dropped unread.
void VRAchievementService::setupOfflineSupport(bool dropTables)
{
    sqlite3* database = VROfflineStore::database();
    // DROP and CREATE take part in SQLite transactions, which is what lets the rollback below
    // bring the old tables back when neither restore works.
    VRSqlTransaction transaction(database);
    const int unlockedVersion = VROfflineService::getTableVersion("unlocked_achievements");
    // A save table found now comes from an earlier run, as this one has not made its own yet. With
    // dropTables set it is neither looked for nor restored.
    const bool leftOver = !dropTables && VROfflineStore::tableExists("unlocked_achievements_save");
    const bool upgrade = dropTables || unlockedVersion == 1;
    bool restore = false;
    if (!dropTables && unlockedVersion == 1) {
        // The live rows join those already saved, and only the two columns that the restore reads
        // are copied. A pair may then stand in the save table twice, which the second restore
        // statement copes with.
        if (leftOver) {
            VROfflineStore::run("INSERT INTO unlocked_achievements_save (user_id, achievement_definition_id) SELECT "
                                "user_id, achievement_definition_id FROM unlocked_achievements");
        } else {
            VROfflineStore::run("DROP TABLE IF EXISTS unlocked_achievements_save");
            VROfflineStore::run("CREATE TABLE unlocked_achievements_save AS SELECT * FROM unlocked_achievements");
        }
        restore = true;
    } else if (leftOver) {
        restore = true;
    }
    if (upgrade) {
        VROfflineStore::run("DROP TABLE IF EXISTS unlocked_achievements");
        // Dropped along with the unlocks. setupDefinitions creates it again because it checks that
        // the table exists, not just the recorded version.
        VROfflineStore::run("DROP TABLE IF EXISTS achievement_definitions");
    }
    VROfflineStore::run(kCreateUnlocked);
    VROfflineStore::run(kCreateUnlockedIndex);
    VROfflineStore::run(kCreateSynchDate);
    VROfflineStore::run(kCreateSynchDateIndex);
    if (unlockedVersion != 2)
        VROfflineService::setTableVersion("unlocked_achievements", 2);
    setupDefinitions();
    bool complete = true;
    if (restore && VROfflineStore::tableExists("unlocked_achievements_save")) {
        // The plain insert fails as a whole on a repeated pair, and SQLite undoes just that
        // statement. The second form then keeps one row per pair: user 7 with achievement 12 saved
        // twice ends as one row.
        complete = VROfflineStore::run(kRestoreUnlocks) || VROfflineStore::run(kRestoreUnlocksKeepingFirst);
        if (complete)
            VROfflineStore::run("DROP TABLE IF EXISTS unlocked_achievements_save");
    }
    if (complete)
        transaction.commit();
    else
        transaction.rollback();
    prepareStatements();
}

// Records an unlock as the server knows it. With server_sync_at filled in, the row replaces a
// pending one of the same pair, and pendingUnlocks no longer returns it.
bool VRAchievementService::synchUnlockedAchievement(const std::string& achievementId, const std::string& userId,
                                                    const std::string& gamerScore, double serverDate)
{
    sServerSynchQuery.bind("achievement_definition_id", achievementId);
    sServerSynchQuery.bind("user_id", userId);
    sServerSynchQuery.bind("gamerscore", gamerScore);
    // The date is stored in whole seconds: 1500.9 becomes 1500.
    sServerSynchQuery.bind("server_sync_at", VROfflineStore::decimal(static_cast<int64_t>(std::floor(serverDate))));
    return sServerSynchQuery.executeWrite();
}

// Also gives false when the store cannot be read, so false does not prove that the achievement is
// locked.
bool VRAchievementService::alreadyUnlockedAchievement(const std::string& achievementId, const std::string& userId)
{
    sAlreadyUnlockedQuery.bind("user_id", userId);
    sAlreadyUnlockedQuery.bind("achievement_definition_id", achievementId);
    const bool unlocked = sAlreadyUnlockedQuery.execute() && sAlreadyUnlockedQuery.getInt("unlocked") > 0;
    // Reset only after the value is taken, because getInt reads the current row. A SELECT left
    // open would keep its read lock on the database.
    sAlreadyUnlockedQuery.resetQuery();
    return unlocked;
}

// Writes a pending row, then adjusts the local user's score. It does not look for an earlier
// unlock, so alreadyUnlockedAchievement is the question to ask first.
bool VRAchievementService::localUnlockAchievement(const std::string& achievementId, const std::string& userId)
{
    VRSqlSavepoint savepoint(VROfflineStore::database(), "local_unlock");
    sUnlockQuery.bind("achievement_definition_id", achievementId);
    sUnlockQuery.bind("user_id", userId);
    if (!sUnlockQuery.executeWrite() || !savepoint.release())
        return false;
    // The points follow the row: a store that cannot write adds nothing, however often called.
    platform::Ref<VRAchievement> definition = getAchievement(achievementId);
    // An unknown achievement or one worth 0 points still counts as unlocked; only the score step
    // is skipped.
    if (definition && definition->m_nGamerscore > 0) {
        if (platform::Ref<VRUser> user = VudaRovod::localUser()) {
            // Held to the int range before the cast: 3000000000 points become 2147483647 instead
            // of a negative number.
            user->adjustGamerscore(static_cast<int>(std::min<uint32_t>(definition->m_nGamerscore, std::numeric_limits<int>::max())));
            VudaRovod::setLocalUser(user.get());
        }
    }
    return true;
}

// Null means that no definition has this id or that the store could not be read.
platform::Ref<VRAchievement> VRAchievementService::getAchievement(const std::string& achievementId)
{
    sGetAchievementDefQuery.bind("id", achievementId);
    platform::Ref<VRAchievement> achievement;
    if (sGetAchievementDefQuery.execute())
        achievement = VRAchievement::fromLocalRow(sGetAchievementDefQuery);
    sGetAchievementDefQuery.resetQuery();
    return achievement;
}

// Fetches just the first row, which is enough to know that one exists. An unreadable store also
// answers false.
bool VRAchievementService::hasAchievements()
{
    const bool any = sGetAchievementsQuery.execute();
    sGetAchievementsQuery.resetQuery();
    return any;
}

std::string VRAchievementService::getLastSyncDateForUserId(const std::optional<std::string>& userId)
{
    sLastSynchQuery.bind("user_id", userId);
    sLastSynchQuery.execute();
    std::string date = sLastSynchQuery.getFormattedText("last_sync_date");
    sLastSynchQuery.resetQuery();
    return date;
}

// A store that cannot be read (held by another program past the wait, say) is a failure, not an
// empty or shortened list.
void VRAchievementService::getAchievementsLocal(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    sGetUnlockedAchievementsQuery.bind("app_version", VROfflineService::getFormattedAppVersion());
    sGetUnlockedAchievementsQuery.bind("user_id", VudaRovod::lastLoggedInUserId());
    VRPaginatedSeries::Objects achievements;
    // execute and step return false after the last row as well as on an error, which is why
    // succeeded is asked afterwards.
    for (bool row = sGetUnlockedAchievementsQuery.execute(); row; row = sGetUnlockedAchievementsQuery.step())
        achievements.push_back(VRAchievement::fromLocalRow(sGetUnlockedAchievementsQuery));
    const bool read = sGetUnlockedAchievementsQuery.succeeded();
    // Released before a delegate runs, since the delegate may ask for the list again and would
    // need the same statement.
    sGetUnlockedAchievementsQuery.resetQuery();
    if (!read) {
        onFailure.invoke(nullptr);
        return;
    }
    onSuccess.invoke(VRPaginatedSeries::paginatedSeriesFromArray(achievements).get());
}

// Tells an unreadable store (nullopt) from a user with nothing to send (an empty vector). The ids
// are read as numbers and returned as decimal strings.
std::optional<std::vector<std::string>> VRAchievementService::pendingUnlocks(const std::string& userId)
{
    std::vector<std::string> ids;
    sPendingUnlocksQuery.bind("user_id", userId);
    for (bool row = sPendingUnlocksQuery.execute(); row; row = sPendingUnlocksQuery.step())
        ids.push_back(VROfflineStore::decimal(sPendingUnlocksQuery.getInt64("achievement_definition_id")));
    const bool read = sPendingUnlocksQuery.succeeded();
    sPendingUnlocksQuery.resetQuery();
    if (!read)
        return std::nullopt;
    return ids;
}

// Rows recorded without a user become the user's; the user's own row of the same achievement
// wins over them.
static void giveRowsWithoutUserTo(const std::string& userId)
{
    // The three writes belong together and their order matters. With user 7 holding achievement 12
    // and rows without a user for 12, 15 and 15, the first removes that 12, the second removes one
    // 15, and the third gives the other 15 to user 7.
    VRSqlSavepoint savepoint(VROfflineStore::database(), "unlocks_to_user");
    sDropNullUserDuplicatesQuery.bind("user_id", userId);
    sChangeNullUserQuery.bind("user_id", userId);
    if (sDropNullUserDuplicatesQuery.executeWrite() && sDropNullUserRepeatsQuery.executeWrite() && sChangeNullUserQuery.executeWrite())
        savepoint.release();
}

// Stores each definition, and an unlock row for each one the server marks as unlocked. An
// achievement reported as locked leaves the user's local row alone, so a pending unlock survives
// the synchronisation.
void VRAchievementService::synchAchievementsList(const VRPaginatedSeries::Objects& achievements, const std::string& userId)
{
    VRSqlTransaction transaction(VROfflineStore::database());
    for (const platform::Ref<platform::Object>& object : achievements) {
        const auto* achievement = dynamic_cast<const VRAchievement*>(object.get());
        if (achievement == nullptr)
            continue;
        sAchievementDefSynchQuery.bind("id", achievement->resourceId());
        sAchievementDefSynchQuery.bind("title", achievement->m_sTitle);
        sAchievementDefSynchQuery.bind("description", achievement->m_sDescription);
        sAchievementDefSynchQuery.bind("gamerscore", VROfflineStore::decimal(achievement->m_nGamerscore));
        sAchievementDefSynchQuery.bind("is_secret", achievement->m_bIsSecret ? "1" : "0");
        sAchievementDefSynchQuery.bind("position", VROfflineStore::decimal(achievement->m_nPosition));
        sAchievementDefSynchQuery.bind("icon_file_name", achievement->m_sIconUrl);
        sAchievementDefSynchQuery.bind("start_version", achievement->m_sStartVersion);
        sAchievementDefSynchQuery.bind("end_version", achievement->m_sEndVersion);
        bool written = sAchievementDefSynchQuery.executeWrite();
        if (written && achievement->m_bIsUnlocked) {
            // Without an unlock date from the server, the present time is stored.
            written = synchUnlockedAchievement(achievement->resourceId(), userId,
                                               VROfflineStore::decimal(achievement->m_nGamerscore),
                                               achievement->m_unlockDate.value_or(static_cast<double>(VROfflineStore::nowSeconds())));
        }
        if (!written) {
            // A list is kept whole or not at all (a full disk, say): the next bootstrap sends it again.
            transaction.rollback();
            return;
        }
    }
    // The user's synchronisation time is stamped only over a list that was kept.
    if (!transaction.commit())
        return;
    // Written after the commit as a statement of its own. An empty list commits too and is stamped
    // like a full one.
    sSetUserSynchDateQuery.bind("user_id", userId);
    sSetUserSynchDateQuery.executeWrite();
}

// Sends the unlocks that the server has not confirmed. It returns without calling either delegate
// when offline, when userId is not a positive number, when the store cannot be read or when
// nothing is pending.
void VRAchievementService::sendPendingAchievements(const std::string& userId, bool syncOnly, const VRDelegate& onSuccess,
                                                   const VRDelegate& onFailure)
{
    if (!VudaRovod::isOnline() || VRXmlText::longLongValue(userId) <= 0)
        return;
    // Has to come before pendingUnlocks, so that unlocks recorded without a user are sent in the
    // same call.
    giveRowsWithoutUserTo(userId);
    const std::optional<std::vector<std::string>> ids = pendingUnlocks(userId);
    if (!ids || ids->empty())
        return;
    VRAchievementService& service = sharedInstance();
    // syncOnly only picks which handler hears of the success; the ids sent are the same either
    // way.
    const platform::Selector handler = platform::Selector::named(syncOnly ? "_onAchievementUnlockedDuringSync:nextCall:"
                                                                          : "_onAchievementUnlockedFromBatch:nextCall:");
    // Success reaches the service first, with the caller's delegate chained behind it, while
    // onFailure is handed over as it is.
    unlockAchievements(*ids, VRDelegate(&service, handler, onSuccess), onFailure);
}
