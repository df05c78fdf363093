// The help page.
#include "PageControllers/Settings/VRHelpController.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;

const ClassInfo& VRHelpController::staticClass()
{
    return defineClassOnce<VRHelpController, VRWebViewController>("VRHelpController");
}

namespace {
// Registered before main: the hub's help button opens it by name.
const bool s_bVRHelpControllerRegistered = (VRHelpController::staticClass(), true);
} // namespace
