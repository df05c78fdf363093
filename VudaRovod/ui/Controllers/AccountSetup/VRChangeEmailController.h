// Changing the account's e-mail address: the current one shown, the new one submitted, and a
// message page telling the new address.
#pragma once

#include "AccountSetup/VRAccountChangeForm.h"

#include "ui/Label.h"
#include "ui/TextField.h"

// Binds the e-mail form to its resource and holds what has to survive a submission. The text field
// at tag 1 is sent as "email", and the same text is kept in emailAttemptingToClaim between
// onBeforeFormSubmitted and onFormSubmitted. The label and field arrive through the setters, and
// the code that uses them accepts either being absent.
class VRChangeEmailController : public VRAccountChangeForm {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kEmailUnknown = "error getting email for user";

    VRChangeEmailController() = default;

    void setCurrentEmailLabel(platform::ui::Label* label) { currentEmailLabel.reset(label); }
    void setNewEmailField(platform::ui::TextField* field) { newEmailField.reset(field); }
    platform::ui::Label* currentEmail() const { return currentEmailLabel.get(); }

    void onEmailReceived(platform::Object* result, platform::Object*);
    void onEmailFailed(platform::Object*, platform::Object*);

    std::string getFormSubmissionUrl() const override { return "http_basic_credentials/update_email.xml"; }
    std::string singularResourceName() const override { return "http_basic_credential"; }
    void populateViewDataMap(VRViewDataMap& map) override { map.addFieldReference("email", 1); }
    void onBeforeFormSubmitted() override;
    void onFormSubmitted() override;
    void viewWillAppear(bool bAnimated) override;

private:
    platform::Ref<platform::ui::Label> currentEmailLabel;
    platform::Ref<platform::ui::TextField> newEmailField;
    // Written just before each submission; empty until then.
    std::string emailAttemptingToClaim;
};
