// Menu pages.
#include "ControllerHelpers/VRTableStaticControllerHelper.h"

using namespace platform;

const ClassInfo& VRTableStaticControllerHelper::staticClass()
{
    static const ClassInfo& s_class = *ClassInfo::define<VRTableStaticControllerHelper>(
        "VRTableStaticControllerHelper", VRTableControllerHelper::staticClass());
    return s_class;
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
const bool s_bRegistered = (VRTableStaticControllerHelper::staticClass(), true);
} // namespace
