// Leaderboards: the game's boards with the local user's (and a compared user's) score, online
// from the server or offline from the store, and the store's copy of the board definitions and
// aggregation relations that the high-score rules consult.
#pragma once

#include "Leaderboard/VRLeaderboard.h"
#include "Services/Bases/VRService.h"
#include "VRPaginatedSeries.h"

#include "Common/VRDelegate.h"

#include <optional>
#include <string>
#include <vector>

class VRNotificationData;

class VRLeaderboardService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRLeaderboardService() = default;
    ~VRLeaderboardService() override;  // finalises the store statements

    static void initializeService();
    static void shutdownService();
    static VRLeaderboardService& sharedInstance();
    // VRLeaderboard.
    void populateKnownResources(VRResourceNameMap& map) override;

    // GET "client_applications/ID/leaderboards.xml" ("@me" for no or an empty id), with
    // "compared_user_id" when one is given and not empty; offline the store's list.
    static void getLeaderboardsForApplication(const std::optional<std::string>& applicationId,
                                              const std::optional<std::string>& comparedToUserId,
                                              const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getLeaderboardsForApplication(std::nullopt, std::nullopt, onSuccess, onFailure);
    }
    // "Downloaded Leaderboards", category 5, type 2.
    static platform::Ref<VRNotificationData> getDownloadNotification();

    // The store's part.
    static void setupOfflineSupport(bool dropTables);
    // Stores relations and definitions in one transaction; with setSynchTime they are stamped
    // now and each board's score above 0 is recorded for the user (synchronised).
    static void synchLeaderboardsList(const VRPaginatedSeries::Objects& leaderboards,
                                      const VRPaginatedSeries::Objects& aggregations,
                                      const std::optional<std::string>& userId, bool setSynchTime);
    static platform::Ref<VRLeaderboard_Sync> getLeaderboardDetails(const std::string& leaderboardId);
    static platform::Ref<VRLeaderboard> getLeaderboard(const std::string& leaderboardId);
    // An active, visible board in the application's version window exists.
    static bool hasLeaderboards();
    // The active aggregate boards the board feeds, in row order.
    static std::vector<platform::Ref<VRLeaderboard_Sync>> getAggregateParents(const std::string& leaderboardId);
    // The active, visible boards in the application's version window; the failure delegate (with
    // nil) when the store cannot be read.
    static void getLeaderboardsLocal(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static std::string getLastSyncDateForUserId(const std::optional<std::string>& userId);
    static std::string getLastSyncDateUnixForUserId(const std::optional<std::string>& userId);
};
