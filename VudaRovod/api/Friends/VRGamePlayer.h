// A player of a particular game, as friends lists describe one: the user, the game, the
// player's gamerscore in it and whether the player favours it.
#pragma once

#include "Services/Bases/VRResource.h"
#include "USer/VRUser.h"

#include <cstdint>
#include <optional>
#include <string>

class VRGamePlayer final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRGamePlayer() = default;

    std::string getResourceName() const override { return "game_player"; }
    const VRResourceDataMap& getDataMap() const override;
    // VRProfileService.
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    platform::Ref<VRUser> m_pUser;                   // "user"
    std::optional<std::string> m_sApplicationId;     // "app_id"
    uint32_t m_nApplicationGamerscore = 0;           // "app_gamerscore", points
    bool m_bIsFavorite = false;                      // "favorite"
};
