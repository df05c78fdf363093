// The dashboard's image picker.
#include "PageControllers/Settings/VRCustomImagePickerController.h"

#include "Common/VRRootController.h"

#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Presents an image picker modally and takes it away again. Showing tries the dashboard's
// VRRootController, then the root as a plain ViewController, then the given page, and does nothing
// when there is none. Hiding follows the same split: through the shell if the shell holds this
// picker, otherwise through the picker's own modal dismissal.
const ClassInfo& VRCustomImagePickerController::staticClass()
{
    return defineClassOnce<VRCustomImagePickerController, ImagePickerController>("VRCustomImagePickerController");
}

void VRCustomImagePickerController::show(ViewController* page)
{
    Object* root = VudaRovod::getRootController();
    if (auto* shell = dynamic_cast<VRRootController*>(root)) {
        shell->presentModal(this, true);
        return;
    }
    auto* presenter = dynamic_cast<ViewController*>(root);
    if (presenter == nullptr)
        presenter = page;
    if (presenter != nullptr)
        presenter->presentModalViewController(this, true);
}

void VRCustomImagePickerController::hide()
{
    // Comparing with currentModal keeps the shell from dismissing some other page when this picker
    // is not the one it shows.
    if (auto* shell = dynamic_cast<VRRootController*>(VudaRovod::getRootController());
        shell != nullptr && shell->currentModal() == this) {
        shell->dismissModal(true);
        return;
    }
    if (isPresentedModally())
        dismissModalViewControllerAnimated(true);
}

namespace {
const bool s_bVRCustomImagePickerControllerRegistered = (VRCustomImagePickerController::staticClass(), true);
} // namespace
