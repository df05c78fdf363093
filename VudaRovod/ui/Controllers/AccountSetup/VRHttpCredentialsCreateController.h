// Securing the account with an e-mail and password ("HttpCredentialsCreate"): adds the credential
// to the logged-in account, so that the player may log in from any device.
#pragma once

#include "AccountSetup/VRAccountSetupBaseController.h"

class VRHttpCredentialsCreateController : public VRAccountSetupBaseController {
    PLATFORM_OBJECT_CLASS()
public:
    VRHttpCredentialsCreateController() { setAddingAdditionalCredential(true); }

    std::string getFormSubmissionUrl() const override { return "users_credentials.xml"; }
    std::string singularResourceName() const override { return "credential"; }
    void populateViewDataMap(VRViewDataMap& map) override;
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override;
    void onFormSubmitted() override;
    platform::Ref<platform::ui::ViewController> controllerToPushOnCompletion() override;
};
