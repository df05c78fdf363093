// The definitions block of a bootstrap reply and of the bundle's offline configuration file:
// the game's achievements, its leaderboards and their aggregation relations.
#pragma once

#include "Services/Bases/VRResource.h"

#include <vector>

class VROffline final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VROffline() = default;

    std::string getResourceName() const override { return "offline"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    std::vector<platform::Ref<platform::Object>> m_achievements;             // VRAchievement
    std::vector<platform::Ref<platform::Object>> m_leaderboards;             // VRLeaderboard_Sync
    std::vector<platform::Ref<platform::Object>> m_leaderboardAggregations;  // VRLeaderboardAggregation
};
