// The screen that asks for the player's Twitter password when the service needs it to post for
// the player: the password goes to the service (signed) as the Twitter credential; once it is
// accepted the chain goes on (VRExtendedCredentialController). Main thread only.
#pragma once

#include "ExtendedCredential/VRExtendedCredentialController.h"

#include "ControllerHelpers/VRFormControllerHelper.h"

#include "ui/ImageView.h"

class VRTwitterExtendedCredentialController : public VRFormControllerHelper, public VRExtendedCredentialController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kPath = "extended_credentials.xml";
    static constexpr int kPasswordTag = 1;
    static constexpr int kBackgroundTopCap = 120;

    VRTwitterExtendedCredentialController() = default;

    platform::ui::View* loadingView() const { return mLoadingView.get(); }
    void setLoadingView(platform::ui::View* view) { mLoadingView.reset(view); }
    platform::ui::ImageView* backgroundWindow() const { return mBackgroundWindow.get(); }
    void setBackgroundWindow(platform::ui::ImageView* view) { mBackgroundWindow.reset(view); }

    // Made from its interface file: the background picture stretched below its top 120 points.
    void awakeFromNib();

    std::string getFormSubmissionUrl() const override { return kPath; }
    std::string singularResourceName() const override { return "credential"; }
    void populateViewDataMap(VRViewDataMap& map) override { map.addFieldReference("password", kPasswordTag); }
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override;
    bool shouldUseOAuth() const override { return true; }
    void registerActionsNow() override {}
    void onSubmitForm(platform::Object* sender) override;
    void onPresentingErrorDialog() override;
    void onFormSubmitted() override;
    // Replies reach it in or out of a navigation controller.
    bool canReceiveCallbacksNow() const override { return true; }

private:
    platform::Ref<platform::ui::View> mLoadingView;
    platform::Ref<platform::ui::ImageView> mBackgroundWindow;
};
