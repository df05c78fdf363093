// The offline store's owner: start-up and schema, table versions, the application version text,
// the bundle's configuration file, and what happens to the store around a login.
#include "Services/Offline/VROfflineService.h"

#include "Achievement/VRAchievementService.h"
#include "ClientApplication/VRGameProfilePageInfo.h"
#include "HighScore/VRHighScoreService.h"
#include "Leaderboard/VRLeaderboardService.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "Services/Bootstrap/VRBootstrap.h"
#include "Services/Offline/VROffline.h"
#include "Services/Offline/VROfflineStore.h"
#include "Session/VRByName.h"
#include "USer/VRUserService.h"
#include "VudaRovod.h"

#include "Common/VRLog.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "Kernel/Settings/VRSettings.h"
#include "Kernel/Sql/VRSqlQuery.h"
#include "Kernel/Xml/VRXmlDocument.h"
#include "Kernel/Xml/VRXmlText.h"

#include "device/DeviceInfo.h"
#include "objects/ClassDefinition.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using OfflineServiceSingleton = VRServiceSingleton<VROfflineService>;

// Keeps a single service as the owner of the local SQL store and feeds definitions into it from
// two sources, a bootstrap reply and an XML file in the bundle. Start-up order matters: the
// singleton is created, the database opened, the schema prepared, and only then is the file looked
// at, because its date check uses the version statements. Those two statements and the cached
// version text are file-level state shared by the static methods and cleared by the destructor.
// The class actions unwrap their object arguments and forward to the same static methods.
VRSqlQuery sSchemaVersionQuery;
VRSqlQuery sSetSchemaVersionQuery;
std::optional<std::string> s_sFormattedAppVersion;  // built once while the service lives

// The modification time of a file in whole Unix seconds, or nothing.
std::optional<int64_t> modificationTime(const std::string& path)
{
    // The struct keyword is needed because the function stat hides the type of the same name.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<int64_t>(info.st_mtime);
}

} // namespace

const platform::ClassInfo& VROfflineService::staticClass()
{
    return platform::defineClassOnce<VROfflineService, VRService>("VROfflineService", [](platform::ClassInfo& cls) {
        OfflineServiceSingleton::addClassActions(cls);
        // The bootstrap service's calls: its name map, its parameters, its reply's second object
        // and the step after a completed login.
        cls.addClassAction(platform::Selector::named("shareKnownResources:"),
                           [](const platform::ClassInfo&, platform::Object* map, platform::Object*) {
                               // A dynamic_cast of null or of another type yields null, so a wrong
                               // argument makes the action do nothing.
                               if (auto* holder = dynamic_cast<VRResourceNameMapArgument*>(map); holder != nullptr && holder->map() != nullptr)
                                   shareKnownResources(*holder->map());
                               return platform::Ref<platform::Object>();
                           });
        cls.addClassAction(platform::Selector::named("getBootstrapCallParams:userId:"),
                           [](const platform::ClassInfo&, platform::Object* writer, platform::Object* userId) {
                               auto* holder = dynamic_cast<VRQueryWriterArgument*>(writer);
                               const auto* id = dynamic_cast<const platform::String*>(userId);
                               // Only the writer is required. A user id that is absent or not a
                               // string is passed on as nullopt, and the parameters are still
                               // written.
                               if (holder != nullptr && holder->writer() != nullptr)
                                   getBootstrapCallParams(*holder->writer(), id != nullptr ? std::optional<std::string>(id->value()) : std::nullopt);
                               return platform::Ref<platform::Object>();
                           });
        cls.addClassAction(platform::Selector::named("syncOfflineData:bootStrap:"),
                           [](const platform::ClassInfo&, platform::Object* offline, platform::Object* bootstrap) {
                               const auto* definitions = dynamic_cast<const VROffline*>(offline);
                               const auto* reply = dynamic_cast<const VRBootstrap*>(bootstrap);
                               // Both casts must succeed, since syncOfflineData takes references
                               // and has no way to receive a missing object.
                               if (definitions != nullptr && reply != nullptr)
                                   syncOfflineData(*definitions, *reply);
                               return platform::Ref<platform::Object>();
                           });
        cls.addClassAction(platform::Selector::named("sendPendingData:"),
                           [](const platform::ClassInfo&, platform::Object* userId, platform::Object*) {
                               if (const auto* id = dynamic_cast<const platform::String*>(userId))
                                   sendPendingData(id->value());
                               return platform::Ref<platform::Object>();
                           });
    });
}

VROfflineService::~VROfflineService()
{
    // The statements, the cached text and the database belong to the file rather than to one
    // instance, so an instance that fails this check must leave them alone.
    if (!VRServiceSingleton<VROfflineService>::isCurrentOrGone(this))
        return;
    s_sFormattedAppVersion.reset();
    // Statements go before the connection: SQLite does not fully close a database while prepared
    // statements on it are still unfinalised.
    sSchemaVersionQuery.destroyQueryNow();
    sSetSchemaVersionQuery.destroyQueryNow();
    VudaRovod::teardownOfflineDatabase();
}

void VROfflineService::initializeService()
{
    // A repeated call stops here, so the store is not opened and set up twice.
    if (OfflineServiceSingleton::existing() != nullptr)
        return;
    // Created before the other steps so that existing() already answers while they run;
    // getFormattedAppVersion keeps its text only in that state.
    OfflineServiceSingleton::shared();
    VudaRovod::setupOfflineDatabase();
    setupOfflineSupport();
    loadOfflineConfigurationIfChanged();
}

void VROfflineService::shutdownService()
{
    OfflineServiceSingleton::release();
}

VROfflineService& VROfflineService::sharedInstance()
{
    return OfflineServiceSingleton::shared();
}

VROfflineService* VROfflineService::existingInstance()
{
    return OfflineServiceSingleton::existing();
}

void VROfflineService::shareKnownResources(VRResourceNameMap& map)
{
    // The bootstrap class action and the configuration loader both fill their maps here, so a type
    // added to this list becomes known to both. The "offline" key equals the name
    // VROffline::getResourceName returns.
    map.addResource("game_profile_page_info", VRGameProfilePageInfo::staticClass());
    map.addResource("offline", VROffline::staticClass());
    map.addResource("achievement", VRAchievement::staticClass());
    map.addResource("unlocked_achievement", VRUnlockedAchievement::staticClass());
    map.addResource("high_score", VRHighScore::staticClass());
    map.addResource("leaderboard", VRLeaderboard_Sync::staticClass());
    map.addResource("leaderboard_aggregation", VRLeaderboardAggregation::staticClass());
    map.addResource("user", VRUser::staticClass());
}

void VROfflineService::setupOfflineSupport()
{
    sqlite3* database = VROfflineStore::database();
    // The table has to exist before the two statements below, because SQLite cannot prepare a
    // statement that names a missing table.
    VROfflineStore::run(kCreateVersionsTable);
    sSchemaVersionQuery.reset(database, "SELECT * FROM table_versions WHERE name = :name");
    sSetSchemaVersionQuery.reset(database, "REPLACE INTO table_versions (name, version) values (:name, :version)");
    // On a new store the lookup gives 0 and the row is written; on later starts it gives 1 and
    // nothing is written.
    if (getTableVersion("table_versions") != 1)
        setTableVersion("table_versions", 1);
    // A store without this row (a new one, or one written before versions were kept) reads as
    // unlocked-achievements version 1; on any other the uniqueness rule refuses the insert.
    VROfflineStore::run("INSERT INTO table_versions (name, version) values ('unlocked_achievements', 1)");
    // The services' own schema steps come after the version table, its statements and the default
    // row are in place.
    VRAchievementService::setupOfflineSupport(false);
    VRHighScoreService::setupOfflineSupport(false);
    VRLeaderboardService::setupOfflineSupport(false);
    VRUserService::setupOfflineSupport(false);
}

const std::vector<std::string>& VROfflineService::storeTables()
{
    static const std::vector<std::string> kTables = {
        "achievement_definitions", "high_scores",  "leaderboard_aggregations", "leaderboards", "table_versions",
        "unlocked_achievements",   "unlocked_achievements_save", "unlocked_achievements_synch_date", "users"};
    return kTables;
}

int VROfflineService::getTableVersion(const std::string& name)
{
    sSchemaVersionQuery.bind("name", name);
    // A failed query and a missing row both end as 0, so a caller cannot tell them apart.
    const int version = sSchemaVersionQuery.execute() ? sSchemaVersionQuery.getInt("version") : 0;
    // The value is read before the reset, which ends the SELECT; an unfinished one would keep its
    // read lock on the database.
    sSchemaVersionQuery.resetQuery();
    return version;
}

bool VROfflineService::setTableVersion(const std::string& name, int64_t version)
{
    // REPLACE relies on the UNIQUE(name) rule of the table: without it, each call would add
    // another row instead of replacing the old one.
    sSetSchemaVersionQuery.bind("name", name);
    // The number is bound as decimal text, and the column's INTEGER affinity makes SQLite store it
    // as a number.
    sSetSchemaVersionQuery.bind("version", VROfflineStore::decimal(version));
    return sSetSchemaVersionQuery.executeWrite();
}

std::string VROfflineService::formatAppVersion(const std::optional<std::string>& version)
{
    // Parts that are not found keep their 0. "1.12.3" becomes "0001.12.03", "2.5" becomes
    // "0002.05.00", and no version at all gives "0000.00.00". The padding makes text order agree
    // with version order while the parts fit their widths of 4, 2 and 2 digits.
    int parts[3] = {0, 0, 0};
    if (version) {
        size_t start = 0;
        for (int i = 0; i < 3 && start <= version->size(); ++i) {
            const size_t dot = version->find('.', start);
            parts[i] = VRXmlText::intValue(std::string_view(*version).substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
    }
    // Large enough for the longest result: three 32-bit numbers of up to 11 characters, two dots
    // and the terminator take 36 bytes.
    char text[48];
    std::snprintf(text, sizeof text, "%04i.%02i.%02i", parts[0], parts[1], parts[2]);
    return text;
}

std::string VROfflineService::getFormattedAppVersion()
{
    if (s_sFormattedAppVersion && OfflineServiceSingleton::existing() != nullptr)
        return *s_sFormattedAppVersion;
    const VRSettings* settings = VRSettings::Instance();
    const std::string text = formatAppVersion(settings != nullptr ? settings->clientBundleVersion : std::nullopt);
    // Kept only while the service exists, because its destructor is what clears the text. Without
    // a service, each call builds it again.
    if (OfflineServiceSingleton::existing() != nullptr)
        s_sFormattedAppVersion = text;
    return text;
}

void VROfflineService::getBootstrapCallParams(VRHttpNestedQueryStringWriter& parameters, const std::optional<std::string>& userId)
{
    parameters.io("achievements_sync_date", VRAchievementService::getLastSyncDateForUserId(userId));
    parameters.io("leaderboards_sync_date", VRLeaderboardService::getLastSyncDateForUserId(userId));
}

void VROfflineService::syncOfflineData(const VROffline& offline, const VRBootstrap& bootstrap)
{
    // The cast also covers a reply whose user is null or of another type; both give null and end
    // the call below.
    const auto* user = dynamic_cast<const VRUser*>(bootstrap.user.get());
    if (user == nullptr || user->resourceId().empty())
        return;  // a reply without its user owns none of the rows
    const std::string& userId = user->resourceId();
    // The user's row is written first, before the two calls that store definitions under the same
    // id.
    VRUserService::createLocalUser(userId, user->name(), user->profilePictureUrl());
    VRAchievementService::synchAchievementsList(offline.m_achievements, userId);
    VRLeaderboardService::synchLeaderboardsList(offline.m_leaderboards, offline.m_leaderboardAggregations, userId, true);
}

void VROfflineService::sendPendingData(const std::string& userId)
{
    // Both calls get empty delegates, so no callback of this method hears how the sending went.
    VRAchievementService::sendPendingAchievements(userId, true, VRDelegate(), VRDelegate());
    VRHighScoreService::sendPendingHighScores(userId, true, VRDelegate(), VRDelegate());
}

void VROfflineService::loadOfflineConfigurationIfChanged()
{
    const std::string path = platform::DeviceInfo::current().pathForResource(kConfigFileName, "xml");
    if (path.empty())
        return;
    const std::optional<int64_t> modified = modificationTime(path);
    // The test is for a different time, not a newer one, so a bundle that brings an older file is
    // loaded too. A store that has no date row reads as 0.
    if (!modified || *modified == getTableVersion(kConfigFileDateKey))
        return;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(text.str(), &error);
    // The stream is tested here as well as the document, which covers a file that could not be
    // opened. Returning before the date is stored means the next start tries again.
    if (!file || !document) {
        VRLog("the offline configuration %s cannot be read: %s", path.c_str(), error.c_str());
        return;
    }
    VRResourceNameMap map;
    shareKnownResources(map);
    platform::Ref<VRPaginatedSeries> resources = VRResource::resourcesFromXml(*document, map);
    for (const platform::Ref<platform::Object>& resource : resources->objects()) {
        // Only the leaderboards and their relations are taken from this block; its achievements
        // are not used here. No user is known at this point, hence the nullopt.
        if (const auto* offline = dynamic_cast<const VROffline*>(resource.get()))
            VRLeaderboardService::synchLeaderboardsList(offline->m_leaderboards, offline->m_leaderboardAggregations,
                                                        std::nullopt, false);
        else if (dynamic_cast<VRGameProfilePageInfo*>(resource.get()) != nullptr)
            VudaRovod::setLocalGameProfileInfoObject(resource.get());
    }
    // Stored after the loop, so a run that is cut short leaves the old date and the file is loaded
    // again.
    setTableVersion(kConfigFileDateKey, *modified);
}
