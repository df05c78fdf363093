// Menu pages.
#include "ControllerHelpers/VRTableStaticControllerHelper.h"

#include "objects/ClassDefinition.h"

using namespace platform;

// Builds a page's sections once from code, with no request involved. viewDidLoad runs the base
// class first and then stores what buildTableSectionDescriptions returns, so a derived page
// describes its menu by overriding that one method.
const ClassInfo& VRTableStaticControllerHelper::staticClass()
{
    return defineClassOnce<VRTableStaticControllerHelper, VRTableControllerHelper>("VRTableStaticControllerHelper");
}

VRTableControllerHelper::Sections VRTableStaticControllerHelper::buildTableSectionDescriptions()
{
    forgotToOverride("buildTableSectionDescriptions");
    return {};
}

void VRTableStaticControllerHelper::viewDidLoad()
{
    VRTableControllerHelper::viewDidLoad();
    setSections(buildTableSectionDescriptions());
}

namespace {
// Registered before main: pages made by name derive from the class.
const bool s_bVRTableStaticControllerHelperRegistered = (VRTableStaticControllerHelper::staticClass(), true);
} // namespace
