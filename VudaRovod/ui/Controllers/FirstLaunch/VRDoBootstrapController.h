// The bootstrap screen: it looks up the accounts this device knows and logs in with a new
// account (none known), the one known, or lets the player choose among several; after the
// login it goes on to the new-account or the welcome-back screen. Offline, or when the lookup or
// the login fails, it says so and the player can skip. Main thread only.
#pragma once

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"
#include "ControllerHelpers/VRViewController.h"

#include "ui/ActivityIndicator.h"
#include "ui/Label.h"

class VRDoBootstrapController : public VRViewController, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kErrorTitle = "Error";
    static constexpr const char* kOfflineText =
        "You're offline! VudaRovod needs to connect to the internet one time to look up or create your account. "
        "Please connect to the internet and restart this application to enable VudaRovod.";
    static constexpr const char* kFailureText =
        "VudaRovod failed to initialize. Restarting this application while connected to the internet, or reinstalling "
        "it, may fix this error. If you still have trouble, please e-mail support@vudarovod.example.";

    VRDoBootstrapController() = default;

    void setCompleteDelegate(const VRDelegate& complete) { mCompleteDelegate = complete; }
    const VRDelegate& completeDelegate() const { return mCompleteDelegate; }
    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    void setTitleLabel(platform::ui::Label* label) { mTitleLabel.reset(label); }
    platform::ui::Label* messageLabel() const { return mMessageLabel.get(); }
    void setMessageLabel(platform::ui::Label* label) { mMessageLabel.reset(label); }
    platform::ui::ActivityIndicator* activityIndicator() const { return mActivityIndicator.get(); }
    void setActivityIndicator(platform::ui::ActivityIndicator* indicator) { mActivityIndicator.reset(indicator); }

    // The accounts' reply, and the login's two outcomes.
    void _usersFound(platform::Object* result);
    void _bootstrapSucceeded(platform::Object*);
    void _bootstrapFailed(platform::Object*);
    // Closes the flow and tells the complete delegate.
    void _skip();
    // The indicator hidden, "Error" and the text.
    void showError(const std::string& text);

    bool canReceiveCallbacksNow() const override { return true; }
    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;

private:
    VRDelegate self(const char* selector) { return VRDelegate(this, platform::Selector::named(selector)); }

    platform::Ref<platform::ui::Label> mTitleLabel;
    platform::Ref<platform::ui::Label> mMessageLabel;
    platform::Ref<platform::ui::ActivityIndicator> mActivityIndicator;
    VRDelegate mCompleteDelegate;
    bool mLookingUp = false;
};
