// The developer's other games, as the service's web page ("FeaturedGames", titled "Featured
// Games"), asked for with the running game's client application id.
#pragma once

#include "Web/VRWebViewController.h"

class VRFeaturedGamesController : public VRWebViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kPath = "featured_apps_by_dev.iphone";

    VRFeaturedGamesController() = default;

    std::string getTitle() override { return "Featured Games"; }
    std::string getAction() override { return kPath; }
    std::vector<ZRURLRequestParameter> getParameters() override;
};
