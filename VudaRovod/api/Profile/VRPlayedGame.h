// Games in a player's lists: a played game with its statistics per user, one user's statistics
// of a game, a player's review of a game, and a user's total gamerscore.
#pragma once

#include "Services/Bases/VRResource.h"
#include "USer/VRUser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class VRUserGameStat;

class VRPlayedGame final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRPlayedGame() = default;

    std::string getResourceName() const override { return "played_game"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_played_game_discovered"; }

    // The statistics of the last logged-in user, or none.
    VRUserGameStat* getLocalUsersGameStat() const;
    // That user owns the game (NO without statistics for the user).
    bool isOwnedByLocalUser() const;

    std::optional<std::string> m_sName;                      // "name"
    std::optional<std::string> m_sIconUrl;                   // "icon_url"
    std::optional<std::string> m_sClientApplicationId;       // "client_application_id"
    uint32_t m_nTotalGamerscore = 0;                         // "total_gamerscore", points the game offers
    uint32_t m_nFriendsWithApp = 0;                          // "friends_with_app"
    std::vector<platform::Ref<platform::Object>> m_userGameStats;  // "user_game_stats": VRUserGameStat
    std::optional<std::string> m_sITunesAppStoreUrl;         // "i_tunes_app_store_url"
    bool m_bFavorite = false;                                // "favorite"
    std::optional<std::string> m_sReview;                    // "review"
};

class VRUserGameStat final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRUserGameStat() = default;

    std::string getResourceName() const override { return "user_game_stat"; }
    const VRResourceDataMap& getDataMap() const override;
    // No service: the games' services register the class.
    const platform::ClassInfo* getService() const override { return nullptr; }
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_user_game_stat_discovered"; }

    bool m_bUserHasGame = false;             // "user_has_game"
    std::optional<std::string> m_sUserId;    // "user_id"
    uint32_t m_nUserGamerScore = 0;          // "user_gamerscore", points
    bool m_bUserFavoritedGame = false;       // "user_favorited_game"
};

class VRPlayerReview final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRPlayerReview() = default;

    std::string getResourceName() const override { return "client_application_user"; }
    const VRResourceDataMap& getDataMap() const override;
    // VRClientApplicationService.
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_player_review_discovered"; }

    bool m_bFavorite = false;              // "favorite" (setter "setfavorite:")
    std::optional<std::string> m_sReview;  // "review"
    platform::Ref<VRUser> m_pUser;         // "user"
};

class VRGamerscore final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRGamerscore() = default;

    std::string getResourceName() const override { return "gamerscore"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_gamerscore_discovered"; }

    uint32_t m_nUserId = 0;      // "user_id"
    uint32_t m_nGamerscore = 0;  // "gamerscore", points
};
