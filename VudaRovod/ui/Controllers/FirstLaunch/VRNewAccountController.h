// The new-account screen: the player's new account has a name made up by the service; the
// player keeps it ("Use ...") or chooses another, sent as the account's new name, or logs in
// with an account made before. It then goes on to the social-network screen (when it closes the
// dashboard at the end and the login has completed) or ends the flow. Main thread only.
#pragma once

#include "Common/VRDelegate.h"
#include "ControllerHelpers/VRFormControllerHelper.h"
#include "CustomViews/VRDefaultButton.h"
#include "ImageManagement/VRImageView.h"

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"

#include <string>

// Holds the screen's outlets, its options and the state of a running rename. The code that opens
// it sets the delegates and the three flags beforehand, directly or through the selectors
// registered in staticClass; they are merely stored and take effect when the screen appears,
// disappears or ends. The form overrides supply the helper with address, parameters and reactions
// to the answer, while the view overrides refresh the screen and the navigation bar. Outlets may
// be null, and the code using them checks for that.
class VRNewAccountController : public VRFormControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTitle = "Creating New Account";
    static constexpr const char* kNowPlayingFormat = "Now Playing %@";
    // The placeholder is filled with the last logged-in user name, so "Player7" gives "Use
    // Player7".
    static constexpr const char* kUseFormat = "Use %@";
    static constexpr const char* kSubmit = "Submit";
    static constexpr const char* kSubmittingName = "Submitting name...";
    static constexpr const char* kPath = "users/update_name.xml";
    // Must match the tag of the name field in the interface file, as populateViewDataMap finds the
    // field's value through it.
    static constexpr int kNameFieldTag = 10;
    // Looked up under the controller's view by both hiding methods; a view without this tag is
    // simply left as it is.
    static constexpr int kContentFrameTag = 101;

    VRNewAccountController() = default;

    // Run by dismiss, or passed to the social-network screen when continueFlow goes there, so it
    // has to be set before either happens.
    void setCompleteDelegate(const VRDelegate& complete) { mOnCompletionDelegate = complete; }
    const VRDelegate& completeDelegate() const { return mOnCompletionDelegate; }
    void setCancelDelegate(const VRDelegate& cancel) { mOnCancelDelegate = cancel; }
    // Also hides the back button, whatever setAllowNavigatingBack says.
    void setHideNavigationBar(bool b) { hideNavigationBar = b; }
    void setAllowNavigatingBack(bool b) { allowNavigatingBack = b; }
    // Besides closing the dashboard in dismiss, this is a condition for continueFlow to offer the
    // social-network screen.
    void setCloseDashboardOnCompletion(bool b) { closeDashboardOnCompletion = b; }
    bool closesDashboardOnCompletion() const { return closeDashboardOnCompletion; }
    bool hasBeenDismissed() const { return mHasBeenDismissed; }
    // Empty until the first submit, and kept after a failed one; it is what was asked for, not
    // proof that the service took it.
    const std::string& desiredName() const { return mDesiredName; }
    platform::ui::View* nameLoadingView() const { return mLoadingView.get(); }

    platform::ui::View* contentView() const { return mContentView.get(); }
    // Takes a reference to the view; hideIntroFlowViews may later make this very view the
    // controller's own.
    void setContentView(platform::ui::View* view) { mContentView.reset(view); }
    void setVarodLogoLargeView(platform::ui::View* view) { mVarodLogoLargeView.reset(view); }
    platform::ui::Label* appNameLabel() const { return mAppNameLabel.get(); }
    void setAppNameLabel(platform::ui::Label* label) { mAppNameLabel.reset(label); }
    platform::ui::TextField* nameEntryField() const { return mNameEntryField.get(); }
    void setNameEntryField(platform::ui::TextField* field) { mNameEntryField.reset(field); }
    VRImageView* profileImageView() const { return mProfileImageView.get(); }
    void setProfileImageView(VRImageView* view) { mProfileImageView.reset(view); }
    platform::ui::Button* acceptNameButton() const { return mAcceptNameButton.get(); }
    void setAcceptNameButton(platform::ui::Button* button) { mAcceptNameButton.reset(button); }
    platform::ui::Button* useDefaultNameButton() const { return mUseDefaultNameButton.get(); }
    void setUseDefaultNameButton(platform::ui::Button* button) { mUseDefaultNameButton.reset(button); }
    platform::ui::Button* alreadyHaveAccountButton() const { return mAlreadyHaveAccountButton.get(); }
    void setAlreadyHaveAccountButton(platform::ui::Button* button) { mAlreadyHaveAccountButton.reset(button); }

    // Keeps the given name and moves on without a request.
    void _useDefaultName();
    void _alreadyCreatedAccount();
    void continueFlow();
    void dismiss();
    void cancelled();
    // Meant for the log-in form, which gets this method's selector name and calls back when the
    // player returns from there.
    void popBackToMe();
    // Tag 101 hidden, the content but the logo 5 points higher.
    void hideContentFrame();
    // The account forms' look inside the intro frame.
    void hideIntroFlowViews();

    // The form.
    void onSubmitForm(platform::Object* sender) override;
    void onFormSubmitted() override;
    void onPresentingErrorDialog() override;
    std::string getFormSubmissionUrl() const override { return kPath; }
    std::string singularResourceName() const override { return "user"; }
    void populateViewDataMap(VRViewDataMap& map) override;
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override;
    // The screen covers just the name field with its own overlay from showNameLoadingView, so the
    // helper's loading screen is turned off.
    bool shouldShowLoadingScreenWhileSubmitting() const override { return false; }
    void registerActionsNow() override {}
    void textFieldDidBeginEditing(platform::ui::TextField& field) override;

    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;
    void viewDidDisappear(bool bAnimated) override;

private:
    void showNameLoadingView();
    void removeNameLoadingView();

    // Guards dismiss against running twice; cleared by viewWillAppear.
    bool mHasBeenDismissed = false;
    std::string mDesiredName;
    // Null whenever no overlay is up; removeNameLoadingView clears it together with taking the
    // view off the screen.
    platform::Ref<platform::ui::View> mLoadingView;
    platform::Ref<platform::ui::View> mContentView;
    // Compared by address in hideContentFrame to leave the logo in place; while it is null, all
    // the content moves.
    platform::Ref<platform::ui::View> mVarodLogoLargeView;
    platform::Ref<platform::ui::Label> mAppNameLabel;
    platform::Ref<platform::ui::TextField> mNameEntryField;
    platform::Ref<VRImageView> mProfileImageView;
    platform::Ref<platform::ui::Button> mAcceptNameButton;
    platform::Ref<platform::ui::Button> mUseDefaultNameButton;
    platform::Ref<platform::ui::Button> mAlreadyHaveAccountButton;
    VRDelegate mOnCompletionDelegate;
    VRDelegate mOnCancelDelegate;
    bool hideNavigationBar = false;
    bool allowNavigatingBack = false;
    bool closeDashboardOnCompletion = false;
};
