// The game profile of a game: its names, icon and which features it has. The facade keeps the
// running game's (archived with the keyed coder) so the dashboard knows what to offer offline.
#pragma once

#include "Services/Bases/VRResource.h"

#include "coding/KeyedArchive.h"

#include <optional>
#include <string>

class VRGameProfilePageInfo final : public VRResource, public platform::KeyedCoding {
    PLATFORM_OBJECT_CLASS()
public:
    VRGameProfilePageInfo() = default;

    std::string getResourceName() const override { return "game_profile_page_info"; }
    const VRResourceDataMap& getDataMap() const override;
    // VRClientApplicationService, found by name (null until that service is built in).
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    // Before the server has sent one: the facade's two names, no icon, every feature absent,
    // owned by the local player, suggestions forum "0".
    static platform::Ref<VRGameProfilePageInfo> defaultInfo();
    // The id is that of the facade's stored game profile.
    bool isLocalGameInfo() const;

    std::optional<std::string> m_sName;
    std::optional<std::string> m_sShortName;
    std::optional<std::string> m_sIconUrl;
    bool m_bHasChatRooms = false;
    bool m_bHasLeaderboards = false;
    bool m_bHasChallenges = false;
    bool m_bHasAchievements = false;
    bool m_bHasiPurchase = false;
    bool m_bOwnedByLocalPlayer = false;
    std::optional<std::string> m_sSuggestionsForumId;
    bool m_bHasFeaturedApplication = false;

    // Keys "resourceId", "name", "shortName", "iconUrl", "hasChatRooms", "hasLeaderboards",
    // "hasAchievements", "hasChallenges", "hasiPurchase", "ownedByLocalPlayer",
    // "suggestionsForumId", "hasFeaturedApplication".
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(const platform::KeyedUnarchiver& coder) override;
};
