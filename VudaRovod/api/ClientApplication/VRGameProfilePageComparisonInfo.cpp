// The compared game profile's reply table.
#include "ClientApplication/VRGameProfilePageComparisonInfo.h"

#include "ClientApplication/VRClientApplicationService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
using Self = VRGameProfilePageComparisonInfo;
namespace F = VRResourceFields;
} // namespace

const platform::ClassInfo& VRGameProfilePageComparisonInfo::staticClass()
{
    return platform::defineClassOnce<Self, VRResource>("VRGameProfilePageComparisonInfo", [](platform::ClassInfo& cls) {
        F::nested<&Self::m_pGameProfilePageInfo>(cls, "setGameProfilePageInfo:");
        F::integer<&Self::m_nLocalUsersAchievementsScore>(cls, "setLocalUsersAchievementsScore:");
        F::integer<&Self::m_nComparedUsersAchievementsScore>(cls, "setComparedUsersAchievementsScore:");
        F::integer<&Self::m_nLocalUsersChallengesScore>(cls, "setLocalUsersChallengesScore:");
        F::integer<&Self::m_nComparedUsersChallengesScore>(cls, "setComparedUsersChallengesScore:");
        F::integer<&Self::m_nLocalUsersLeaderboardsScore>(cls, "setLocalUsersLeaderboardsScore:");
        F::integer<&Self::m_nComparedUsersLeaderboardsScore>(cls, "setComparedUsersLeaderboardsScore:");
    });
}

const VRResourceDataMap& VRGameProfilePageComparisonInfo::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addNestedResourceField("game_profile_page_info", "setGameProfilePageInfo:", "", VRGameProfilePageInfo::staticClass());
        map.addField("local_user_achievements_score", "setLocalUsersAchievementsScore:", "");
        map.addField("compared_users_achievements_score", "setComparedUsersAchievementsScore:", "");
        map.addField("local_users_challenges_score", "setLocalUsersChallengesScore:", "");
        map.addField("compared_users_challenges_score", "setComparedUsersChallengesScore:", "");
        map.addField("local_users_leaderboards_score", "setLocalUsersLeaderboardsScore:", "");
        map.addField("compared_users_leaderboards_score", "setComparedUsersLeaderboardsScore:", "");
    });
}

const platform::ClassInfo* VRGameProfilePageComparisonInfo::getService() const
{
    return &VRClientApplicationService::staticClass();
}
