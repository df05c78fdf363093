// The welcome-back screen: the account the device logged in with (its name, score and picture),
// or, in its several-accounts form ("ExistingAccountMultiple"), the list of the device's accounts
// to choose from. OK goes on to the social-network screen once the login has completed; "This
// isn't me" opens the log-in form. A chosen account whose login fails leaves the previous local
// user in place and shows the dead-end page. Main thread only.
#pragma once

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"
#include "ControllerHelpers/VRViewController.h"
#include "CustomViews/VRSelectUserWidget.h"

#include "ImageManagement/VRImageView.h"
#include "ui/Button.h"
#include "ui/Label.h"

class VRUser;

class VRExistingAccountController : public VRViewController, public VRCallbackable, public VRSelectUserWidgetDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kNowPlayingFormat = "Now Playing %@";
    static constexpr const char* kLoginFailedText =
        "VudaRovod was unable to log you in at this time.  Some features will be unavailable until the next time you are online.";
    static constexpr const char* kEdit = "Edit";
    static constexpr const char* kDone = "Done";

    VRExistingAccountController() = default;
    ~VRExistingAccountController() override;

    void setCompleteDelegate(const VRDelegate& complete) { mOnCompletionDelegate = complete; }
    const VRDelegate& completeDelegate() const { return mOnCompletionDelegate; }
    bool hasBeenDismissed() const { return mHasBeenDismissed; }

    platform::ui::Label* appNameLabel() const { return mAppNameLabel.get(); }
    void setAppNameLabel(platform::ui::Label* label) { mAppNameLabel.reset(label); }
    platform::ui::Label* usernameLabel() const { return mUsernameLabel.get(); }
    void setUsernameLabel(platform::ui::Label* label) { mUsernameLabel.reset(label); }
    platform::ui::Label* scoreLabel() const { return mScoreLabel.get(); }
    void setScoreLabel(platform::ui::Label* label) { mScoreLabel.reset(label); }
    VRImageView* profileImageView() const { return mProfileImageView.get(); }
    void setProfileImageView(VRImageView* view) { mProfileImageView.reset(view); }
    VRSelectUserWidget* selectUserWidget() const { return mSelectUserWidget.get(); }
    void setSelectUserWidget(VRSelectUserWidget* widget);
    platform::ui::Button* editButton() const { return mEditButton.get(); }
    void setEditButton(platform::ui::Button* button) { mEditButton.reset(button); }

    void _ok();
    void continueFlow();
    void _thisIsntMe();
    void _edit();
    void popBackToMe();
    void onBootstrapFailure(platform::Object*);
    void dismiss();

    void selectUserWidgetDidSelectUser(VRSelectUserWidget& widget, VRUser& user) override;

    bool canReceiveCallbacksNow() const override { return true; }
    void viewDidLoad() override;
    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    void viewDidDisappear(bool bAnimated) override;

private:
    void continueFlowAfterSwitch(platform::Object*);

    bool mHasBeenDismissed = false;
    platform::Ref<platform::ui::Label> mAppNameLabel;
    platform::Ref<platform::ui::Label> mUsernameLabel;
    platform::Ref<platform::ui::Label> mScoreLabel;
    platform::Ref<VRImageView> mProfileImageView;
    platform::Ref<VRSelectUserWidget> mSelectUserWidget;
    platform::Ref<platform::ui::Button> mEditButton;
    VRDelegate mOnCompletionDelegate;
    // The local user before a chosen account's login, given back when that login fails.
    platform::Ref<VRUser> mUserBeforeSwitch;
};
