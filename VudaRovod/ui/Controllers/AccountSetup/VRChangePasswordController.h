// Changing the password: the old one, the new one and its confirmation, and a message page
// saying whether it changed.
#pragma once

#include "AccountSetup/VRAccountChangeForm.h"

#include "ui/TextField.h"

// Describes the password form and keeps two views of its input: references to the three text
// fields, used to empty and refill them, and three strings holding what was typed at the moment of
// submission. The strings are filled by onBeforeFormSubmitted and read by onFormSubmitted, so that
// order matters.
class VRChangePasswordController : public VRAccountChangeForm {
    PLATFORM_OBJECT_CLASS()
public:
    VRChangePasswordController() = default;

    void setOldPasswordField(platform::ui::TextField* field) { oldPasswordField.reset(field); }
    void setPasswordField(platform::ui::TextField* field) { passwordField.reset(field); }
    void setPasswordConfirmationField(platform::ui::TextField* field) { passwordConfirmationField.reset(field); }

    std::string getFormSubmissionUrl() const override { return "http_basic_credentials/update_password.xml"; }
    std::string singularResourceName() const override { return "http_basic_credential"; }
    void populateViewDataMap(VRViewDataMap& map) override;
    void onBeforeFormSubmitted() override;
    void onFormSubmitted() override;
    void viewWillAppear(bool bAnimated) override;

private:
    platform::Ref<platform::ui::TextField> oldPasswordField;
    platform::Ref<platform::ui::TextField> passwordField;
    platform::Ref<platform::ui::TextField> passwordConfirmationField;
    // The three copies stay in memory after the submission, until the next one overwrites them or
    // the controller goes away.
    std::string oldPassword;
    std::string password;
    std::string passwordConfirmation;
};
