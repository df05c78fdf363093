// Removing the account from this device ("RemoveDeviceFromAccount"): a warning that says whether
// the account can be recovered (with an e-mail credential it can; without one a sheet warns
// first, and Go Back returns to the settings), and the button that removes it and logs out.
#pragma once

#include "PageControllers/Settings/VRAccountRemovalForm.h"

#include "ui/Label.h"

class VRRemoveDeviceFromAccountController : public VRAccountRemovalForm {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kRecoverable =
        "You are about to remove your account from this device and log out. You will be able to log in to this account "
        "at any time with the email address and password you used to secure this account.";
    static constexpr const char* kUnrecoverable =
        "You are about to remove your account from this device and log out. You will not be able to recover your account "
        "unless you first secure it in the Settings tab!";
    static constexpr const char* kSheetWarning =
        "Warning! Your account will be lost and you will not be able to recover it. Tap 'Go Back' to return to the "
        "Settings tab and choose 'Secure Account'.";

    VRRemoveDeviceFromAccountController() = default;

    platform::ui::Label* warningText() const { return mWarningText.get(); }
    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    void setWarningText(platform::ui::Label* label) { mWarningText.reset(label); }
    void setTitleLabel(platform::ui::Label* label) { mTitleLabel.reset(label); }

    std::string getFormSubmissionUrl() const override { return "users/remove_from_device.xml"; }
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override;
    void onFormSubmitted() override;
    void viewWillAppear(bool bAnimated) override;

protected:
    // Go Back returns to the settings; Continue leaves the page for the player to submit.
    void warningAnswered(bool bContinue) override;

private:
    platform::Ref<platform::ui::Label> mWarningText;
    platform::Ref<platform::ui::Label> mTitleLabel;
};
