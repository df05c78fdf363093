// Unlinking Twitter or Facebook from the account ("RemoveCredential", set up by the settings
// entry's setupForTwitter or setupForFacebook): what is lost, and the button. Without an e-mail
// credential a sheet warns first that the account cannot be recovered then. Once removed, a
// picture the network supplied is cleared and the page goes back.
#pragma once

#include "PageControllers/Settings/VRAccountRemovalForm.h"

#include "CustomViews/VRDefaultButton.h"

#include "ui/Label.h"

#include <string>

class VRRemoveCredentialController : public VRAccountRemovalForm {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTwitterType = "TwitterCredential";
    static constexpr const char* kFacebookType = "FbconnectCredential";

    VRRemoveCredentialController() = default;

    void setupForTwitter();
    void setupForFacebook();

    const std::string& credentialType() const { return mCredentialType; }
    const std::string& credentialSpokenName() const { return mCredentialSpokenName; }
    void setCredentialType(std::string type) { mCredentialType = std::move(type); }
    void setCredentialSpokenName(std::string name) { mCredentialSpokenName = std::move(name); }
    const VRDelegate& submittedDelegate() const { return mSubmittedDelegate; }
    void setSubmittedDelegate(const VRDelegate& delegate) { mSubmittedDelegate = delegate; }

    platform::ui::Label* warningText() const { return mWarningText.get(); }
    platform::ui::Label* warningTextTwo() const { return mWarningTextTwo.get(); }
    platform::ui::Label* headerTitle() const { return mHeaderTitle.get(); }
    VRDefaultButton* submitButton() const { return mSubmitButton.get(); }
    void setWarningText(platform::ui::Label* label) { mWarningText.reset(label); }
    void setWarningTextTwo(platform::ui::Label* label) { mWarningTextTwo.reset(label); }
    void setHeaderTitle(platform::ui::Label* label) { mHeaderTitle.reset(label); }
    void setSubmitButton(VRDefaultButton* button) { mSubmitButton.reset(button); }

    // The button: submits, after the warning sheet when there is no e-mail credential.
    void onSubmitPressed();
    void _logoutFacebookSession(platform::Object*);

    std::string getFormSubmissionUrl() const override { return "users_credentials/remove.xml"; }
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override;
    void onFormSubmitted() override;
    void viewWillAppear(bool bAnimated) override;

protected:
    // Continue removes the credential; Go Back leaves the page.
    void warningAnswered(bool bContinue) override;

private:
    void setUp(const char* type, const char* spokenName, const char* title);
    // The title on the page, its header and its button.
    void showTitle();

    std::string mCredentialType;
    std::string mCredentialSpokenName;
    std::string mTitle;  // the header's and the button's
    VRDelegate mSubmittedDelegate;
    platform::Ref<platform::ui::Label> mWarningText;
    platform::Ref<platform::ui::Label> mWarningTextTwo;
    platform::Ref<platform::ui::Label> mHeaderTitle;
    platform::Ref<VRDefaultButton> mSubmitButton;
};
