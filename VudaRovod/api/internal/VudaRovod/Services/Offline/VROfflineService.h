// The offline store's owner: opens the store through the facade when it starts, creates and
// upgrades every table (through each service's schema entry point), keeps the table versions,
// loads the bundle's offline configuration once per change, and after each login stores the
// bootstrap's definitions and sends what was recorded while offline.
#pragma once

#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include <optional>
#include <string>
#include <vector>

class VRBootstrap;
class VRHttpNestedQueryStringWriter;
class VROffline;

class VROfflineService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VROfflineService() = default;
    // Finalises the version statements and closes the store.
    ~VROfflineService() override;

    // Creates the service, which opens the store, sets up the schema and reads the bundle's
    // configuration file when it changed.
    static void initializeService();
    static void shutdownService();
    static VROfflineService& sharedInstance();
    static VROfflineService* existingInstance();

    // VRGameProfilePageInfo, VROffline, VRAchievement, VRUnlockedAchievement, VRHighScore,
    // VRLeaderboard_Sync, VRLeaderboardAggregation and VRUser, each under its resource name.
    static void shareKnownResources(VRResourceNameMap& map);
    void populateKnownResources(VRResourceNameMap& map) override { shareKnownResources(map); }

    // The schema of the whole store: the version table, then the achievement, high-score,
    // leaderboard and user tables in this order.
    static void setupOfflineSupport();
    // Every table the store's schema makes in any of its versions, an upgrade's saved copy
    // included: a file holding any other table is not the client's store, and is never written.
    static const std::vector<std::string>& storeTables();
    // The stored version, 0 when the name has no row.
    static int getTableVersion(const std::string& name);
    // Replaces the row; true when it was written.
    static bool setTableVersion(const std::string& name, int64_t version);

    // The application version as "%04i.%02i.%02i" of its first three dot-separated numbers (a
    // missing one counts 0), built once while the service lives.
    static std::string getFormattedAppVersion();
    // Text form of a version string (the rule above).
    static std::string formatAppVersion(const std::optional<std::string>& version);

    // The two synchronisation dates for the bootstrap request of the user.
    static void getBootstrapCallParams(VRHttpNestedQueryStringWriter& parameters, const std::optional<std::string>& userId);
    // The definitions of a bootstrap reply: the user's row, the achievements with the user's
    // unlocks, the leaderboards and relations with the user's scores.
    static void syncOfflineData(const VROffline& offline, const VRBootstrap& bootstrap);
    // Sends the user's pending unlocks, then the pending scores (nothing offline or without a
    // positive user id).
    static void sendPendingData(const std::string& userId);

    // The bundle file "vudarovod_offline_config.xml", loaded when its modification time differs
    // from the stored one; a malformed file is skipped and its time not stored.
    static void loadOfflineConfigurationIfChanged();

    static constexpr const char* kConfigFileName = "vudarovod_offline_config";
    static constexpr const char* kConfigFileDateKey = "offline_config_file_date";
    static constexpr const char* kCreateVersionsTable =
        "CREATE TABLE IF NOT EXISTS table_versions(name TEXT NOT NULL,version INTEGER NOT NULL,UNIQUE(name))";
};
