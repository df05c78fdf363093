// The Twitter form ("TwitterAccountLogin"): logs in with the Twitter name and password that
// secure an account, or connects Twitter to the logged-in account (setupForConnectTwitter), with
// the choice of posting to the stream.
#pragma once

#include "AccountSetup/VRAccountSetupBaseController.h"

#include "ui/Button.h"
#include "ui/Switch.h"

// Serves two tasks with one form, told apart by the base's addingAdditionalCredential flag, which
// the methods read afresh on each call instead of keeping a copy. The loader or layout hands in
// the views through the setters, and viewWillAppear then arranges them for the task at hand.
class VRTwitterAccountLoginController : public VRAccountSetupBaseController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kConnectInfo = "Connect Twitter to find friends with VudaRovod and import your profile picture.";
    static constexpr const char* kLoginInfo = "Enter the Twitter credentials you used to secure your VudaRovod account.";

    VRTwitterAccountLoginController() = default;

    // Call this before the form is shown or submitted: the address, loading text, hidden
    // parameters and closing page all follow the flag, and changing it midway would mix the two
    // tasks.
    void setupForConnectTwitter() { setAddingAdditionalCredential(true); }

    void setStreamIntegrationSwitch(platform::ui::Switch* control) { streamIntegrationSwitch.reset(control); }
    void setStreamIntegrationLabel(platform::ui::Label* label) { streamIntegrationLabel.reset(label); }
    void setSubmitButton(platform::ui::Button* button) { submitButton.reset(button); }
    void setContentView(platform::ui::View* view) { contentView.reset(view); }
    void setIntegrationInfoLabel(platform::ui::Label* label) { integrationInfoLabel.reset(label); }
    platform::ui::Label* integrationInfo() const { return integrationInfoLabel.get(); }
    platform::ui::Switch* streamSwitch() const { return streamIntegrationSwitch.get(); }

    // Connecting adds to the user's credentials, while logging in asks for a session.
    std::string getFormSubmissionUrl() const override { return addingAdditionalCredential() ? "users_credentials.xml" : "session.xml"; }
    // The same name for both tasks, whereas the Facebook form switches to "users_credential" when
    // connecting.
    std::string singularResourceName() const override { return "credential"; }
    std::string getLoadingScreenText() const override
    {
        return addingAdditionalCredential() ? "Connecting To Twitter" : "Logging In To VudaRovod";
    }
    void populateViewDataMap(VRViewDataMap& map) override;
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override;
    void onFormSubmitted() override;
    platform::Ref<platform::ui::ViewController> controllerToPushOnCompletion() override;
    void viewWillAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;

private:
    // Null until its setter is called; the code checks the switch and the two labels before using
    // them, so a layout may leave them out.
    platform::Ref<platform::ui::Switch> streamIntegrationSwitch;
    platform::Ref<platform::ui::Label> streamIntegrationLabel;
    platform::Ref<platform::ui::Button> submitButton;
    platform::Ref<platform::ui::View> contentView;
    platform::Ref<platform::ui::Label> integrationInfoLabel;
};
