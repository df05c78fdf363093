// The developer's featured games page.
#include "PageControllers/GameProfile/VRFeaturedGamesController.h"

#include "VudaRovod.h"

#include "objects/ClassRegistry.h"

const platform::ClassInfo& VRFeaturedGamesController::staticClass()
{
    static const platform::ClassInfo& s_class =
        *platform::ClassInfo::define<VRFeaturedGamesController>("VRFeaturedGamesController", VRWebViewController::staticClass());
    return s_class;
}

std::vector<ZRURLRequestParameter> VRFeaturedGamesController::getParameters()
{
    std::vector<ZRURLRequestParameter> parameters;
    parameters.emplace_back("client_application_id", VudaRovod::clientApplicationId().value_or(""));
    return parameters;
}

namespace {
// Registered before main: opened by name.
const bool s_bRegistered = (VRFeaturedGamesController::staticClass(), true);
} // namespace
