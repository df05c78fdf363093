// Changing the e-mail address.
#include "AccountSetup/VRChangeEmailController.h"

#include "AccountSetup/VRAccountSetupBaseController.h"

#include "Credential/VRHttpBasicCredential.h"
#include "USer/VRUserService.h"
#include "VRPaginatedSeries.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Shows the account's current e-mail address and confirms a new one. Each appearance empties the
// entry field and asks the user service for the address of "me"; the answer comes back through one
// of two selectors, whose names must match those registered here. On submission the typed text is
// copied first, and that copy feeds both the field and the message page afterwards.
const ClassInfo& VRChangeEmailController::staticClass()
{
    return defineClassOnce<VRChangeEmailController, VRFormControllerHelper>(
        "VRChangeEmailController", [](ClassInfo& cls) {
            cls.action<&VRChangeEmailController::setCurrentEmailLabel>("setCurrentEmailLabel:");
            cls.action<&VRChangeEmailController::setNewEmailField>("setNewEmailField:");
            cls.action<&VRChangeEmailController::onEmailReceived>("onEmailReceived:withParam:");
            cls.action<&VRChangeEmailController::onEmailFailed>("onEmailFailed:withParam:");
        });
}

void VRChangeEmailController::viewWillAppear(bool bAnimated)
{
    VRFormControllerHelper::viewWillAppear(bAnimated);
    if (newEmailField)
        newEmailField->setText("");
    VRUserService::getEmailForUser(std::string("me"), VRDelegate(this, Selector::named("onEmailReceived:withParam:")),
                                   VRDelegate(this, Selector::named("onEmailFailed:withParam:")));
}

void VRChangeEmailController::onEmailReceived(Object* result, Object*)
{
    // The address is read from the first entry of the series. A result of another type, a first
    // entry that is no basic credential or a credential without an address empties the label; only
    // a failed request shows kEmailUnknown.
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
    const auto* credential = series != nullptr ? dynamic_cast<const VRHttpBasicCredential*>(series->objectAtIndex(0)) : nullptr;
    if (currentEmailLabel)
        currentEmailLabel->setText(credential != nullptr ? credential->m_sEmail.value_or("") : "");
}

void VRChangeEmailController::onEmailFailed(Object*, Object*)
{
    if (currentEmailLabel)
        currentEmailLabel->setText(kEmailUnknown);
}

void VRChangeEmailController::onBeforeFormSubmitted()
{
    // Tag 1 is the field that populateViewDataMap sends as "email", so the message later names the
    // text that was submitted.
    emailAttemptingToClaim = VRAccountSetupBaseController::textOfField(view(), 1);
}

void VRChangeEmailController::onFormSubmitted()
{
    if (newEmailField)
        newEmailField->setText(emailAttemptingToClaim);
    VudaRovod::reloadInactiveTabBars();
    VRAccountSetupBaseController::pushMessagePage(*this, "Change Email",
                                                  "Your email has been changed to\n" + emailAttemptingToClaim + ".");
}

namespace {
const bool s_bVRChangeEmailControllerRegistered = (VRChangeEmailController::staticClass(), true);
} // namespace
