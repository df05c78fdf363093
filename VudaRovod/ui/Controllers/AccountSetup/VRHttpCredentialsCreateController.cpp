// Securing the account.
#include "AccountSetup/VRHttpCredentialsCreateController.h"

#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Registers the class by name under the account setup base, so the screen can be found at run
// time. The constructor has already marked the form as adding a credential, so nothing below has a
// log-in case.
const ClassInfo& VRHttpCredentialsCreateController::staticClass()
{
    return defineClassOnce<VRHttpCredentialsCreateController, VRAccountSetupBaseController>(
        "VRHttpCredentialsCreateController");
}

void VRHttpCredentialsCreateController::populateViewDataMap(VRViewDataMap& map)
{
    map.addFieldReference("email", 2);
    map.addFieldReference("password", 3);
    map.addFieldReference("password_confirmation", 4);
}

void VRHttpCredentialsCreateController::addHiddenParameters(VRHttpNestedQueryStringWriter& writer)
{
    // The same type string that the known credentials table pairs with this form.
    addCredentialParameters(writer, "http_basic");
}

void VRHttpCredentialsCreateController::onFormSubmitted()
{
    // Set before the base handler runs, so that whatever it opens next already sees the account as
    // having a password.
    VudaRovod::setLoggedInUserHasHttpBasicCredential(true);
    VRAccountSetupBaseController::onFormSubmitted();
}

Ref<ViewController> VRHttpCredentialsCreateController::controllerToPushOnCompletion()
{
    return messagePage("Account Secured", "Secure Account", "Your account is secured! You may now login from any device.");
}

namespace {
// The comma expression calls staticClass for its effect and keeps true; the call runs during
// static initialisation.
const bool s_bVRHttpCredentialsCreateControllerRegistered = (VRHttpCredentialsCreateController::staticClass(), true);
} // namespace
