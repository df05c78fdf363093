// The game catalogue's pages by name, fetched anew on every call with the screen's orientation,
// and a game's description.
#pragma once

#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include <optional>
#include <string>

class VRGameDiscoveryService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRGameDiscoveryService() = default;

    static void initializeService();
    static void shutdownService();
    static VRGameDiscoveryService& sharedInstance();
    // VRGameDiscoveryImageHyperlink, VRGameDiscoveryNewsItem, VRGameDiscoveryCategory and
    // VRPlayedGame.
    void populateKnownResources(VRResourceNameMap& map) override;

    // GET "game_discovery_categories/NAME.xml", or "game_discovery_categories" (the catalogue's
    // index) without a name, with "page" and "orientation".
    static void getDiscoveryPageNamed(const std::optional<std::string>& pageName, int page, const VRDelegate& onSuccess,
                                      const VRDelegate& onFailure);
    static void getGameDiscoveryCategories(const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getDiscoveryPageNamed(std::nullopt, 1, onSuccess, onFailure);
    }
    static void getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure) { getGameDiscoveryCategories(onSuccess, onFailure); }
    static void getNowPlayingFeaturedPlacement(const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getDiscoveryPageNamed(std::string("now_playing_featured_placement"), 1, onSuccess, onFailure);
    }

    // "ipad" on a large screen whatever the orientation, else "landscape" or "portrait".
    static std::string orientationParameter();
};

class VRApplicationDescriptionService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRApplicationDescriptionService() = default;

    static void initializeService();
    static void shutdownService();
    static VRApplicationDescriptionService& sharedInstance();
    // VRApplicationDescription.
    void populateKnownResources(VRResourceNameMap& map) override;

    // GET "client_applications/ID/application_descriptions.xml".
    static void getShowWithId(const std::string& clientApplicationId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
};
