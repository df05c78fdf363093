// The e-mail log-in form ("VudaRovodAccountLogin"): an existing account's e-mail and password,
// or a new account made by a bootstrap, or another kind of account ("SelectAccountType").
#pragma once

#include "AccountSetup/VRAccountSetupBaseController.h"

#include "ui/ScrollView.h"

// Gives the shared account set-up code the answers particular to logging in by e-mail: the form is
// submitted to session.xml, its resource is called credential, and the controller pushed on
// completion is the standard logged-in one. The base class asks for these through the overrides,
// so changing a returned string changes the request and not just a label. The content view, scroll
// view and intro spacer are handed in through setters and held by the controller.
class VRVudaRovodAccountLoginController : public VRAccountSetupBaseController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kNewAccountErrorTitle = "Error";
    static constexpr const char* kNewAccountErrorMessage =
        "There was an error creating a new account. Please verify you are online and try again.";

    VRVudaRovodAccountLoginController() = default;

    // Like the two setters below, replaces the reference held here, so the earlier view is let go;
    // passing null leaves the controller without one.
    void setContentView(platform::ui::View* view) { contentView.reset(view); }
    void setScrollView(platform::ui::ScrollView* view) { scrollView.reset(view); }
    void setIntroFlowSpacer(platform::ui::View* view) { introFlowSpacer.reset(view); }
    void setHideIntroFlowSpacer(bool bHide);

    void cancelSetup() override;
    void createNewAccount();
    void usedOtherAccountType();
    void newAccountCreated(platform::Object*, platform::Object*);
    void newAccountFailed(platform::Object*, platform::Object*);

    std::string getFormSubmissionUrl() const override { return "session.xml"; }
    std::string singularResourceName() const override { return "credential"; }
    void populateViewDataMap(VRViewDataMap& map) override;
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override;
    platform::Ref<platform::ui::ViewController> controllerToPushOnCompletion() override { return getStandardLoggedInController(); }
    void viewWillAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;

private:
    platform::Ref<platform::ui::View> contentView;
    platform::Ref<platform::ui::ScrollView> scrollView;
    platform::Ref<platform::ui::View> introFlowSpacer;
};
