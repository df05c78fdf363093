// A game's profile compared between the local user and another user: the profile and the two
// users' achievement, challenge and leaderboard scores in that game.
#pragma once

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "Services/Bases/VRResource.h"

class VRGameProfilePageComparisonInfo final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRGameProfilePageComparisonInfo() = default;

    std::string getResourceName() const override { return "game_profile_page_comparison_info"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    platform::Ref<VRGameProfilePageInfo> m_pGameProfilePageInfo;  // "game_profile_page_info"
    // The first element is spelt "local_user_", the others "local_users_": the server's names.
    int m_nLocalUsersAchievementsScore = 0;       // "local_user_achievements_score"
    int m_nComparedUsersAchievementsScore = 0;    // "compared_users_achievements_score"
    int m_nLocalUsersChallengesScore = 0;         // "local_users_challenges_score"
    int m_nComparedUsersChallengesScore = 0;      // "compared_users_challenges_score"
    int m_nLocalUsersLeaderboardsScore = 0;       // "local_users_leaderboards_score"
    int m_nComparedUsersLeaderboardsScore = 0;    // "compared_users_leaderboards_score"
};
