// Changing the password.
#include "AccountSetup/VRChangePasswordController.h"

#include "AccountSetup/VRAccountSetupBaseController.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Sends the old password, the new one and its confirmation, then reports the outcome. The tags 1,
// 2 and 3 tie the steps together: the same numbers name the submitted fields and pick the texts
// copied before submission. Each appearance empties the fields, and the copies are put back once
// the form has been submitted.
const ClassInfo& VRChangePasswordController::staticClass()
{
    return defineClassOnce<VRChangePasswordController, VRFormControllerHelper>(
        "VRChangePasswordController", [](ClassInfo& cls) {
            cls.action<&VRChangePasswordController::setOldPasswordField>("setOldPasswordField:");
            cls.action<&VRChangePasswordController::setPasswordField>("setPasswordField:");
            cls.action<&VRChangePasswordController::setPasswordConfirmationField>("setPasswordConfirmationField:");
        });
}

void VRChangePasswordController::populateViewDataMap(VRViewDataMap& map)
{
    map.addFieldReference("old_password", 1);
    map.addFieldReference("password", 2);
    map.addFieldReference("password_confirmation", 3);
}

void VRChangePasswordController::viewWillAppear(bool bAnimated)
{
    VRFormControllerHelper::viewWillAppear(bAnimated);
    // The three references may be null when the setters were not called, hence the check inside
    // the loop.
    for (TextField* field : {oldPasswordField.get(), passwordField.get(), passwordConfirmationField.get()})
        if (field != nullptr)
            field->setText("");
}

void VRChangePasswordController::onBeforeFormSubmitted()
{
    // These tags must stay in step with populateViewDataMap, or the copies would differ from what
    // was sent.
    oldPassword = VRAccountSetupBaseController::textOfField(view(), 1);
    password = VRAccountSetupBaseController::textOfField(view(), 2);
    passwordConfirmation = VRAccountSetupBaseController::textOfField(view(), 3);
}

void VRChangePasswordController::onFormSubmitted()
{
    if (oldPasswordField)
        oldPasswordField->setText(oldPassword);
    if (passwordField)
        passwordField->setText(password);
    if (passwordConfirmationField)
        passwordConfirmationField->setText(passwordConfirmation);
    // The message depends on the copies alone: with "abc" and an empty confirmation it says the
    // password has not been changed. The old password plays no part in the choice.
    const bool changed = !password.empty() && !passwordConfirmation.empty();
    VRAccountSetupBaseController::pushMessagePage(*this, "Change Password",
                                                  changed ? "Your password has been successfully changed!" : "Your password has not been changed.");
}

namespace {
const bool s_bVRChangePasswordControllerRegistered = (VRChangePasswordController::staticClass(), true);
} // namespace
