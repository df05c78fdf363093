// A news item's page.
#include "PageControllers/GameDiscovery/VRGameDiscoveryNewsItemController.h"

#include "Services/Bases/VRPathSegment.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;

// Builds the web address of one news item's page: setNewsItem() stores the item and getAction()
// turns its id into a path, so the item must be set before the address is asked for.
const ClassInfo& VRGameDiscoveryNewsItemController::staticClass()
{
    return defineClassOnce<VRGameDiscoveryNewsItemController, VRWebViewController>(
        "VRGameDiscoveryNewsItemController", [](ClassInfo& cls) {
            cls.action<&VRGameDiscoveryNewsItemController::setNewsItem>("setNewsItem:");
        });
}

void VRGameDiscoveryNewsItemController::setNewsItem(Object* item)
{
    mNewsItem.reset(dynamic_cast<VRGameDiscoveryNewsItem*>(item));
}

std::string VRGameDiscoveryNewsItemController::getAction()
{
    // The id is escaped because it becomes one segment of the path. An id of 42 gives
    // "game_discovery_news_items/42.iphone".
    const std::string id = mNewsItem ? mNewsItem->resourceId() : std::string();
    return "game_discovery_news_items/" + VRPathSegment::escaped(id) + ".iphone";
}

namespace {
// Registered before main: the games lists make it by name for a news item row.
const bool s_bVRGameDiscoveryNewsItemControllerRegistered = (VRGameDiscoveryNewsItemController::staticClass(), true);
} // namespace
