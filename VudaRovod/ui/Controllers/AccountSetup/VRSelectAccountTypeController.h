// The choice of another kind of account to log in with ("SelectAccountType"): Twitter or
// Facebook, each opening its log-in form with this flow's cancel and completion delegates.
#pragma once

#include "AccountSetup/VRAccountSetupBaseController.h"

#include "CustomViews/VRDefaultButton.h"

class VRSelectAccountTypeController : public VRAccountSetupBaseController {
    PLATFORM_OBJECT_CLASS()
public:
    VRSelectAccountTypeController() = default;

    void setSocialNetworkNotice(platform::ui::Label* label) { socialNetworkNotice.reset(label); }
    void setVudaRovodNotice(platform::ui::Label* label) { vudaRovodNotice.reset(label); }
    void setTwitterButton(platform::ui::Button* button) { twitterButton.reset(button); }
    void setFacebookButton(platform::ui::Button* button) { facebookButton.reset(button); }

    // "%@AccountLogin" with the network's name.
    void twitterButtonPressed() { pushAccountForm("TwitterAccountLogin"); }
    void facebookButtonPressed() { pushAccountForm("FacebookAccountLogin"); }

    std::string getFormSubmissionUrl() const override { return ""; }
    std::string singularResourceName() const override { return ""; }
    void onFormSubmitted() override {}
    void viewWillAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;

private:
    platform::Ref<platform::ui::Label> socialNetworkNotice;
    platform::Ref<platform::ui::Label> vudaRovodNotice;
    platform::Ref<platform::ui::Button> twitterButton;
    platform::Ref<platform::ui::Button> facebookButton;
};
