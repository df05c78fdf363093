// The offline store's two heavy paths beside the same statements issued directly through
// SQLite's C interface in the same run: synchronising 500 achievement definitions and 100
// leaderboards (one transaction each), and one offline score through the local rule (one
// savepoint). Both stores live in the same folder (/dev/shm where there is one, so the disk's
// flushes do not drown the difference). "*/ratio" reports ours/direct time as "slowdown".
#include "Achievement/VRAchievementService.h"
#include "HighScore/VRHighScoreService.h"
#include "Leaderboard/VRLeaderboardService.h"
#include "VRDelegatesContainer.h"
#include "VudaRovod.h"

#include "defaults/UserDefaults.h"
#include "device/DeviceInfo.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Times the offline store's services against the same work done with plain SQLite calls, both in
// one folder whose name carries the process id, so two runs at once do not share it. client()
// starts the library there once; direct() calls it first and then opens direct.db beside it. The
// list builders feed both sides, and scores go to user 42 on board 7. Plain benchmarks time one
// side, ratio() alternates the two. The stores are function statics, so rows stay from one
// benchmark to the next.
std::filesystem::path benchFolder()
{
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    return base / ("vr-offline-bench-" + std::to_string(::getpid()));
}

// The client, started offline on its own folder with user 42, for the whole run.
struct Client {
    // The order matters: the folder is emptied first, then the device info that points to it is
    // installed, and initialisation and the local user come last.
    Client()
    {
        std::filesystem::remove_all(benchFolder());
        platform::DeviceInfo info = platform::DeviceInfo::discover();
        info.setDataDirectory(benchFolder().string());
        platform::DeviceInfo::makeDirectories(info.m_sDocumentsDirectory);
        platform::DeviceInfo::install(info);
        platform::UserDefaults::install(&m_defaults);
        VudaRovod::initializeWithProductKey("bench", "bench", "Ravelmoor", nullptr, platform::makeRef<VRDelegatesContainer>().get());
        platform::Ref<VRUser> user = platform::makeRef<VRUser>();
        user->setResourceId("42");
        VudaRovod::setLocalUser(user.get());
    }
    // install() is given this member's address, so it has to live as long as the client, which the
    // static in client() ensures.
    platform::UserDefaults m_defaults;
};

Client& client()
{
    static Client s_client;
    return s_client;
}

// Builds ids 1 to 500 afresh on each call. The ids repeat between generations while the titles
// change, so after the first synchronisation the direct REPLACE overwrites rows instead of adding
// them.
VRPaginatedSeries::Objects achievements(int generation)
{
    VRPaginatedSeries::Objects list;
    for (int i = 1; i <= 500; ++i) {
        platform::Ref<VRAchievement> a = platform::makeRef<VRAchievement>();
        a->setResourceId(std::to_string(i));
        a->m_sTitle = "Achievement " + std::to_string(i) + " of generation " + std::to_string(generation);
        a->m_sDescription = "Win the battle of the " + std::to_string(i) + "th gate without losing a guild";
        a->m_nGamerscore = static_cast<uint32_t>(i % 50);
        a->m_nPosition = static_cast<uint32_t>(i);
        a->m_sIconUrl = "http://icons/" + std::to_string(i) + ".png";
        a->m_sStartVersion = "0001.00.00";
        a->m_sEndVersion = "0009.00.00";
        list.push_back(a);
    }
    return list;
}

// Ids 1 to 100 take in board 7, which the score benchmarks post to. Unlike the achievements, the
// boards are the same on each call.
VRPaginatedSeries::Objects boards()
{
    VRPaginatedSeries::Objects list;
    for (int i = 1; i <= 100; ++i) {
        platform::Ref<VRLeaderboard_Sync> b = platform::makeRef<VRLeaderboard_Sync>();
        b->setResourceId(std::to_string(i));
        b->m_sName = "Board " + std::to_string(i);
        b->m_bActive = b->m_bVisible = b->m_bDescendingSortOrder = true;
        b->m_sStartVersion = "0001.00.00";
        b->m_sEndVersion = "0009.00.00";
        list.push_back(b);
    }
    return list;
}

// The same statements on a store of the same tables, through the C interface.
struct Direct {
    Direct()
    {
        const std::string path = (benchFolder() / "direct.db").string();
        std::filesystem::remove(path);
        sqlite3_open(path.c_str(), &m_pDb);
        // The unique indexes on id make REPLACE swap a definition or board for its newer row. The
        // last INSERT adds board 7, so score() finds a board even if synchronise() has not run.
        for (const char* sql :
             {"CREATE TABLE achievement_definitions(id INTEGER NOT NULL,title TEXT DEFAULT NULL,description TEXT DEFAULT "
              "NULL,gamerscore  INTEGER DEFAULT 0,is_secret INTEGER DEFAULT 0,icon_file_name TEXT DEFAULT NULL,position "
              "INTEGER DEFAULT 0,start_version  TEXT DEFAULT NULL,end_version  TEXT DEFAULT NULL,server_sync_at INTEGER "
              "DEFAULT NULL)",
              "CREATE UNIQUE INDEX achievement_definitions_index ON achievement_definitions (id)",
              "CREATE TABLE leaderboards(id INTEGER NOT NULL,name TEXT DEFAULT NULL,descending_sort_order INTEGER DEFAULT "
              "0,active INTEGER DEFAULT 0,is_aggregate INTEGER DEFAULT 0,visible INTEGER DEFAULT 0,allow_posting_lower_scores "
              "INTEGER DEFAULT 0,start_version  TEXT DEFAULT NULL,end_version  TEXT DEFAULT NULL,server_sync_at  INTEGER "
              "DEFAULT NULL)",
              "CREATE UNIQUE INDEX leaderboards_index ON leaderboards (id)",
              "CREATE TABLE high_scores(user_id INTEGER NOT NULL,leaderboard_id INTEGER NOT NULL,score INTEGER DEFAULT "
              "0,display_text TEXT DEFAULT NULL,custom_data TEXT DEFAULT NULL,server_sync_at INTEGER DEFAULT NULL,blob BLOB "
              "DEFAULT NULL,UNIQUE(leaderboard_id, user_id, score))",
              "CREATE INDEX high_scores_index ON high_scores (user_id, leaderboard_id)",
              "CREATE TABLE leaderboard_aggregations(aggregate_leaderboard_id INTEGER NOT NULL,leaderboard_pushing_changes_id "
              "INTEGER NOT NULL,server_sync_at INTEGER DEFAULT NULL)",
              "INSERT INTO leaderboards (id, name, descending_sort_order, active, visible) VALUES (7, 'Gold', 1, 1, 1)"})
            sqlite3_exec(m_pDb, sql, nullptr, nullptr, nullptr);
        // Preparing has to follow the CREATE statements, because SQLite resolves table and column
        // names when it compiles a statement.
        prepare(m_pDefinition,
                "REPLACE INTO achievement_definitions (id, title, description, gamerscore, is_secret, icon_file_name, "
                "position, start_version, end_version, server_sync_at) VALUES (:id , :title , :description , :gamerscore , "
                ":is_secret , :icon_file_name, :position, :start_version, :end_version, strftime('%s', 'now'))");
        prepare(m_pBoard,
                "REPLACE INTO leaderboards(id, name, descending_sort_order, active, is_aggregate, visible, "
                "allow_posting_lower_scores, start_version, end_version, server_sync_at) VALUES (:id, :name, "
                ":descending_sort_order, :active, :is_aggregate, :visible, :allow_posting_lower_scores, :start_version, "
                ":end_version, :server_sync_at)");
        prepare(m_pGetBoard, "SELECT * FROM leaderboards WHERE id = :id ");
        prepare(m_pBest, "SELECT * FROM high_scores WHERE leaderboard_id = :leaderboard_id AND user_id = :user_id ORDER BY "
                         "score DESC LIMIT 1");
        // The table's UNIQUE(leaderboard_id, user_id, score) decides what is replaced: the same
        // score again takes the old row's place, a different score adds a row.
        prepare(m_pSet, "REPLACE INTO high_scores (user_id, leaderboard_id, score, display_text, custom_data, blob, "
                        "server_sync_at) VALUES(:user_id, :leaderboard_id, :score, :display_text, :custom_data, :blob, "
                        ":server_sync_at)");
        // Gives the lowest and highest of the user's ten best scores on the board. With 1 to 11
        // stored, the inner query keeps 11 down to 2, so keep_score is 2 and the delete below
        // removes the 1.
        prepare(m_pKeep, "SELECT min(x.score) AS keep_score, max(x.score) AS high_score FROM (SELECT score FROM high_scores "
                         "WHERE user_id = :user_id AND leaderboard_id = :leaderboard_id ORDER BY score DESC LIMIT 10) AS x");
        prepare(m_pDelete, "DELETE FROM high_scores WHERE user_id = :user_id AND leaderboard_id = :leaderboard_id AND score < :score");
        // Gives the user's other unsynchronised rows on the board a sync time, so the score just
        // written is the one left with NULL.
        prepare(m_pOnlyOne, "UPDATE high_scores SET server_sync_at = :server_sync_at WHERE user_id = :user_id AND "
                            "leaderboard_id = :leaderboard_id AND score != :score AND server_sync_at IS NULL");
        // Takes the older of two times: the user's newest score sync, or 0 if there is none, and
        // the newest board sync. Scores at 500 and boards at 900 give 500. MIN skips NULL, so
        // without the UNION with 0 a user with no synced score would get the board time.
        prepare(m_pLastSync,
                "SELECT datetime(MAX(server_sync_at), 'unixepoch') last_sync_date, MAX(server_sync_at) last_sync_unix FROM "
                "(SELECT MIN(server_sync_at) AS server_sync_at FROM (SELECT MAX(server_sync_at) AS server_sync_at FROM "
                "(SELECT MAX(server_sync_at) AS server_sync_at FROM high_scores WHERE user_id = :user_id AND server_sync_at "
                "IS NOT NULL UNION SELECT 0 AS server_sync_at) X UNION SELECT MAX(server_sync_at) AS server_sync_at FROM "
                "leaderboards WHERE server_sync_at IS NOT NULL) Y ) Z");
        prepare(m_pParents, "SELECT aggregate_leaderboard_id FROM leaderboard_aggregations WHERE "
                            "leaderboard_pushing_changes_id = :leaderboard_pushing_changes_id ");
    }
    ~Direct()
    {
        // Statements go before the connection, since sqlite3_close refuses to close while one is
        // unfinalised. Finalising a null pointer does nothing.
        for (sqlite3_stmt* s : {m_pDefinition, m_pBoard, m_pGetBoard, m_pBest, m_pSet, m_pKeep, m_pDelete, m_pOnlyOne, m_pParents,
                                m_pLastSync})
            sqlite3_finalize(s);
        sqlite3_close(m_pDb);
    }
    void prepare(sqlite3_stmt*& statement, const char* sql) { sqlite3_prepare_v2(m_pDb, sql, -1, &statement, nullptr); }
    // Binds numbers as text too; the INTEGER columns turn "42" into 42 when it is stored or
    // compared. SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because callers pass
    // temporaries such as std::to_string results.
    static void text(sqlite3_stmt* s, const char* name, const std::string& value)
    {
        sqlite3_bind_text(s, sqlite3_bind_parameter_index(s, name), value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    // Steps to the end and drops the rows, so a SELECT pays for fetching its result. The reset
    // allows the next bind; old bindings stay until replaced.
    static void run(sqlite3_stmt* s)
    {
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
    }
    // Uses one transaction per list, so 500 definitions and 100 boards cost two commits rather
    // than 600.
    void synchronise(const VRPaginatedSeries::Objects& definitions, const VRPaginatedSeries::Objects& list)
    {
        sqlite3_exec(m_pDb, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
        for (const platform::Ref<platform::Object>& object : definitions) {
            const auto& a = static_cast<const VRAchievement&>(*object);
            text(m_pDefinition, ":id", a.resourceId());
            text(m_pDefinition, ":title", *a.m_sTitle);
            text(m_pDefinition, ":description", *a.m_sDescription);
            text(m_pDefinition, ":gamerscore", std::to_string(a.m_nGamerscore));
            text(m_pDefinition, ":is_secret", "0");
            text(m_pDefinition, ":icon_file_name", *a.m_sIconUrl);
            text(m_pDefinition, ":position", std::to_string(a.m_nPosition));
            text(m_pDefinition, ":start_version", *a.m_sStartVersion);
            text(m_pDefinition, ":end_version", *a.m_sEndVersion);
            run(m_pDefinition);
        }
        sqlite3_exec(m_pDb, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(m_pDb, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
        // Read once, so the boards of one call share a sync time; the definitions get theirs from
        // strftime in the SQL.
        const std::string now = std::to_string(std::time(nullptr));
        for (const platform::Ref<platform::Object>& object : list) {
            const auto& b = static_cast<const VRLeaderboard_Sync&>(*object);
            text(m_pBoard, ":id", b.resourceId());
            text(m_pBoard, ":name", *b.m_sName);
            // These flags are constants that match what boards() sets, not values read from the
            // object, so a change there has to be repeated here.
            for (const char* flag : {":descending_sort_order", ":active", ":visible"})
                text(m_pBoard, flag, "1");
            for (const char* flag : {":is_aggregate", ":allow_posting_lower_scores"})
                text(m_pBoard, flag, "0");
            text(m_pBoard, ":start_version", *b.m_sStartVersion);
            text(m_pBoard, ":end_version", *b.m_sEndVersion);
            text(m_pBoard, ":server_sync_at", now);
            run(m_pBoard);
        }
        sqlite3_exec(m_pDb, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Posts one score for user 42 on board 7. Three lookups come first and their rows are dropped;
    // the write, the trim to ten, the marking and the parent lookup then share one savepoint.
    void score(int64_t value)
    {
        text(m_pGetBoard, ":id", "7");
        run(m_pGetBoard);
        text(m_pLastSync, ":user_id", "42");
        run(m_pLastSync);
        text(m_pBest, ":leaderboard_id", "7");
        text(m_pBest, ":user_id", "42");
        run(m_pBest);
        // With no transaction open, SAVEPOINT starts one and the matching RELEASE commits it.
        sqlite3_exec(m_pDb, "SAVEPOINT high_score", nullptr, nullptr, nullptr);
        // The display text, custom data, blob and sync time are left unbound and so are NULL. The
        // NULL sync time is what m_pOnlyOne later looks for.
        text(m_pSet, ":user_id", "42");
        text(m_pSet, ":leaderboard_id", "7");
        text(m_pSet, ":score", std::to_string(value));
        run(m_pSet);
        text(m_pKeep, ":user_id", "42");
        text(m_pKeep, ":leaderboard_id", "7");
        std::string keep;
        // Stepped by hand because the value is needed. It is copied into keep before the reset,
        // after which SQLite's pointer is no longer valid.
        if (sqlite3_step(m_pKeep) == SQLITE_ROW && sqlite3_column_text(m_pKeep, 0) != nullptr)
            keep = reinterpret_cast<const char*>(sqlite3_column_text(m_pKeep, 0));
        sqlite3_reset(m_pKeep);
        text(m_pDelete, ":user_id", "42");
        text(m_pDelete, ":leaderboard_id", "7");
        // A score below ten stored better ones is inserted and deleted in the same call: with 91
        // to 100 stored, posting 1 gives keep 91 and removes the 1.
        text(m_pDelete, ":score", keep);
        run(m_pDelete);
        text(m_pOnlyOne, ":user_id", "42");
        text(m_pOnlyOne, ":leaderboard_id", "7");
        text(m_pOnlyOne, ":score", std::to_string(value));
        text(m_pOnlyOne, ":server_sync_at", "0");
        run(m_pOnlyOne);
        text(m_pParents, ":leaderboard_pushing_changes_id", "7");
        run(m_pParents);
        sqlite3_exec(m_pDb, "RELEASE high_score", nullptr, nullptr, nullptr);
    }
    sqlite3* m_pDb = nullptr;
    sqlite3_stmt *m_pDefinition = nullptr, *m_pBoard = nullptr, *m_pGetBoard = nullptr, *m_pBest = nullptr, *m_pSet = nullptr,
                 *m_pKeep = nullptr, *m_pDelete = nullptr, *m_pOnlyOne = nullptr, *m_pParents = nullptr, *m_pLastSync = nullptr;
};

Direct& direct()
{
    // client() has to come first: its constructor deletes the whole folder, which would take
    // direct.db with it.
    client();
    static Direct s_direct;
    return s_direct;
}

// Builds both lists inside the call, so that cost is timed. The direct benchmarks also build
// theirs inside the timed part, which keeps the comparison even.
void oursSynchronise(int generation)
{
    VRAchievementService::synchAchievementsList(achievements(generation), "42");
    VRLeaderboardService::synchLeaderboardsList(boards(), {}, std::string("42"), true);
}

void oursScore(int64_t value)
{
    VRHighScoreService::LocalScore entry;
    entry.score = value;
    entry.leaderboardId = "7";
    entry.userId = "42";
    VRHighScoreService::localSetHighScore(entry, nullptr);
}

void BM_SynchroniseLists(benchmark::State& state)
{
    client();
    int generation = 0;
    for (auto _ : state)
        oursSynchronise(++generation);
}
BENCHMARK(BM_SynchroniseLists)->Unit(benchmark::kMillisecond);

void BM_SynchroniseListsDirect(benchmark::State& state)
{
    Direct& peer = direct();
    int generation = 0;
    for (auto _ : state)
        peer.synchronise(achievements(++generation), boards());
}
BENCHMARK(BM_SynchroniseListsDirect)->Unit(benchmark::kMillisecond);

void BM_OfflineScore(benchmark::State& state)
{
    client();
    oursSynchronise(0);  // board 7 is known
    // Scores rise by one per pass, so within one call each beats the one before; a new call of the
    // function begins at 1 again.
    int64_t value = 0;
    for (auto _ : state)
        oursScore(++value);
}
BENCHMARK(BM_OfflineScore)->Unit(benchmark::kMicrosecond);

void BM_OfflineScoreDirect(benchmark::State& state)
{
    // No synchronising is needed first, since Direct's constructor has already added board 7.
    Direct& peer = direct();
    int64_t value = 0;
    for (auto _ : state)
        peer.score(++value);
}
BENCHMARK(BM_OfflineScoreDirect)->Unit(benchmark::kMicrosecond);

// Ours and the direct statements alternated in one loop; the counter is ours/direct time.
template <class Ours, class Peer>
void ratio(benchmark::State& state, int rounds, Ours ours, Peer peer)
{
    // The sums run over all passes and rounds, so the counter is total over total, not a mean of
    // single ratios: 0.3 s against 0.2 s gives 1.5.
    double oursSeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            auto start = std::chrono::steady_clock::now();
            ours(i);
            oursSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            start = std::chrono::steady_clock::now();
            peer(i);
            peerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    state.counters["slowdown"] = oursSeconds / peerSeconds;
}

void BM_SynchroniseListsRatio(benchmark::State& state)
{
    Direct& peer = direct();
    // Both lambdas raise this one counter: the first round gives ours 1001 and the peer 1002. With
    // 3 passes of 5 rounds it ends at 1030, so both sides write titles of equal length.
    static int generation = 1000;
    ratio(state, 5, [](int) { oursSynchronise(++generation); },
          [&peer](int) { peer.synchronise(achievements(++generation), boards()); });
}
BENCHMARK(BM_SynchroniseListsRatio)->Name("SynchroniseLists/ratio")->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OfflineScoreRatio(benchmark::State& state)
{
    Direct& peer = direct();
    oursSynchronise(0);
    // Shared in the same way: ours takes the odd scores from 1,000,001 and the peer the even ones
    // from 1,000,002. Each side still sees its scores rise, by two at a time.
    static int64_t value = 1'000'000;
    ratio(state, 200, [](int) { oursScore(++value); }, [&peer](int) { peer.score(++value); });
}
BENCHMARK(BM_OfflineScoreRatio)->Name("OfflineScore/ratio")->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
