// The Facebook forms: the login service's dialog opens as the form appears; once the player has
// logged in there, the form sends the Facebook user id and session key to log in with them
// ("FacebookAccountLogin") or to connect Facebook to the logged-in account. Failures of the
// dialog show "Facebook Link Error" and leave the form; links the dialog would open elsewhere
// are asked about first.
#pragma once

#include "AccountSetup/VRAccountSetupBaseController.h"
#include "AccountSetup/VRFBDialog.h"

#include "FBLink/FBRequest.h"
#include "FBLink/FBSession.h"

#include "ui/AlertView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Switch.h"

#include <cstdint>
#include <string>

// A view that hands touches to its first subview and keeps itself in front while it has one
// (behind everything when it has none).
class VRUIInvisibleKeyboardTrap : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    VRUIInvisibleKeyboardTrap() = default;
    platform::ui::View* hitTest(platform::ui::Point point) override;
    bool pointInside(platform::ui::Point point) const override;
    void didAddSubview(platform::ui::View* subview) override;
    void willRemoveSubview(platform::ui::View* subview) override;
};

class VRFacebookAccountController : public VRAccountSetupBaseController,
                                    public FBSessionDelegate,
                                    public FBDialogDelegate,
                                    public FBRequestDelegate,
                                    public platform::ui::AlertViewDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kLinkErrorTitle = "Facebook Link Error";
    static constexpr const char* kPermissionsText =
        "Unable to get your name from Facebook. Please make sure the proper permissions are set on your profile at ";
    static constexpr const char* kFailureIcon = "VudaRovodStatusIconNotificationFailure.png";
    static constexpr const char* kSuccessIcon = "VudaRovodStatusIconNotificationSuccess.png";

    VRFacebookAccountController() = default;
    ~VRFacebookAccountController() override;

    uint64_t fbuid() const { return m_nFbuid; }
    FBSession* fbSession() const { return m_pFbSession.get(); }
    VRFBDialog* loginDialog() const { return m_pLoginDialog.get(); }
    const std::string& urlToLaunch() const { return m_sUrlToLaunch; }
    bool skipLoginOnAppear() const { return m_bSkipLoginOnAppear; }
    void setSkipLoginOnAppear(bool bSkip) { m_bSkipLoginOnAppear = bSkip; }
    void setFbLoggedInStatusImageView(platform::ui::ImageView* view) { fbLoggedInStatusImageView.reset(view); }
    platform::ui::ImageView* statusImageView() const { return fbLoggedInStatusImageView.get(); }
    void setInvisibleKeyboardTrap(platform::ui::View* view) { invisibleKeyboardTrap.reset(view); }

    // Logs the current session out and opens the dialog for a new one (nothing while one is open).
    void promptToLogin();
    void closeLoginDialog();
    // Releases the dialog, shows "Facebook Link Error" with the message and leaves the form.
    virtual void displayError(const std::string& message);
    // Hooks kept for screens that worked around old web views: nothing to do here.
    void setupFixForBrokenWebKit() {}
    void cleanFixForBrokenWebKit() {}
    // Whether the player lets the link post to the stream (YES unless a form asks).
    virtual bool streamIntegrationEnabled() const { return true; }

    // FBSessionDelegate
    void sessionDidLogin(FBSession& session, uint64_t uid) override;
    // FBDialogDelegate
    void dialogDidCancel(FBDialog& dialog) override;
    void dialogDidFailWithError(FBDialog& dialog, const FBError& error) override;
    bool dialogShouldOpenURLInExternalBrowser(FBDialog& dialog, const std::string& url) override;
    // FBRequestDelegate
    void requestDidFailWithError(FBRequest& request, const FBError& error) override;
    void requestWasCancelled(FBRequest& request) override;
    // AlertViewDelegate: the second button of the link question opens the link; the form stays
    // alive until the question is gone.
    void clickedButtonAtIndex(platform::ui::AlertView& alert, int index) override;
    void didDismissWithButtonIndex(platform::ui::AlertView& alert, int index) override;

    std::string getFormSubmissionUrl() const override
    {
        return addingAdditionalCredential() ? "users_credentials.xml" : "session.xml";
    }
    std::string singularResourceName() const override { return addingAdditionalCredential() ? "users_credential" : "credential"; }
    std::string getLoadingScreenText() const override
    {
        return addingAdditionalCredential() ? "Connecting To Facebook" : "Logging In To VudaRovod";
    }
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override;
    void onFormSubmitted() override;
    void onPresentingErrorDialog() override;
    platform::Ref<platform::ui::ViewController> controllerToPushOnCompletion() override;
    void viewDidLoad() override;
    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;

protected:
    // The user id and session of a login, and the success mark.
    void keepLogin(FBSession& session, uint64_t uid);

private:
    uint64_t m_nFbuid = 0;
    platform::Ref<FBSession> m_pFbSession;
    std::string m_sUrlToLaunch;
    platform::Ref<platform::ui::ImageView> fbLoggedInStatusImageView;
    platform::Ref<platform::ui::View> invisibleKeyboardTrap;
    platform::Ref<VRFBDialog> m_pLoginDialog;
    platform::Ref<platform::ui::AlertView> m_pLinkQuestion;
    platform::Ref<VRFacebookAccountController> m_pSelfWhileAsking;  // held while the question shows
    bool m_bSkipLoginOnAppear = false;
};

// The log-in and connect form ("FacebookAccountLogin"): the stream switch and the find-friends
// note show only when connecting.
class VRFacebookAccountLoginController : public VRFacebookAccountController {
    PLATFORM_OBJECT_CLASS()
public:
    VRFacebookAccountLoginController() = default;

    void setStreamIntegrationSwitch(platform::ui::Switch* control) { streamIntegrationSwitch.reset(control); }
    void setStreamIntegrationLabel(platform::ui::Label* label) { streamIntegrationLabel.reset(label); }
    void setFindFriendsLabel(platform::ui::Label* label) { findFriendsLabel.reset(label); }
    platform::ui::Switch* streamSwitch() const { return streamIntegrationSwitch.get(); }

    bool streamIntegrationEnabled() const override { return !streamIntegrationSwitch || streamIntegrationSwitch->isOn(); }
    void viewWillAppear(bool bAnimated) override;

private:
    platform::Ref<platform::ui::Switch> streamIntegrationSwitch;
    platform::Ref<platform::ui::Label> streamIntegrationLabel;
    platform::Ref<platform::ui::Label> findFriendsLabel;
};
