// A view bound to one server resource.
#include "ControllerHelpers/VRResourceViewHelper.h"

#include "ui/Assertion.h"

#include <cstdio>

using namespace platform;

const ClassInfo& VRResourceViewHelper::staticClass()
{
    static const ClassInfo& s_class = *[] {
        ClassInfo* cls = ClassInfo::define<VRResourceViewHelper>("VRResourceViewHelper", ui::View::staticClass());
        cls->action<&VRResourceViewHelper::changeResource>("changeResource:");
        return cls;
    }();
    return s_class;
}

void VRResourceViewHelper::changeResource(VRResource* resource)
{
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
