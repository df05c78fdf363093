// The offline store's file: a new store's tables, indexes and versions read back with the
// sqlite3 tool, a second start that changes nothing, old stores upgraded (each written with
// the sqlite3 tool), unreadable and unusable stores, the bundle's configuration file, the
// synchronisation dates and a synchronisation that fails part-way.
#include "OfflineTestSupport.h"

#include "Leaderboard/VRLeaderboardService.h"
#include "Services/Offline/VROfflineService.h"
#include "Achievement/VRAchievementService.h"
#include "USer/VRUserService.h"

#include "Kernel/Sql/VRSqlQuery.h"

#include "CommandOutput.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vrtest {
namespace {

using ::testing::HasSubstr;

// Every statement that made the store, as sqlite_master keeps it ("IF NOT EXISTS" dropped).
const char* const kSchema =
    "achievement_definitions|CREATE TABLE achievement_definitions(id INTEGER NOT NULL,title TEXT DEFAULT NULL,description "
    "TEXT DEFAULT NULL,gamerscore  INTEGER DEFAULT 0,is_secret INTEGER DEFAULT 0,icon_file_name TEXT DEFAULT NULL,position "
    "INTEGER DEFAULT 0,start_version  TEXT DEFAULT NULL,end_version  TEXT DEFAULT NULL,server_sync_at INTEGER DEFAULT NULL)\n"
    "achievement_definitions_index|CREATE UNIQUE INDEX achievement_definitions_index ON achievement_definitions (id)\n"
    "high_scores|CREATE TABLE high_scores(user_id INTEGER NOT NULL,leaderboard_id INTEGER NOT NULL,score INTEGER DEFAULT "
    "0,display_text TEXT DEFAULT NULL,custom_data TEXT DEFAULT NULL,server_sync_at INTEGER DEFAULT NULL,blob BLOB DEFAULT "
    "NULL,UNIQUE(leaderboard_id, user_id, score))\n"
    "high_scores_index|CREATE INDEX high_scores_index ON high_scores (user_id, leaderboard_id)\n"
    "leaderboard_aggregations|CREATE TABLE leaderboard_aggregations(aggregate_leaderboard_id INTEGER NOT "
    "NULL,leaderboard_pushing_changes_id INTEGER NOT NULL,server_sync_at INTEGER DEFAULT NULL)\n"
    "leaderboard_aggregations_index|CREATE UNIQUE INDEX leaderboard_aggregations_index ON leaderboard_aggregations "
    "(aggregate_leaderboard_id,leaderboard_pushing_changes_id)\n"
    "leaderboards|CREATE TABLE leaderboards(id INTEGER NOT NULL,name TEXT DEFAULT NULL,descending_sort_order INTEGER "
    "DEFAULT 0,active INTEGER DEFAULT 0,is_aggregate INTEGER DEFAULT 0,visible INTEGER DEFAULT 0,allow_posting_lower_scores "
    "INTEGER DEFAULT 0,start_version  TEXT DEFAULT NULL,end_version  TEXT DEFAULT NULL,server_sync_at  INTEGER DEFAULT "
    "NULL)\n"
    "leaderboards_index|CREATE UNIQUE INDEX leaderboards_index ON leaderboards (id)\n"
    "table_versions|CREATE TABLE table_versions(name TEXT NOT NULL,version INTEGER NOT NULL,UNIQUE(name))\n"
    "unlocked_achievements|CREATE TABLE unlocked_achievements(user_id INTEGER NOT NULL,achievement_definition_id INTEGER "
    "NOT NULL,gamerscore INTEGER DEFAULT 0,created_at INTEGER DEFAULT NULL,server_sync_at INTEGER DEFAULT NULL)\n"
    "unlocked_achievements_index|CREATE UNIQUE INDEX unlocked_achievements_index ON unlocked_achievements "
    "(achievement_definition_id, user_id)\n"
    "unlocked_achievements_synch_date|CREATE TABLE unlocked_achievements_synch_date( user_id INTEGER NOT NULL,synch_date "
    "INTEGER NOT NULL)\n"
    "unlocked_achievements_synch_date_index|CREATE UNIQUE INDEX unlocked_achievements_synch_date_index ON "
    "unlocked_achievements_synch_date (user_id)\n"
    "users|CREATE TABLE users(id INTEGER NOT NULL,name TEXT DEFAULT NULL,profile_picture_url TEXT DEFAULT NULL)\n"
    "users_index|CREATE UNIQUE INDEX users_index ON users (id)\n";

// One line per table as the sqlite3 tool prints it, sorted by name. Upgraded and recovered stores
// are compared with this same text, so raising a table's version means changing it here too.
// Loading a bundle configuration adds an offline_config_file_date row to the same table, so a test
// that compares with this text must run without that file.
const char* const kVersions =
    "achievement_definitions|3\nhigh_scores|3\nleaderboard_aggregations|1\nleaderboards|1\ntable_versions|1\n"
    "unlocked_achievements|2\nusers|1\n";

// How many of this process's file descriptors are open on the file.
int descriptorsOn(const std::string& path)
{
    // The links under /proc/self/fd name resolved paths, so the given path has to be resolved as
    // well before the two can match. If the file does not exist, the error is set and the result
    // is 0.
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor can be gone by the time its link is read. The error_code form then returns
        // an empty path where the other form would throw and end the test.
        std::error_code unreadable;
        // The check of error matters: a failed canonical() leaves file empty, and a link that
        // cannot be read is empty too, so the two would compare equal and be counted.
        if (!error && std::filesystem::read_symlink(entry.path(), unreadable) == file)
            ++count;
    }
    return count;
}

class StoreSchemaTest : public OfflineTest {
protected:
    // SQLite keeps a null sql for the indexes it makes by itself for UNIQUE constraints, such as
    // the one on high_scores, so the filter leaves only objects made by a statement. Sorting by
    // name makes the text independent of the order of creation.
    std::string schema() const { return sqlite("SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name;"); }
    std::string versions() const { return sqlite("SELECT name, version FROM table_versions ORDER BY name;"); }
    // Every row of every table, sorted.
    std::string dump() const { return capture("sqlite3 -batch '" + storePath() + "' .dump | sort"); }
    std::filesystem::path documents() const { return m_dir / "data" / "Documents"; }
};

TEST_F(StoreSchemaTest, ANewStoreHoldsExactlyTheTablesIndexesAndVersions)
{
    startOffline();
    stop();
    EXPECT_EQ(schema(), kSchema);
    EXPECT_EQ(versions(), kVersions);
    // "delete" is SQLite's ordinary rollback journal. Write-ahead logging is recorded in the file
    // itself, so a store switched to it would print "wal" even after the client has stopped.
    EXPECT_EQ(sqlite("PRAGMA journal_mode;"), "delete\n");
}

// The unlock puts a player's row in the store before the first dump, so the comparison covers
// saved progress as well as the tables and their versions.
TEST_F(StoreSchemaTest, ASecondStartChangesNoRow)
{
    startOffline();
    VRAchievementService::localUnlockAchievement("5", "42");
    stop();
    const std::string first = dump();
    startOffline();
    stop();
    EXPECT_EQ(dump(), first);
    // This guards against two dumps that agree only because the unlock was never stored. The text
    // stops after the points (user 42, achievement 5, 0 points) because the next column is the
    // time of the unlock.
    EXPECT_THAT(first, HasSubstr("INSERT INTO unlocked_achievements VALUES(42,5,0,"));
}

// The members point at string literals, so a case can be copied freely into the test parameters.
// The scripts may hold several statements, and the query may too, in which case the expected text
// is their output joined.
struct UpgradeCase {
    const char* name;
    const char* oldStore;     // written with the sqlite3 tool
    const char* query;        // read back after the upgrade
    const char* expected;     // what the query prints; "NOW" stands for a time within the test
};

class StoreUpgradeTest : public StoreSchemaTest, public ::testing::WithParamInterface<UpgradeCase> {};

// The old store has to be in place before the client starts, since the upgrade happens while the
// store is opened. Whatever the case is about, the result must also reach the full set of current
// versions and pass SQLite's own integrity check, so tables missing from the old store have to be
// created along the way.
TEST_P(StoreUpgradeTest, UpgradesAnOldStore)
{
    const UpgradeCase& c = GetParam();
    std::filesystem::create_directories(documents());
    writeStore(c.oldStore);
    // These two readings bracket the whole run of the client, so a time the upgrade took must lie
    // between them, both ends included. If the run crosses from second 100 to 101, both values are
    // tried below.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    startOffline();
    stop();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    std::string printed = sqlite(c.query);
    // Times the upgrade took from "now" are replaced by NOW when they fall within the run.
    for (int64_t t = before; t <= after; ++t) {
        // The search starts again from the front after each replacement. It ends because NOW
        // contains no digits, so a replaced time cannot be found again. A time outside the run
        // stays as digits and fails the comparison.
        for (size_t at = printed.find(std::to_string(t)); at != std::string::npos; at = printed.find(std::to_string(t)))
            printed.replace(at, std::to_string(t).size(), "NOW");
    }
    EXPECT_EQ(printed, c.expected) << c.name;
    EXPECT_EQ(versions(), kVersions) << c.name;
    EXPECT_EQ(sqlite("PRAGMA integrity_check;"), "ok\n");
}

// Cases aimed at another table record unlocked_achievements at 2, its current version, so that
// this table is not the one behind. The first case has no table_versions at all: its row with 10
// points and a sync time of 1000 comes back with 0 points, a new time and no sync time. In the
// interrupted case achievement 1 is in both tables and must come back once, 2 only from the save
// table, and the save table must be gone.
const UpgradeCase kUpgrades[] = {
    {"unlocks without a version row survive as pending rows with now and no points",
     "CREATE TABLE unlocked_achievements(user_id INTEGER NOT NULL,achievement_definition_id INTEGER NOT NULL,gamerscore "
     "INTEGER DEFAULT 0,created_at INTEGER DEFAULT NULL,server_sync_at INTEGER DEFAULT NULL);"
     "INSERT INTO unlocked_achievements VALUES(42,5,10,1000,1000);INSERT INTO unlocked_achievements VALUES(0,6,0,2000,NULL);",
     "SELECT user_id, achievement_definition_id, gamerscore, created_at, quote(server_sync_at) FROM unlocked_achievements "
     "ORDER BY achievement_definition_id;",
     "42|5|0|NOW|NULL\n0|6|0|NOW|NULL\n"},
    {"definitions at version 1 gain the versions and the position",
     "CREATE TABLE table_versions(name TEXT NOT NULL,version INTEGER NOT NULL,UNIQUE(name));"
     "INSERT INTO table_versions VALUES('unlocked_achievements',2);INSERT INTO table_versions VALUES('achievement_definitions',1);"
     "CREATE TABLE achievement_definitions(id INTEGER NOT NULL,title TEXT DEFAULT NULL,description TEXT DEFAULT NULL,"
     "gamerscore  INTEGER DEFAULT 0,is_secret INTEGER DEFAULT 0,icon_file_name TEXT DEFAULT NULL,server_sync_at INTEGER "
     "DEFAULT NULL);INSERT INTO achievement_definitions(id, title) VALUES(3,'Old');",
     "SELECT id, title, quote(start_version), quote(end_version), position FROM achievement_definitions;",
     "3|Old|NULL|NULL|0\n"},
    {"definitions at version 2 gain the position",
     "CREATE TABLE table_versions(name TEXT NOT NULL,version INTEGER NOT NULL,UNIQUE(name));"
     "INSERT INTO table_versions VALUES('unlocked_achievements',2);INSERT INTO table_versions VALUES('achievement_definitions',2);"
     "CREATE TABLE achievement_definitions(id INTEGER NOT NULL,title TEXT DEFAULT NULL,description TEXT DEFAULT NULL,"
     "gamerscore  INTEGER DEFAULT 0,is_secret INTEGER DEFAULT 0,icon_file_name TEXT DEFAULT NULL,start_version  TEXT "
     "DEFAULT NULL,end_version  TEXT DEFAULT NULL,server_sync_at INTEGER DEFAULT NULL);"
     "INSERT INTO achievement_definitions(id, title, start_version) VALUES(4,'Two','0001.00.00');",
     "SELECT id, title, start_version, position FROM achievement_definitions;", "4|Two|0001.00.00|0\n"},
    {"definitions a version-1 upgrade dropped are created again (not altered while missing)",
     "CREATE TABLE table_versions(name TEXT NOT NULL,version INTEGER NOT NULL,UNIQUE(name));"
     "INSERT INTO table_versions VALUES('unlocked_achievements',1);INSERT INTO table_versions VALUES('achievement_definitions',2);"
     "CREATE TABLE unlocked_achievements(user_id INTEGER NOT NULL,achievement_definition_id INTEGER NOT NULL);"
     "INSERT INTO unlocked_achievements VALUES(42,8);"
     "CREATE TABLE achievement_definitions(id INTEGER NOT NULL,title TEXT DEFAULT NULL);",
     "SELECT user_id, achievement_definition_id, gamerscore, quote(server_sync_at) FROM unlocked_achievements;",
     "42|8|0|NULL\n"},
    {"a save table an interrupted upgrade left is restored, not dropped",
     "CREATE TABLE table_versions(name TEXT NOT NULL,version INTEGER NOT NULL,UNIQUE(name));"
     "INSERT INTO table_versions VALUES('unlocked_achievements',2);"
     "CREATE TABLE unlocked_achievements(user_id INTEGER NOT NULL,achievement_definition_id INTEGER NOT NULL,gamerscore "
     "INTEGER DEFAULT 0,created_at INTEGER DEFAULT NULL,server_sync_at INTEGER DEFAULT NULL);"
     "INSERT INTO unlocked_achievements VALUES(42,1,0,5,NULL);"
     "CREATE TABLE unlocked_achievements_save(user_id INTEGER,achievement_definition_id INTEGER);"
     "INSERT INTO unlocked_achievements_save VALUES(42,1);INSERT INTO unlocked_achievements_save VALUES(42,2);",
     "SELECT user_id, achievement_definition_id, quote(server_sync_at) FROM unlocked_achievements ORDER BY "
     "achievement_definition_id; SELECT count(*) FROM sqlite_master WHERE name = 'unlocked_achievements_save';",
     "42|1|NULL\n42|2|NULL\n0\n"},
    {"high scores at version 1 gain custom data and blobs",
     "CREATE TABLE table_versions(name TEXT NOT NULL,version INTEGER NOT NULL,UNIQUE(name));"
     "INSERT INTO table_versions VALUES('unlocked_achievements',2);INSERT INTO table_versions VALUES('high_scores',1);"
     "CREATE TABLE high_scores(user_id INTEGER NOT NULL,leaderboard_id INTEGER NOT NULL,score INTEGER DEFAULT 0,"
     "server_sync_at INTEGER DEFAULT NULL,UNIQUE(leaderboard_id, user_id, score));"
     "INSERT INTO high_scores VALUES(42,7,100,NULL);",
     "SELECT user_id, leaderboard_id, score, quote(display_text), quote(custom_data), quote(blob) FROM high_scores;",
     "42|7|100|NULL|NULL|NULL\n"},
    {"high scores without a version row gain custom data and blobs",
     "CREATE TABLE table_versions(name TEXT NOT NULL,version INTEGER NOT NULL,UNIQUE(name));"
     "INSERT INTO table_versions VALUES('unlocked_achievements',2);"
     "CREATE TABLE high_scores(user_id INTEGER NOT NULL,leaderboard_id INTEGER NOT NULL,score INTEGER DEFAULT 0,"
     "server_sync_at INTEGER DEFAULT NULL,UNIQUE(leaderboard_id, user_id, score));"
     "INSERT INTO high_scores VALUES(42,7,100,NULL);",
     "SELECT user_id, leaderboard_id, score, quote(display_text), quote(custom_data), quote(blob) FROM high_scores;",
     "42|7|100|NULL|NULL|NULL\n"},
    {"high scores at version 2 gain blobs",
     "CREATE TABLE table_versions(name TEXT NOT NULL,version INTEGER NOT NULL,UNIQUE(name));"
     "INSERT INTO table_versions VALUES('unlocked_achievements',2);INSERT INTO table_versions VALUES('high_scores',2);"
     "CREATE TABLE high_scores(user_id INTEGER NOT NULL,leaderboard_id INTEGER NOT NULL,score INTEGER DEFAULT 0,"
     "display_text TEXT DEFAULT NULL,custom_data TEXT DEFAULT NULL,server_sync_at INTEGER DEFAULT NULL,"
     "UNIQUE(leaderboard_id, user_id, score));INSERT INTO high_scores VALUES(42,7,100,'a hundred','k',5);",
     "SELECT score, display_text, custom_data, server_sync_at, quote(blob) FROM high_scores;", "100|a hundred|k|5|NULL\n"},
};

// A new entry in kUpgrades becomes a test without further code. The tests are numbered by
// position, from 0, so the case's name is streamed into the failure messages to tell which store
// went wrong.
INSTANTIATE_TEST_SUITE_P(Stores, StoreUpgradeTest, ::testing::ValuesIn(kUpgrades));

TEST_F(StoreSchemaTest, AnUnreadableStoreIsKeptAsideAndAFreshOneWorks)
{
    for (const std::string& damage : {std::string("garbage"), std::string("truncated")}) {
        // The folder is emptied for each kind of damage. Otherwise the copy kept aside in the
        // first round would still be there in the second, and the count of one below would fail.
        std::filesystem::remove_all(documents());
        std::filesystem::create_directories(documents());
        if (damage == "garbage") {
            // 5000 bytes of 'x' do not begin with SQLite's file header, so this is not a database
            // at all. The other branch makes a file that still looks like one.
            std::ofstream(storePath()) << std::string(5000, 'x');
        } else {
            // 2000 rows of 200 random bytes take about 400000 bytes, spread over many pages.
            // Cutting the file in half then keeps the first page, with its valid header and the
            // table's definition, but loses pages that the header and the tree still refer to.
            writeStore("CREATE TABLE t(a);WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 2000) "
                       "INSERT INTO t SELECT randomblob(200) FROM n;");
            std::filesystem::resize_file(storePath(), std::filesystem::file_size(storePath()) / 2);
        }
        // The bytes are taken before the client starts, because afterwards the same path holds the
        // fresh store.
        const std::string original = [&] {
            std::ifstream in(storePath(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        startOffline();
        EXPECT_TRUE(VRAchievementService::localUnlockAchievement("5", "42")) << damage;
        stop();
        EXPECT_EQ(versions(), kVersions) << damage;
        int kept = 0;
        for (const auto& entry : std::filesystem::directory_iterator(documents())) {
            // rfind with position 0 matches only at the very start of the name, so this passes
            // over the fresh store and any other file. The rest of the damaged copy's name is left
            // open.
            if (entry.path().filename().string().rfind("varod_offline.damaged", 0) != 0)
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original) << damage;
            ++kept;
        }
        // Exactly one copy must exist, byte for byte the damaged file: none would mean the
        // player's data was thrown away, and two that one start set it aside twice.
        EXPECT_EQ(kept, 1) << damage;
    }
}

// A documents "folder" that is a file cannot hold the store (root can write anywhere else).
TEST_F(StoreSchemaTest, AnUnusableDocumentsFolderLeavesTheClientOnlineWithoutAStore)
{
    // A folder left there would let the store be made, so it goes first and a plain file takes its
    // name. No path below a file can be created, whatever rights the process has.
    std::filesystem::remove_all(documents());
    std::ofstream(documents()) << "not a folder";
    approve();
    scriptBootstrap(plainBootstrap());
    start();
    runUntil([] { return VudaRovod::isSuccessfullyBootstrapped(); });
    EXPECT_EQ(VudaRovod::getOfflineDatabaseHandle(), nullptr);
    EXPECT_TRUE(VudaRovod::isOnline());
    // Without a store there is nowhere to keep the unlock as pending, so it has to reach the
    // service directly. The wait below returns once a request has arrived, and the count after it
    // checks that there was only one.
    VRAchievementService::unlockAchievement("1");
    runUntilRequests("/users/@me/unlocked_achievements.xml", 1);
    EXPECT_EQ(requestsTo("/users/@me/unlocked_achievements.xml").size(), 1u);
    stop();
    std::filesystem::remove(documents());
}

// What the store keeps is the player's: in a data or documents folder that other users may write
// (or one below such a folder) it is neither made nor opened, and the client goes on without it.
TEST_F(StoreSchemaTest, NoStoreIsKeptInAFolderOtherUsersMayWrite)
{
    for (const std::filesystem::path& loose : {m_dir / "data", documents(), m_dir}) {
        SCOPED_TRACE(loose.string());
        // perms::all is mode 0777, which gives group and others the right to write. m_dir is in
        // the list because it lies above the data folder: whoever may write there could rename or
        // replace what is below.
        std::filesystem::permissions(loose, std::filesystem::perms::all);
        startOffline();
        EXPECT_EQ(VudaRovod::getOfflineDatabaseHandle(), nullptr);
        EXPECT_FALSE(VRAchievementService::localUnlockAchievement("5", "42"));
        stop();
        // This is checked after the stop, so it also covers a store that would only be written
        // while the client closes.
        EXPECT_FALSE(std::filesystem::exists(storePath()));
        // Back to 0700 before the next round, so that one folder at a time is loose and each
        // refusal can be put down to the folder named in the trace.
        std::filesystem::permissions(loose, std::filesystem::perms::owner_all);
    }
    // With the same folders closed again, the same calls make a store and keep the unlock. This
    // shows that the refusals above came from the permissions and not from something else in the
    // setup.
    startOffline();
    EXPECT_TRUE(VRAchievementService::localUnlockAchievement("5", "42"));
    stop();
    EXPECT_EQ(sqlite("SELECT achievement_definition_id FROM unlocked_achievements;"), "5\n");
}

// With no synchronisation recorded for the user, the services answer with the epoch and not with
// an empty text. The date form and the Unix form name the same moment, second 0, so a request
// built from either asks for everything.
TEST_F(StoreSchemaTest, AnEmptyStoreSynchronisesFromTheStartOfTime)
{
    startOffline();
    EXPECT_EQ(VRAchievementService::getLastSyncDateForUserId(std::string("42")), "1970-01-01 00:00:00");
    EXPECT_EQ(VRLeaderboardService::getLastSyncDateForUserId(std::string("42")), "1970-01-01 00:00:00");
    EXPECT_EQ(VRLeaderboardService::getLastSyncDateUnixForUserId(std::string("42")), "0");
}

TEST(OfflineVersionText, FirstThreeNumbersOfTheApplicationVersion)
{
    // The parts are padded to four, two and two digits, so that texts of this form sort like the
    // numbers: 0002.10.07 comes after 0002.09.00, whereas "2.10" would sort before "2.9". A fourth
    // part is dropped, and a missing or non-numeric part counts as 0 without stopping the parts
    // after it, as 1.x.3 shows.
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::string("1.4.3"), "0001.04.03"}, {std::string("7"), "0007.00.00"}, {std::nullopt, "0000.00.00"},
        {std::string("2.10.7.9"), "0002.10.07"}, {std::string("1.x.3"), "0001.00.03"}, {std::string(""), "0000.00.00"}};
    for (const auto& [version, text] : cases)
        EXPECT_EQ(VROfflineService::formatAppVersion(version), text) << version.value_or("(none)");
}

// The bundle's configuration file: loaded once per modification time, its boards stored without
// a synchronisation time, a malformed one skipped and its time not recorded.
TEST_F(StoreSchemaTest, TheBundleConfigurationIsLoadedOncePerModificationTime)
{
    const std::filesystem::path config = m_dir / "bundle" / "vudarovod_offline_config.xml";
    auto write = [&](const std::string& name, time_t mtime) {
        // The stream is a temporary that closes at the end of this statement. That has to happen
        // before utime below, since writing the buffered text out later would replace the chosen
        // modification time with the current one.
        std::ofstream(config) << "<resources><offline><leaderboards><leaderboard><id>7</id><name>" << name
                              << "</name><active>1</active><visible>1</visible><descending_sort_order>1</descending_sort_order>"
                                 "</leaderboard></leaderboards><leaderboard_aggregations/></offline>"
                                 "<game_profile_page_info><id>77</id><name>Ravelmoor</name><has_leaderboards>1</has_leaderboards>"
                                 "</game_profile_page_info></resources>";
        const struct utimbuf times = {mtime, mtime};
        ::utime(config.c_str(), &times);
    };
    write("Gold", 1'600'000'000);
    startOffline();
    stop();
    // The file's modification time is kept as the version of a row in table_versions, next to the
    // real tables. The null sync time marks the board as coming from the bundle and not from the
    // service.
    EXPECT_EQ(sqlite("SELECT id, name, quote(server_sync_at) FROM leaderboards; SELECT version FROM table_versions WHERE "
                     "name = 'offline_config_file_date';"),
              "7|Gold|NULL\n1600000000\n");
    EXPECT_EQ(VudaRovod::clientApplicationId(), "77");

    // Unchanged file, changed rows: not read again.
    sqlite("UPDATE leaderboards SET name = 'Edited';");
    // The name was changed in the store while the client was stopped and the file kept its time.
    // Had the file been read again, Gold would have replaced Edited.
    startOffline();
    stop();
    EXPECT_EQ(sqlite("SELECT name FROM leaderboards;"), "Edited\n");

    // A new modification time: stored again, still without a synchronisation time.
    sqlite("UPDATE leaderboards SET server_sync_at = 5;");
    // The file is 100 seconds newer than the recorded time, so it is loaded once more. The sync
    // time of 5 set just before must go back to null along with the new name, so the board no
    // longer counts as synchronised.
    write("Silver", 1'600'000'100);
    startOffline();
    stop();
    EXPECT_EQ(sqlite("SELECT name, quote(server_sync_at) FROM leaderboards;"), "Silver|NULL\n");

    // A malformed file is skipped and its time not recorded.
    std::ofstream(config) << "<resources><offline><leaderboards><leaderboard>";
    // The broken file gets a time of its own, 1600000200, so it is not passed over as unchanged.
    // The recorded time must still be 1600000100, from the last file that loaded.
    const struct utimbuf times = {1'600'000'200, 1'600'000'200};
    ::utime(config.c_str(), &times);
    startOffline();
    stop();
    EXPECT_EQ(sqlite("SELECT version FROM table_versions WHERE name = 'offline_config_file_date';"), "1600000100\n");
}

// A list synchronisation that fails part-way (the page limit makes the disk "full") leaves no
// transaction open, so later writes land.
TEST_F(StoreSchemaTest, ASynchronisationThatFillsTheDiskLeavesNoOpenTransaction)
{
    startOffline();
    sqlite3* database = VudaRovod::getOfflineDatabaseHandle();
    ASSERT_NE(database, nullptr);
    VRPaginatedSeries::Objects many;
    // 3000 rows with 600 characters of text each come to about 1.8 MB. The 20 extra pages allowed
    // below hold about 80 KB at 4096 bytes a page, and only 1.3 MB even at SQLite's largest page
    // size, so the list cannot fit.
    for (int i = 1; i <= 3000; ++i) {
        platform::Ref<VRAchievement> achievement = platform::makeRef<VRAchievement>();
        achievement->setResourceId(std::to_string(i));
        achievement->m_sTitle = std::string(300, 't');
        achievement->m_sDescription = std::string(300, 'd');
        many.push_back(achievement);
    }
    const std::string pages = sqlite("PRAGMA page_count;");
    const std::string limit = "PRAGMA max_page_count = " + std::to_string(std::stoi(pages) + 20);
    // SQLite keeps this limit per connection and not in the file, so it has to be set through the
    // client's own handle. Setting it with the sqlite3 tool would have no effect on the client.
    ASSERT_EQ(sqlite3_exec(database, limit.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    VRAchievementService::synchAchievementsList(many, "42");
    // SQLite returns nonzero here when the connection is outside a transaction. A failed statement
    // does not by itself guarantee that, so the synchronisation has to roll back when it meets the
    // error.
    EXPECT_NE(sqlite3_get_autocommit(database), 0) << "a transaction stayed open";
    // The limit is lifted again so that the unlock below can only fail because of what the
    // synchronisation left behind, and not for want of space.
    ASSERT_EQ(sqlite3_exec(database, "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(VRAchievementService::localUnlockAchievement("5", "42"));
    stop();
    // No definition remains, so the part of the list written before the failure was undone as a
    // whole. The unlock is on file after the stop; inside a transaction still open it would have
    // been lost when the connection closed.
    EXPECT_EQ(sqlite("SELECT count(*) FROM achievement_definitions; SELECT achievement_definition_id FROM unlocked_achievements;"),
              "0\n5\n");
}

// The offline service's shutdown closes the store whole, though the services whose statements
// were prepared on it live on: the file is released at once, their calls fail without touching
// it, and a new start of the service opens it again with working statements.
TEST_F(StoreSchemaTest, ShuttingTheOfflineServiceDownReleasesTheStoreAndAStartReopensIt)
{
    startOffline();
    ASSERT_NE(VudaRovod::getOfflineDatabaseHandle(), nullptr);
    ASSERT_TRUE(VRAchievementService::localUnlockAchievement("5", "42"));
    ASSERT_EQ(VRAchievementService::pendingUnlocks("42"), std::vector<std::string>{"5"});
    // This shows that the count does find the open store, which gives the 0 after the shutdown its
    // meaning. At least one is asked for and not exactly one, as SQLite may hold the file more
    // than once.
    EXPECT_GE(descriptorsOn(storePath()), 1);

    VROfflineService::shutdownService();
    EXPECT_EQ(VudaRovod::getOfflineDatabaseHandle(), nullptr);
    // A null handle alone proves little: sqlite3_close refuses while statements exist, and
    // sqlite3_close_v2 keeps the file open until the last of them is finalised. The descriptor
    // count catches both.
    EXPECT_EQ(descriptorsOn(storePath()), 0) << "a statement kept the closed store open";
    EXPECT_FALSE(VRAchievementService::localUnlockAchievement("6", "42"));
    // No value means that the store could not be read, which differs from an empty list, where
    // nothing is pending. A caller that mixed them up would take the player's saved unlocks for
    // sent.
    EXPECT_EQ(VRAchievementService::pendingUnlocks("42"), std::nullopt) << "a closed store is read as empty";
    // Achievement 5 is still on file, so this answer means only that the closed store could not
    // confirm it. After the reopening the same call must say yes.
    EXPECT_FALSE(VRAchievementService::alreadyUnlockedAchievement("5", "42"));
    EXPECT_FALSE(VRUserService::createLocalUser("43", std::string("Bryn"), std::nullopt));
    EXPECT_EQ(sqlite("SELECT achievement_definition_id FROM unlocked_achievements; SELECT count(*) FROM users WHERE id = 43;"),
              "5\n0\n")
        << "a write after the shutdown reached the store";

    VROfflineService::initializeService();
    ASSERT_NE(VudaRovod::getOfflineDatabaseHandle(), nullptr);
    // The statements were prepared on the connection that is now gone, so a yes here shows that
    // they were prepared again on the new one. The next line does the same for a write.
    EXPECT_TRUE(VRAchievementService::alreadyUnlockedAchievement("5", "42"));
    EXPECT_TRUE(VRAchievementService::localUnlockAchievement("6", "42"));
    // An unreadable store becomes an empty list, which fails the comparison below in the ordinary
    // way and does not throw. The list is sorted first because the order of the pending unlocks is
    // not part of what is tested.
    std::vector<std::string> pending = VRAchievementService::pendingUnlocks("42").value_or(std::vector<std::string>{});
    std::sort(pending.begin(), pending.end());
    EXPECT_EQ(pending, (std::vector<std::string>{"5", "6"}));
    stop();
    // The normal stop has to release the file as fully as the direct shutdown did, this time with
    // statements that were prepared after the reopening.
    EXPECT_EQ(descriptorsOn(storePath()), 0);
    EXPECT_EQ(sqlite("SELECT achievement_definition_id FROM unlocked_achievements ORDER BY 1;"), "5\n6\n");
    EXPECT_EQ(versions(), kVersions);
}

} // namespace

} // namespace vrtest
