// A game's description page.
#include "PageControllers/GameProfile/VRApplicationDescriptionController.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "PageControllers/VRPageHelpers.h"
#include "Services/Bases/VRPathSegment.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"

using namespace platform;
using namespace platform::ui;

// Describes the class to the object system: one class action to open the page and two setters,
// which links can reach. Each takes loose objects and turns them into plain strings, with an
// absent value becoming "", so the members never have to represent null.
const ClassInfo& VRApplicationDescriptionController::staticClass()
{
    return defineClassOnce<VRApplicationDescriptionController, VRWebViewController>(
        "VRApplicationDescriptionController", [](ClassInfo& cls) {
            cls.addClassAction(Selector::named("applicationDescriptionForId:appBannerPlacement:"),
                               [](const ClassInfo&, Object* id, Object* placement) {
                                   return Ref<Object>(applicationDescriptionForId(VRPageHelpers::optionalText(id).value_or(""),
                                                                                  VRPageHelpers::optionalText(placement).value_or("")));
                               });
            // A game from a link: "vudarovod://controller/ApplicationDescription?resourceId=88".
            cls.addAction(Selector::named("setResourceId:"), [](Object& self, Object* id, Object*) {
                static_cast<VRApplicationDescriptionController&>(self).setResourceId(VRPageHelpers::optionalText(id).value_or(""));
                return Ref<Object>();
            });
            cls.addAction(Selector::named("setAppBannerPlacement:"), [](Object& self, Object* placement, Object*) {
                static_cast<VRApplicationDescriptionController&>(self).setAppBannerPlacement(
                    VRPageHelpers::optionalText(placement).value_or(""));
                return Ref<Object>();
            });
            // A link can set the members through these two selectors, which have to match the
            // names given to addAction above. With resourceId=88 the page ends up asking for
            // "client_applications/88/application_descriptions.iphone".
            VRControllerLoader::registerParameterSetter(cls, "setResourceId:");
            VRControllerLoader::registerParameterSetter(cls, "setAppBannerPlacement:");
        });
}

// Loads the page by name and fills in both values before handing it back, so they are in place
// when the request is built. It does not push the page; that is left to the caller. The result is
// null when nothing was loaded or the loaded page is of another class.
Ref<VRApplicationDescriptionController> VRApplicationDescriptionController::applicationDescriptionForId(const std::string& applicationId,
                                                                                                       const std::string& placement)
{
    Ref<ViewController> loaded = VRControllerLoader::load("ApplicationDescription", nullptr);
    Ref<VRApplicationDescriptionController> page(dynamic_cast<VRApplicationDescriptionController*>(loaded.get()));
    if (page) {
        page->setResourceId(applicationId);
        page->setAppBannerPlacement(placement);
    }
    return page;
}

// The id is escaped because it stands as a single segment in the middle of the path.
std::string VRApplicationDescriptionController::getAction()
{
    return "client_applications/" + VRPathSegment::escaped(mResourceId) + "/application_descriptions.iphone";
}

std::vector<ZRURLRequestParameter> VRApplicationDescriptionController::getParameters()
{
    std::vector<ZRURLRequestParameter> parameters;
    // Without a placement the parameter is left out altogether rather than sent empty.
    if (!mAppBannerPlacement.empty())
        parameters.emplace_back("app_banner_placement", mAppBannerPlacement);
    return parameters;
}

namespace {
// Registered before main: the pages that offer a game open it by name.
const bool s_bVRApplicationDescriptionControllerRegistered = (VRApplicationDescriptionController::staticClass(), true);
} // namespace
