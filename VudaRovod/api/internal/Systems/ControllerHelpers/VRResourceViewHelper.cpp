// A view bound to one server resource.
#include "ControllerHelpers/VRResourceViewHelper.h"

#include "objects/ClassDefinition.h"
#include "ui/Assertion.h"

#include <cstdio>

using namespace platform;

// Registers the view class with its "changeResource:" action, stores a new resource and passes it
// to onResourceChanged, whose base version reports the missing override.
const ClassInfo& VRResourceViewHelper::staticClass()
{
    return defineClassOnce<VRResourceViewHelper, ui::View>("VRResourceViewHelper", [](ClassInfo& cls) {
        cls.action<&VRResourceViewHelper::changeResource>("changeResource:");
    });
}

void VRResourceViewHelper::changeResource(VRResource* resource)
{
    // Stored before the hook runs, so an override that calls resource() already sees the new
    // object.
    mResource = Ref<VRResource>(resource);
    onResourceChanged(resource);
}

void VRResourceViewHelper::onResourceChanged(VRResource*)
{
    char message[256];
    std::snprintf(message, sizeof message, "Controller '%s' forgot to override '%s'", classInfo().name().c_str(),
                  "onResourceChanged:");
    ui::AssertionHandler::fail(__FILE__, __LINE__, message);
}
