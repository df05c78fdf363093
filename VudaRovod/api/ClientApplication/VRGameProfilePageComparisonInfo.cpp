// The compared game profile's reply table.
#include "ClientApplication/VRGameProfilePageComparisonInfo.h"

#include "ClientApplication/VRClientApplicationService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Registers the setters under the names that getDataMap() refers to. The two lists are joined only
// by these strings, so a setter renamed in one must be renamed in the other; the compiler does not
// notice a mismatch.
const platform::ClassInfo& VRGameProfilePageComparisonInfo::staticClass()
{
    return platform::defineClassOnce<VRGameProfilePageComparisonInfo, VRResource>("VRGameProfilePageComparisonInfo", [](platform::ClassInfo& cls) {
        F::nested<&VRGameProfilePageComparisonInfo::m_pGameProfilePageInfo>(cls, "setGameProfilePageInfo:");
        F::integer<&VRGameProfilePageComparisonInfo::m_nLocalUsersAchievementsScore>(cls, "setLocalUsersAchievementsScore:");
        F::integer<&VRGameProfilePageComparisonInfo::m_nComparedUsersAchievementsScore>(cls, "setComparedUsersAchievementsScore:");
        F::integer<&VRGameProfilePageComparisonInfo::m_nLocalUsersChallengesScore>(cls, "setLocalUsersChallengesScore:");
        F::integer<&VRGameProfilePageComparisonInfo::m_nComparedUsersChallengesScore>(cls, "setComparedUsersChallengesScore:");
        F::integer<&VRGameProfilePageComparisonInfo::m_nLocalUsersLeaderboardsScore>(cls, "setLocalUsersLeaderboardsScore:");
        F::integer<&VRGameProfilePageComparisonInfo::m_nComparedUsersLeaderboardsScore>(cls, "setComparedUsersLeaderboardsScore:");
    });
}

// Each row leads from an element name in the reply to a setter registered in staticClass(). The
// last column, which holds the getter's name in tables such as VRGameProfilePageInfo's, is empty
// here because no getters are registered for this class.
const VRResourceDataMap& VRGameProfilePageComparisonInfo::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        // The profile is an element with fields of its own, so the row also names the class whose
        // table reads them.
        map.addNestedResourceField("game_profile_page_info", "setGameProfilePageInfo:", "", VRGameProfilePageInfo::staticClass());
        map.addField("local_user_achievements_score", "setLocalUsersAchievementsScore:", "");
        map.addField("compared_users_achievements_score", "setComparedUsersAchievementsScore:", "");
        map.addField("local_users_challenges_score", "setLocalUsersChallengesScore:", "");
        map.addField("compared_users_challenges_score", "setComparedUsersChallengesScore:", "");
        map.addField("local_users_leaderboards_score", "setLocalUsersLeaderboardsScore:", "");
        map.addField("compared_users_leaderboards_score", "setComparedUsersLeaderboardsScore:", "");
    });
}

// Refers to the service class directly, which ties this file to the service at link time;
// VRGameProfilePageInfo looks the same service up by name instead.
const platform::ClassInfo* VRGameProfilePageComparisonInfo::getService() const
{
    return &VRClientApplicationService::staticClass();
}
