// The feature API base's class actions.
#include "VRFeatureAPI.h"

#include "objects/ClassDefinition.h"
#include "ui/Assertion.h"

namespace {

// Registers the feature API base's class actions by name, so a create or destroy request can be
// sent to a class record. The settings variant forwards to the plain create action of the
// receiving class, while the base's own create and destroy actions only raise an assertion and
// yield null.
platform::Ref<platform::Object> mustBeOverridden(const platform::ClassInfo&, platform::Object*, platform::Object*)
{
    platform::ui::AssertionHandler::fail(__FILE__, __LINE__, "This method must be overriden!");
    return nullptr;
}

} // namespace

const platform::ClassInfo& VRFeatureAPI::staticClass()
{
    return platform::defineClassOnce<VRFeatureAPI, platform::Object>("VRFeatureAPI", [](platform::ClassInfo& cls) {
        cls.addClassAction(platform::Selector::named("createSharedInstance"), mustBeOverridden);
        cls.addClassAction(platform::Selector::named("destroySharedInstance"), mustBeOverridden);
        // The receiver is passed on, so a subclass's own create action runs; a settings argument
        // that is not a dictionary arrives as null.
        cls.addClassAction(platform::Selector::named("createSharedInstanceWithSettings:"),
                           [](const platform::ClassInfo& receiver, platform::Object* settings, platform::Object*) {
                               createSharedInstanceWithSettings(receiver, dynamic_cast<platform::Dictionary*>(settings));
                               return platform::Ref<platform::Object>();
                           });
    });
}

void VRFeatureAPI::createSharedInstanceWithSettings(const platform::ClassInfo& cls, platform::Dictionary*)
{
    // The settings go no further than here: the create action is sent without arguments.
    cls.performClassAction(platform::Selector::named("createSharedInstance"));
}
