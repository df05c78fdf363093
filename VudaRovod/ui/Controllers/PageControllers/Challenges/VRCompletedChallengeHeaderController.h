// The result of a finished challenge ("CompletedChallengeHeader"): the record framed and one
// action. A won multi-attempt challenge offers "Send Result As Challenge" (the send page's
// send-back, the challenger chosen) with the player's message; otherwise "Try Again" (a
// multi-attempt challenge not won) or "OK" (a one-shot one) closes. Shown as the send page's
// header, or alone over the game.
#pragma once

#include "PageControllers/Challenges/VRChallengeDetailFrame.h"

#include "Challenge/VRChallengeToUser.h"
#include "ControllerHelpers/VRTableControllerHelper.h"
#include "ControllerHelpers/VRViewController.h"
#include "CustomViews/VRDefaultButton.h"
#include "CustomViews/VRDefaultTextField.h"

#include "ui/Label.h"

class VRSendChallengeController;

class VRCompletedChallengeHeaderController : public VRViewController, public VRTableControllerHeader, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kButtonGap = 20.0;      // points between the bubble and the moved button
    static constexpr double kBottomMargin = 10.0;   // points under the button

    VRCompletedChallengeHeaderController() = default;

    void viewDidLoad() override;
    void setChallenge(VRChallengeToUser* record);
    // The record of a header shown alone; shown once the view is there.
    void setUserChallenge(VRChallengeToUser* record);
    VRChallengeToUser* userChallenge() const { return mUserChallenge.get(); }
    void onActionButtonPressed();
    void tryAgainPressed();
    // The dashboard goes, the game hears completedChallengeScreenClosed.
    void cancel();
    void resizeView(platform::ui::View* screenView) override;
    bool canReceiveCallbacksNow() const override { return true; }

    platform::Selector action() const { return mAction; }
    platform::Object* target() const { return mTarget; }
    VRSendChallengeController* sendChallengeController() const { return mSendChallengeController; }
    void setSendChallengeController(platform::Object* page);
    VRChallengeDetailFrame* challengeDescriptionContainer() const { return mChallengeDescriptionContainer.get(); }
    VRDefaultButton* actionButton() const { return mActionButton.get(); }
    VRDefaultTextField* userMessageTextField() const { return mUserMessageTextField.get(); }
    platform::ui::Label* personalMessageLabel() const { return mPersonalMessageLabel.get(); }
    void setChallengeDescriptionContainer(VRChallengeDetailFrame* v) { mChallengeDescriptionContainer.reset(v); }
    void setActionButton(VRDefaultButton* v) { mActionButton.reset(v); }
    void setUserMessageTextField(VRDefaultTextField* v) { mUserMessageTextField.reset(v); }
    void setPersonalMessageLabel(platform::ui::Label* v) { mPersonalMessageLabel.reset(v); }

private:
    VRSendChallengeController* mSendChallengeController = nullptr;  // borrowed: the page owns its header
    platform::Ref<VRChallengeToUser> mUserChallenge;
    platform::Ref<VRChallengeDetailFrame> mChallengeDescriptionContainer;
    platform::Ref<VRDefaultButton> mActionButton;
    platform::Ref<VRDefaultTextField> mUserMessageTextField;
    platform::Ref<platform::ui::Label> mPersonalMessageLabel;
    platform::Selector mAction;
    platform::Object* mTarget = nullptr;  // borrowed: this header or its page
};
