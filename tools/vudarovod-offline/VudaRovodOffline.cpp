// vudarovod-offline: starts the social client with no server it may reach (the player's approval
// is never given, so it stays offline) and everything it keeps in a data folder, then works on
// its offline store as the game would: "open" creates or upgrades the store and prints its table
// versions; "unlock ID" records an achievement; "score BOARD VALUE" applies the local high-score
// rule; "list" prints the offline achievement and leaderboard lists; "pending" prints what waits
// to be sent; "churn SEED" keeps writing until it is killed or its output cannot be written (the
// kill-safety check's child). Exit status 0; 1 when the configuration cannot be read or is no
// XML document, when "score" names a board the store has no definition of or one that sums other
// boards (a score for the server, which is never reached here: nothing is stored), when the data
// folder (the tool's copies in its bundle folder among it: anything but a regular file at the
// name of a file the tool or the client keeps there is refused, OwnFile), the keychain or the
// store cannot be used, or the store cannot be read or written, or the client's saved values (the
// local user among them) could not all be written to the data folder (another program holding it
// longer than the client waits), with the reason on standard error; 64 for a bad command line (an
// id or a value that is not a whole number among them).
#include "Achievement/VRAchievementService.h"
#include "HighScore/VRHighScoreService.h"
#include "Leaderboard/VRLeaderboardService.h"
#include "VRDelegatesContainer.h"
#include "VudaRovod.h"

#include "Common/VRCallbackable.h"
#include "Kernel/Sql/VRSqlQuery.h"
#include "Kernel/Xml/VRXmlDocument.h"
#include "Kernel/Xml/VRXmlText.h"
#include "HelpOption.h"
#include "SavedDataEnd.h"
#include "ValueOptions.h"

#include "defaults/UserDefaults.h"
#include "device/DeviceInfo.h"
#include "files/OwnFile.h"
#include "files/WholeFile.h"
#include "keychain/FileKeychain.h"
#include "keychain/Keychain.h"
#include "kvstore/SqliteKeyValueStore.h"
#include "objects/ClassDefinition.h"

#include <charconv>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: vudarovod-offline --data-dir DIR [--user ID] [--config FILE] [--app-version V] COMMAND\n"
    "  open | unlock ID | score BOARD VALUE | list | pending | churn SEED\n";

const tools::Usage usage{"vudarovod-offline", kUsage, 64};

// Largest configuration file taken, in bytes: definitions of a game's achievements and boards.
constexpr size_t kMaxConfigSize = 16u << 20;

// Keeps the series a list delegate is handed, or that the list failed.
class ListCatcher final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    bool canReceiveCallbacksNow() const override { return true; }
    void caught(platform::Object* series) { m_pSeries = platform::Ref<VRPaginatedSeries>(dynamic_cast<VRPaginatedSeries*>(series)); }
    void failed(platform::Object*) { m_bFailed = true; }
    VRDelegate delegate() { return VRDelegate(this, platform::Selector::named("caught:")); }
    VRDelegate failure() { return VRDelegate(this, platform::Selector::named("failed:")); }
    platform::Ref<VRPaginatedSeries> m_pSeries;
    bool m_bFailed = false;
};

const platform::ClassInfo& ListCatcher::staticClass()
{
    return platform::defineClassOnce<ListCatcher, platform::Object>(
        "VROfflineToolListCatcher", [](platform::ClassInfo& cls) {
            cls.action<&ListCatcher::caught>("caught:").action<&ListCatcher::failed>("failed:");
        });
}

// Says on standard error that the store could not be read or written; false, for the caller.
bool storeFailed(const char* what)
{
    std::fprintf(stderr, "vudarovod-offline: the offline store could not be %s: %s\n", what, VRSqlQuery::lastFailure().c_str());
    return false;
}

// A whole number in decimal digits (a leading '-' when allowed) that a 64-bit integer holds, as
// the store keeps ids and scores.
bool isNumber(const std::string& text, bool allowSign)
{
    const size_t start = allowSign && !text.empty() && text[0] == '-' ? 1 : 0;
    if (start >= text.size() || text.find_first_not_of("0123456789", start) != std::string::npos)
        return false;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Writes the file whole unless it already holds these bytes, so that a second run starting beside
// this one never reads it half written. False with the reason, and nothing written, where anything
// but a regular file of the tool's own stands (a link, a pipe, a device, a folder: OwnFile).
bool writeWhenChanged(const std::filesystem::path& path, const std::string& bytes, std::string& error)
{
    if (!platform::OwnFile::check(path.string(), &error))
        return false;
    std::string current;
    if (platform::WholeFile::readRegular(path.string(), current, nullptr) && current == bytes)
        return true;
    return platform::OwnFile::write(path.string(), bytes, &error);
}

// Removes the tool's own copy of a file, a regular file, when there is one. Anything else there (a
// pipe, a device, a link, a folder) is not the tool's to delete: false with the reason naming it.
bool removeRegular(const std::filesystem::path& path, std::string& error)
{
    if (!platform::OwnFile::check(path.string(), &error))
        return false;
    std::error_code failure;
    if (!std::filesystem::remove(path, failure) && failure) {
        error = "cannot remove " + path.string() + ": " + failure.message();
        return false;
    }
    return true;
}

// Each printer below returns false (reported) when the store could not be read to the end.
bool printVersions()
{
    VRSqlQuery query(VudaRovod::getOfflineDatabaseHandle(), "SELECT name, version FROM table_versions ORDER BY name");
    for (bool row = query.execute(); row; row = query.step())
        std::printf("%s %lld\n", query.getFormattedText("name").c_str(), static_cast<long long>(query.getInt64("version")));
    return query.succeeded() || storeFailed("read");
}

bool printScores(const std::string& userId, const std::string& board)
{
    platform::Ref<VRLeaderboard_Sync> definition = VRLeaderboardService::getLeaderboardDetails(board);
    const bool descending = !definition || definition->m_bDescendingSortOrder;
    const std::string sql = std::string("SELECT score, server_sync_at FROM high_scores WHERE user_id = :user_id AND "
                                        "leaderboard_id = :leaderboard_id ORDER BY score ") + (descending ? "DESC" : "ASC");
    VRSqlQuery query(VudaRovod::getOfflineDatabaseHandle(), sql.c_str());
    query.bind("user_id", userId);
    query.bind("leaderboard_id", board);
    for (bool row = query.execute(); row; row = query.step())
        std::printf("%lld %s\n", static_cast<long long>(query.getInt64("score")), query.isNull("server_sync_at") ? "pending" : "synced");
    return query.succeeded() || storeFailed("read");
}

bool printLists()
{
    platform::Ref<ListCatcher> catcher = platform::makeRef<ListCatcher>();
    VRAchievementService::getAchievementsLocal(catcher->delegate(), catcher->failure());
    if (catcher->m_bFailed)
        return storeFailed("read");
    if (catcher->m_pSeries) {
        for (const platform::Ref<platform::Object>& object : catcher->m_pSeries->objects()) {
            const auto& achievement = static_cast<const VRAchievement&>(*object);
            std::printf("achievement %s %s %s\n", achievement.resourceId().c_str(), achievement.m_bIsUnlocked ? "unlocked" : "locked",
                        achievement.m_sTitle.value_or("").c_str());
        }
    }
    catcher->m_pSeries = nullptr;
    VRLeaderboardService::getLeaderboardsLocal(catcher->delegate(), catcher->failure());
    if (catcher->m_bFailed)
        return storeFailed("read");
    if (catcher->m_pSeries) {
        for (const platform::Ref<platform::Object>& object : catcher->m_pSeries->objects()) {
            const auto& board = static_cast<const VRLeaderboard&>(*object);
            std::printf("leaderboard %s %s\n", board.resourceId().c_str(), board.m_sName.value_or("").c_str());
        }
    }
    return true;
}

bool printPending(const std::string& userId)
{
    const std::optional<std::vector<std::string>> unlocks = VRAchievementService::pendingUnlocks(userId);
    if (!unlocks)
        return storeFailed("read");
    for (const std::string& id : *unlocks)
        std::printf("unlock %s\n", id.c_str());
    VRSqlQuery query(VudaRovod::getOfflineDatabaseHandle(),
                     "SELECT leaderboard_id, score FROM high_scores WHERE user_id = :user_id AND server_sync_at IS NULL "
                     "ORDER BY leaderboard_id, score");
    query.bind("user_id", userId);
    for (bool row = query.execute(); row; row = query.step())
        std::printf("score %lld %lld\n", static_cast<long long>(query.getInt64("leaderboard_id")),
                    static_cast<long long>(query.getInt64("score")));
    return query.succeeded() || storeFailed("read");
}

// Whether the store keeps scores of BOARD: one it has a definition of (given once with --config,
// kept in the store) that sums no other boards. Else says why on standard error in one line.
bool storesScoresOf(const std::string& board)
{
    VRSqlQuery query(VudaRovod::getOfflineDatabaseHandle(), "SELECT is_aggregate FROM leaderboards WHERE id = :id");
    query.bind("id", board);
    const bool found = query.execute();
    if (!found && !query.succeeded())
        return storeFailed("read");
    if (!found) {
        std::fprintf(stderr,
                     "vudarovod-offline: leaderboard %s has no definition in the offline store (give it with --config): "
                     "no score stored\n",
                     board.c_str());
        return false;
    }
    if (query.getInt("is_aggregate") != 0) {
        std::fprintf(stderr, "vudarovod-offline: leaderboard %s sums other leaderboards and takes no score of its own: "
                             "no score stored\n", board.c_str());
        return false;
    }
    return true;
}

// Unlocks, scores and list synchronisations in a seeded random order, each line printed (and
// flushed) once its writes are done, until the process is killed, or until what it prints can no
// longer be written (its reader left): false then. Ids and scores grow with the seed and the
// step, so every run writes new rows; list titles say "SEED.GENERATION".
bool churn(const std::string& userId, int64_t seed)
{
    uint64_t state = static_cast<uint64_t>(seed) * 6364136223846793005ULL + 1442695040888963407ULL;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    };
    int generation = 0;
    for (int64_t step = 1;; ++step) {
        const int64_t value = seed * 1'000'000 + step;
        const uint32_t choice = next() % 10;
        if (choice < 4) {
            const std::string id = std::to_string(value);
            if (VRAchievementService::localUnlockAchievement(id, userId))
                std::printf("unlock %s\n", id.c_str());
        } else if (choice < 8) {
            VRHighScoreService::LocalScore entry;
            entry.score = value;
            entry.leaderboardId = "7";
            entry.userId = userId;
            if (VRHighScoreService::localSetHighScore(entry, nullptr))
                std::printf("score 7 %lld\n", static_cast<long long>(value));
        } else {
            ++generation;
            const std::string title = std::to_string(seed) + "." + std::to_string(generation);
            VRPaginatedSeries::Objects achievements;
            for (int i = 1; i <= 40; ++i) {
                platform::Ref<VRAchievement> achievement = platform::makeRef<VRAchievement>();
                achievement->setResourceId(std::to_string(i));
                achievement->m_sTitle = title;
                achievement->m_sStartVersion = "0000.00.00";
                achievement->m_sEndVersion = "9999.00.00";
                achievements.push_back(achievement);
            }
            VRPaginatedSeries::Objects boards;
            for (const char* id : {"7", "8", "9"}) {
                platform::Ref<VRLeaderboard_Sync> board = platform::makeRef<VRLeaderboard_Sync>();
                board->setResourceId(id);
                board->m_sName = title;
                board->m_bActive = board->m_bVisible = board->m_bDescendingSortOrder = true;
                board->m_bIsAggregate = std::string(id) == "9";
                boards.push_back(board);
            }
            platform::Ref<VRLeaderboardAggregation> relation = platform::makeRef<VRLeaderboardAggregation>();
            relation->m_sAggregateLeaderboardId = "9";
            relation->m_sLeaderboardPushingChangesId = "7";
            VRAchievementService::synchAchievementsList(achievements, userId);
            VRLeaderboardService::synchLeaderboardsList(boards, {relation}, userId, true);
            std::printf("sync %s\n", title.c_str());
        }
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::string> dataDir, user, config, appVersion;
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        if (tools::readValueOption({{"--data-dir", &dataDir}, {"--user", &user}, {"--config", &config},
                                    {"--app-version", &appVersion}},
                                   i, argc, argv, error)) {
            if (!error.empty())
                return usage(error);
            continue;
        }
        if (tools::asksForHelp(argv[i]))
            return tools::printHelp(kUsage);
        if (argv[i][0] == '-' && argv[i][1] == '-')
            return usage(std::string("unknown option ") + argv[i]);
        command.emplace_back(argv[i]);
    }
    if (!dataDir || dataDir->empty())
        return usage("--data-dir is needed");
    if (command.empty())
        return usage("a command is needed");
    const std::string& verb = command[0];
    const size_t arguments = verb == "unlock" || verb == "churn" ? 1 : verb == "score" ? 2 : 0;
    if ((verb != "open" && verb != "unlock" && verb != "score" && verb != "list" && verb != "pending" && verb != "churn") ||
        command.size() != arguments + 1)
        return usage("unknown command or wrong arguments: " + verb);
    if (verb == "unlock" && !isNumber(command[1], false))
        return usage("unlock needs an achievement id, a whole number");
    if (verb == "score" && (!isNumber(command[1], false) || !isNumber(command[2], true)))
        return usage("score needs a board id and a whole number");
    if (verb == "churn" && !isNumber(command[1], false))
        return usage("churn needs a whole number");
    if (user && !isNumber(*user, false))
        return usage("--user needs a number");

    platform::DeviceInfo info = platform::DeviceInfo::discover();
    info.setDataDirectory(*dataDir);
    // Checked before anything is written into it.
    if (std::string reason; !info.hasPrivateFolders(true, &reason)) {
        std::fprintf(stderr, "vudarovod-offline: the data folder cannot be used: %s\n", reason.c_str());
        return 1;
    }
    // The bundle folder holds the configuration file (its time kept) and settings naming no server.
    // Both are written only when they change, and whole: another run may be reading them.
    // The folder is the tool's own only as a real folder: through a link its files are somebody
    // else's, never replaced (OwnFile::checkFolder).
    const std::filesystem::path bundle = std::filesystem::path(*dataDir) / "bundle";
    std::string error;
    if (!platform::OwnFile::checkFolder(bundle.string(), &error)) {
        std::fprintf(stderr, "vudarovod-offline: the data folder cannot be used: %s\n", error.c_str());
        return 1;
    }
    std::error_code failure;
    std::filesystem::create_directories(bundle, failure);
    if (!writeWhenChanged(bundle / "vudarovod_internal_settings.xml",
                          "<?xml version='1.0'?>\n<config><environment-release><server-url>http://127.0.0.1:9/</server-url>"
                          "</environment-release></config>\n",
                          error)) {
        std::fprintf(stderr, "vudarovod-offline: the data folder cannot be used: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path installed = bundle / "vudarovod_offline_config.xml";
    if (config) {
        std::string bytes;
        std::string reason;
        const std::filesystem::file_time_type time = std::filesystem::last_write_time(*config, failure);
        // A pipe or a device is refused rather than read: one with no writer would hold the run.
        if (!platform::WholeFile::readRegular(*config, bytes, &reason, kMaxConfigSize) || failure) {
            std::fprintf(stderr, "vudarovod-offline: cannot read %s: %s\n", config->c_str(),
                         !reason.empty() ? reason.c_str() : failure.message().c_str());
            return 1;
        }
        // The client skips a configuration it cannot parse without a word to its caller: one
        // named here must be a document, or the run would go on without it as if it had loaded.
        if (!VRXmlDocument::xmlDocumentWithString(bytes, &reason)) {
            std::fprintf(stderr, "vudarovod-offline: cannot read %s: it is not an XML document: %s\n", config->c_str(),
                         reason.c_str());
            return 1;
        }
        if (!writeWhenChanged(installed, bytes, error)) {
            std::fprintf(stderr, "vudarovod-offline: the data folder cannot be used: %s\n", error.c_str());
            return 1;
        }
        // The store loads the file again whenever its time changes: the copy keeps the original's.
        if (std::filesystem::last_write_time(installed, failure) != time || failure)
            std::filesystem::last_write_time(installed, time, failure);
    } else if (!removeRegular(installed, error)) {
        std::fprintf(stderr, "vudarovod-offline: the data folder cannot be used: %s\n", error.c_str());
        return 1;
    }

    info.m_sBundleDirectory = bundle.string();
    info.m_bundleDirectories = {bundle.string()};
    if (appVersion)
        info.m_sBundleVersion = *appVersion;
    platform::DeviceInfo::install(info);
    std::unique_ptr<platform::KeyValueStore> store = platform::SqliteKeyValueStore::openInDirectory(*dataDir, &error);
    if (!store) {
        std::fprintf(stderr, "vudarovod-offline: the data folder cannot be used: %s\n", error.c_str());
        return 1;
    }
    platform::UserDefaults defaults(*store);
    platform::UserDefaults* previous = platform::UserDefaults::install(&defaults);

    platform::Ref<VRDelegatesContainer> delegates = platform::makeRef<VRDelegatesContainer>();
    VudaRovod::initializeWithProductKey("offline", "offline", "Ravelmoor", nullptr, delegates.get());
    int status = 0;
    if (VudaRovod::getOfflineDatabaseHandle() == nullptr) {
        std::fprintf(stderr, "vudarovod-offline: the offline store in %s cannot be opened\n", info.m_sDocumentsDirectory.c_str());
        status = 1;
    } else {
        if (user) {
            platform::Ref<VRUser> local = platform::makeRef<VRUser>();
            local->setResourceId(*user);
            VudaRovod::setLocalUser(local.get());
        }
        const std::string userId = VudaRovod::lastLoggedInUserId();
        // A score the store cannot keep would be for the server, which this tool never reaches:
        // refused, rather than said to be posted while nothing is stored.
        bool done = verb != "score" || storesScoresOf(command[1]);
        if (!done) {
            // Said why already; nothing written.
        } else if (verb == "open") {
            done = printVersions();
        } else if (verb == "unlock") {
            if (VRXmlText::longLongValue(userId) <= 0) {
                std::printf("no user\n");
            } else if (VRAchievementService::alreadyUnlockedAchievement(command[1], userId)) {
                std::printf("already %s\n", command[1].c_str());
            } else if (VRAchievementService::localUnlockAchievement(command[1], userId)) {
                std::printf("pending %s\n", command[1].c_str());
            } else {
                std::printf("not written %s\n", command[1].c_str());
                done = storeFailed("written");
            }
        } else if (verb == "score") {
            VRHighScoreService::LocalScore entry;
            entry.score = VRXmlText::longLongValue(command[2]);
            entry.leaderboardId = command[1];
            entry.userId = userId;
            bool submit = true;
            // The board takes every score it is given: not storing it is a failure.
            const bool stored = VRHighScoreService::localSetHighScore(entry, &submit);
            std::printf("%s\n", submit ? "post" : "keep");
            if (!stored)
                done = storeFailed("written");
            done = printScores(userId, command[1]) && done;
        } else if (verb == "churn") {
            done = churn(userId, VRXmlText::longLongValue(command[1]));
        } else if (verb == "list") {
            done = printLists();
        } else {
            done = printPending(userId);
        }
        status = done ? 0 : 1;
    }
    // The client's secrets belong in the data folder too: kept in memory instead (the keychain
    // file refused, the reason on standard error), they would be lost with the run.
    const auto* pKeychain = dynamic_cast<platform::FileKeychain*>(&platform::Keychain::shared());
    if (pKeychain == nullptr) {
        std::fprintf(stderr, "vudarovod-offline: the data folder cannot be used: the keychain cannot be kept in %s\n",
                     platform::FileKeychain::defaultPath().c_str());
        status = 1;
    }
    VudaRovod::shutdown();
    platform::UserDefaults::install(previous);
    // A secret the client meant to keep or remove that the keychain does not hold as it meant (the
    // file held by another program all through the run): said, and the run fails.
    if (pKeychain != nullptr && pKeychain->failedChanges() > 0) {
        std::fprintf(stderr, "vudarovod-offline: %zu change%s of the client's secrets could not be made in %s\n",
                     pKeychain->failedChanges(), pKeychain->failedChanges() == 1 ? "" : "s", pKeychain->path().c_str());
        status = 1;
    }
    // What the client saved and the store could not take yet gets one more try as the store
    // closes, waiting for the store; still unwritten, it is lost (the close names it) and the run
    // fails. All before standard output is written out, at the exit: a reader that never reads
    // holds that for good.
    return tools::closeSavedData(*store, status);
}
