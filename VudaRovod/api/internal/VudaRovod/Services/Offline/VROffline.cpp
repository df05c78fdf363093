// The offline definitions block's reply table: three lists of nested resources.
#include "Services/Offline/VROffline.h"

#include "Services/Bases/VRResourceFields.h"
#include "Services/Offline/VROfflineService.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Connects three reply keys to the object's three vectors by way of setter names. This
// registration gives the class one setter for each vector, and getDataMap pairs a reply key with
// the same setter text, so a renamed setter must change in both places. Both tables are built
// through define-once helpers.
const platform::ClassInfo& VROffline::staticClass()
{
    return platform::defineClassOnce<VROffline, VRResource>("VROffline", [](platform::ClassInfo& cls) {
        F::array<&VROffline::m_achievements>(cls, "setAchievements:");
        F::array<&VROffline::m_leaderboards>(cls, "setLeaderboards:");
        F::array<&VROffline::m_leaderboardAggregations>(cls, "setLeaderboardAggregations:");
    });
}

const VRResourceDataMap& VROffline::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        // The selector is plain text, so the compiler cannot notice when it stops matching the
        // name registered in staticClass.
        map.addNestedResourceArrayField("achievements", "setAchievements:", "");
        map.addNestedResourceArrayField("leaderboards", "setLeaderboards:", "");
        map.addNestedResourceArrayField("leaderboard_aggregations", "setLeaderboardAggregations:", "");
    });
}

const platform::ClassInfo* VROffline::getService() const
{
    return &VROfflineService::staticClass();
}
