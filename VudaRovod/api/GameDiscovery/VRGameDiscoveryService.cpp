// The catalogue and description services' requests.
#include "GameDiscovery/VRGameDiscoveryService.h"

#include "GameDiscovery/VRGameDiscovery.h"
#include "Notifications/VRNotificationData.h"
#include "Profile/VRPlayedGame.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"

// Requests catalogue pages and game descriptions, each kind through its own singleton service. The
// static request methods build a path and call getAction on sharedInstance with the caller's two
// delegates, which receive the outcome. An index request runs from getIndex through
// getGameDiscoveryCategories to getDiscoveryPageNamed, with no name and page 1.
// populateKnownResources supplies the names and classes of the resources each service deals with.
const platform::ClassInfo& VRGameDiscoveryService::staticClass()
{
    return platform::defineClassOnce<VRGameDiscoveryService, VRService>(
        "VRGameDiscoveryService", [](platform::ClassInfo& cls) {
            VRServiceSingleton<VRGameDiscoveryService>::addClassActions(cls);
            addIndexRequest(cls, &VRGameDiscoveryService::getIndex);
        });
}

// Makes the same call as sharedInstance and drops the result, so it does nothing that a first
// request would not do itself.
void VRGameDiscoveryService::initializeService()
{
    VRServiceSingleton<VRGameDiscoveryService>::shared();
}

void VRGameDiscoveryService::shutdownService()
{
    VRServiceSingleton<VRGameDiscoveryService>::release();
}

VRGameDiscoveryService& VRGameDiscoveryService::sharedInstance()
{
    return VRServiceSingleton<VRGameDiscoveryService>::shared();
}

void VRGameDiscoveryService::populateKnownResources(VRResourceNameMap& map)
{
    // The catalogue names are written out again in each class's getResourceName, and the two
    // spellings must stay alike.
    map.addResource("game_discovery_image_hyperlink", VRGameDiscoveryImageHyperlink::staticClass());
    map.addResource("game_discovery_news_item", VRGameDiscoveryNewsItem::staticClass());
    map.addResource("game_discovery_category", VRGameDiscoveryCategory::staticClass());
    map.addResource("played_game", VRPlayedGame::staticClass());
}

// Worked out anew for each page request, so a page fetched after the device has turned carries the
// new value.
std::string VRGameDiscoveryService::orientationParameter()
{
    if (VudaRovod::isLargeScreen())
        return "ipad";
    return VudaRovod::isInLandscapeMode() ? "landscape" : "portrait";
}

void VRGameDiscoveryService::getDiscoveryPageNamed(const std::optional<std::string>& pageName, int page,
                                                   const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("page", page);
    parameters.io("orientation", orientationParameter());
    // An empty name is treated as none, since it would otherwise give
    // "game_discovery_categories/.xml". The name "now_playing_featured_placement" gives
    // "game_discovery_categories/now_playing_featured_placement.xml", while the index path has no
    // ".xml".
    const std::string path = pageName && !pageName->empty()
                                 ? "game_discovery_categories/" + VRPathSegment::escaped(*pageName) + ".xml"
                                 : std::string("game_discovery_categories");
    sharedInstance().getAction(path, &parameters, onSuccess, onFailure, 0, nullptr);
}

const platform::ClassInfo& VRApplicationDescriptionService::staticClass()
{
    return platform::defineClassOnce<VRApplicationDescriptionService, VRService>(
        "VRApplicationDescriptionService", [](platform::ClassInfo& cls) {
            VRServiceSingleton<VRApplicationDescriptionService>::addClassActions(cls);
            addShowRequest(cls, &VRApplicationDescriptionService::getShowWithId);
        });
}

void VRApplicationDescriptionService::initializeService()
{
    VRServiceSingleton<VRApplicationDescriptionService>::shared();
}

void VRApplicationDescriptionService::shutdownService()
{
    VRServiceSingleton<VRApplicationDescriptionService>::release();
}

VRApplicationDescriptionService& VRApplicationDescriptionService::sharedInstance()
{
    return VRServiceSingleton<VRApplicationDescriptionService>::shared();
}

void VRApplicationDescriptionService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("application_description", VRApplicationDescription::staticClass());
}

// Unlike a page name, the id has no fallback: it goes into the middle of the path, so callers must
// pass one that is not empty.
void VRApplicationDescriptionService::getShowWithId(const std::string& clientApplicationId, const VRDelegate& onSuccess,
                                                    const VRDelegate& onFailure)
{
    // The id in the path is the whole query, hence no parameters. get() passes a bare pointer that
    // carries no ownership, so getAction has to take its own hold on the data to use it after
    // returning.
    sharedInstance().getAction("client_applications/" + VRPathSegment::escaped(clientApplicationId) +
                                   "/application_descriptions.xml",
                               nullptr, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Downloaded Application Description").get());
}
