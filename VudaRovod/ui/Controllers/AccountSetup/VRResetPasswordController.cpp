// Asking for a new password.
#include "AccountSetup/VRResetPasswordController.h"

#include "AccountSetup/VRAccountSetupBaseController.h"

#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Registers the form by name at start-up, through the constant at the end of the file. On submit
// it sends the remembered user id as a hidden parameter, then shows a message page.
const ClassInfo& VRResetPasswordController::staticClass()
{
    return defineClassOnce<VRResetPasswordController, VRFormControllerHelper>("VRResetPasswordController");
}

void VRResetPasswordController::addHiddenParameters(VRHttpNestedQueryStringWriter& writer)
{
    writer.addAsciiParameter("id", VudaRovod::lastLoggedInUserId());
}

void VRResetPasswordController::onFormSubmitted()
{
    // The form is handed over explicitly and the page is pushed right here, whereas the account
    // setup forms return theirs from controllerToPushOnCompletion.
    VRAccountSetupBaseController::pushMessagePage(*this, "Password Reset",
        "We generated a new password and sent an email to the address we have on file. It should be there in a few minutes.");
}

namespace {
const bool s_bVRResetPasswordControllerRegistered = (VRResetPasswordController::staticClass(), true);
} // namespace
