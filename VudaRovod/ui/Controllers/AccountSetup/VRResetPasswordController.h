// Asking for a new password: the service makes one and mails it to the address it has on file.
#pragma once

#include "AccountSetup/VRAccountChangeForm.h"

class VRResetPasswordController : public VRAccountChangeForm {
    PLATFORM_OBJECT_CLASS()
public:
    VRResetPasswordController() = default;

    std::string getFormSubmissionUrl() const override { return "support/do_pw_reset.xml"; }
    std::string singularResourceName() const override { return "credential"; }
    // The last logged-in user's id, not "me": the form serves a player who may not be logged in.
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override;
    void onFormSubmitted() override;
};
