// The screen that asks the player to log in to Facebook and to grant "publish_stream" when the
// service needs that to post for the player: its log-in button opens the login dialog; once the
// player has logged in, the permission dialog asks; once that is granted the credential goes to
// the service (unsigned, as a log-in form's does) and the chain goes on
// (VRExtendedCredentialController). Failures leave the screen open for another try. Main thread
// only.
#pragma once

#include "AccountSetup/VRFacebookAccountController.h"
#include "ExtendedCredential/VRExtendedCredentialController.h"

#include "FBLink/Dialogs/FBPermissionDialog.h"

class VRFacebookExtendedCredentialController : public VRFacebookAccountController, public VRExtendedCredentialController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kPath = "extended_credentials.xml";
    static constexpr const char* kPermission = "publish_stream";
    static constexpr double kLoadingFade = 0.25;

    VRFacebookExtendedCredentialController();
    ~VRFacebookExtendedCredentialController() override;

    platform::ui::View* customLoadingView() const { return mCustomLoadingView.get(); }
    void setCustomLoadingView(platform::ui::View* view) { mCustomLoadingView.reset(view); }
    FBPermissionDialog* permissionDialog() const { return mPermissionDialog.get(); }

    // The player's log-in: the login dialog, unless one is held.
    void login() { promptToLogin(); }
    void showExtendedPermissionsDialog();

    // FBSessionDelegate: the login is kept and the permission is asked for; the login dialog,
    // which finishes by itself, stays held.
    void sessionDidLogin(FBSession& session, uint64_t uid) override;
    // FBDialogDelegate: only the permission dialog's success submits; a cancel in either dialog
    // lets go of the login dialog, and the screen waits for another log-in.
    void dialogDidSucceed(FBDialog& dialog) override;
    void dialogDidCancel(FBDialog& dialog) override;
    // The alert only: the screen stays.
    void displayError(const std::string& message) override;
    // The screen's own loading view fades in and out while the credential is sent (the standard
    // loading screen is not used here; by name, "showLoadingScreen" and "hideLoadingScreen" are
    // these).
    void showCustomLoading() { fadeCustomLoading(true); }
    void hideCustomLoading() { fadeCustomLoading(false); }

    std::string getFormSubmissionUrl() const override { return kPath; }
    std::string singularResourceName() const override { return "credential"; }
    std::string getLoadingScreenText() const override { return "Submitting"; }
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override;
    bool shouldShowLoadingScreenWhileSubmitting() const override { return false; }
    void onSubmitForm(platform::Object* sender) override;
    void onPresentingErrorDialog() override;
    void onFormSubmitted() override;
    // Replies reach it in or out of a navigation controller.
    bool canReceiveCallbacksNow() const override { return true; }

private:
    void releasePermissionDialog();
    void fadeCustomLoading(bool bShown);

    platform::Ref<platform::ui::View> mCustomLoadingView;
    platform::Ref<FBPermissionDialog> mPermissionDialog;
};
