// The help page.
#include "PageControllers/Settings/VRHelpController.h"

#include "objects/ClassRegistry.h"

using namespace platform;

const ClassInfo& VRHelpController::staticClass()
{
    static const ClassInfo& s_class =
        *ClassInfo::define<VRHelpController>("VRHelpController", VRWebViewController::staticClass());
    return s_class;
}

namespace {
// Registered before main: the hub's help button opens it by name.
const bool s_bRegistered = (VRHelpController::staticClass(), true);
} // namespace
