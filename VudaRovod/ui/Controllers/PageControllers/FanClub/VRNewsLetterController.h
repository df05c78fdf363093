// The developer's newsletter ("NewsLetter"): one switch, read from the service each time the page
// shows. Turning it on needs an e-mail and password on the account: without one the switch goes
// back and a sheet offers to add them, and coming back from that form with them subscribes. A
// change the service refuses puts the switch back and says so.
#pragma once

#include "ControllerHelpers/VRViewController.h"

#include "Common/VRCallbackable.h"

#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/Switch.h"

class VRNewsLetterController : public VRViewController, public VRCallbackable, public platform::ui::ActionSheetDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kSummary = "Subscribe to new updates!";
    static constexpr const char* kSecureFirst =
        "To subscribe you must first enable account retrieval with an e-mail and password.";
    static constexpr const char* kEnable = "Enable Account Retrieval";
    static constexpr const char* kFailedTitle = "Error Occurred";
    static constexpr const char* kFailedMessage = "Could not change your newsletter subscription. Please try again later.";

    VRNewsLetterController() = default;

    platform::ui::Label* summaryLabel() const { return mSummaryLabel.get(); }
    platform::ui::Label* descriptionLabel() const { return mDescriptionLabel.get(); }
    platform::ui::Switch* subscriptionSwitch() const { return mSubscriptionSwitch.get(); }
    void setSummaryLabel(platform::ui::Label* label) { mSummaryLabel.reset(label); }
    void setDescriptionLabel(platform::ui::Label* label) { mDescriptionLabel.reset(label); }
    void setSubscriptionSwitch(platform::ui::Switch* control) { mSubscriptionSwitch.reset(control); }
    bool securingAccount() const { return mSecuringAccount; }
    platform::ui::ActionSheet* lastSheet() const { return mLastSheet.get(); }
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    // The switch.
    void subscriptionChanged();
    void setSubscriptionState(bool bSubscribe);

    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    bool canReceiveCallbacksNow() const override { return true; }
    void clickedButtonAtIndex(platform::ui::ActionSheet& sheet, int index) override;

    // Replies.
    void onRetrievedSetting(platform::Object* series);
    void onFailedRetrievingSetting(platform::Object*);
    void onSubscriptionChanged(platform::Object*);
    void onSubscriptionFailedToChange(platform::Object*);

private:
    platform::Ref<platform::ui::Label> mSummaryLabel;
    platform::Ref<platform::ui::Label> mDescriptionLabel;
    platform::Ref<platform::ui::Switch> mSubscriptionSwitch;
    platform::Ref<platform::ui::ActionSheet> mLastSheet;
    platform::Ref<platform::ui::AlertView> mLastAlert;
    bool mSecuringAccount = false;  // the player went to add an e-mail and password
    bool mServiceState = false;     // the subscription as the service last told or agreed to it
    bool mRequestedState = false;   // the change under way
};
