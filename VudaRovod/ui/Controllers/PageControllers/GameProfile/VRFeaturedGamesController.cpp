// The developer's featured games page.
#include "PageControllers/GameProfile/VRFeaturedGamesController.h"

#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

// Registers a web page whose request names the running game, so that the service can answer for
// that game's developer.
const platform::ClassInfo& VRFeaturedGamesController::staticClass()
{
    return platform::defineClassOnce<VRFeaturedGamesController, VRWebViewController>("VRFeaturedGamesController");
}

std::vector<ZRURLRequestParameter> VRFeaturedGamesController::getParameters()
{
    std::vector<ZRURLRequestParameter> parameters;
    // The parameter is sent even when the program has no application id; its value is then empty.
    parameters.emplace_back("client_application_id", VudaRovod::clientApplicationId().value_or(""));
    return parameters;
}

namespace {
// Registered before main: opened by name.
const bool s_bVRFeaturedGamesControllerRegistered = (VRFeaturedGamesController::staticClass(), true);
} // namespace
