// A page with a title, a message and a continue button (the account forms, the inbox and the
// invitation pages fill the texts in); continuing goes back to a chosen page, runs a prepared
// call, closes the modal the page is in, or returns to the root of its navigation.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"

#include "ControllerHelpers/VRViewController.h"
#include "NSCategories/VRInvocation.h"

#include "ui/Button.h"
#include "ui/Label.h"

class VRShowMessageAndReturnController : public VRViewController, public VRProfileFrame {
    PLATFORM_OBJECT_CLASS()
public:
    VRShowMessageAndReturnController() = default;

    platform::ui::ViewController* controllerToPopTo() const { return mControllerToPopTo.get(); }
    void setControllerToPopTo(platform::ui::ViewController* controller) { mControllerToPopTo.reset(controller); }
    VRInvocation* continueInvocation() const { return mContinueInvocation.get(); }
    void setContinueInvocation(VRInvocation* invocation) { mContinueInvocation.reset(invocation); }
    platform::ui::Label* messageLabel() const { return mMessageLabel.get(); }
    void setMessageLabel(platform::ui::Label* label) { mMessageLabel.reset(label); }
    platform::ui::Label* messageTitleLabel() const { return mMessageTitleLabel.get(); }
    void setMessageTitleLabel(platform::ui::Label* label) { mMessageTitleLabel.reset(label); }
    platform::ui::Button* continueButton() const { return mContinueButton.get(); }
    void setContinueButton(platform::ui::Button* button) { mContinueButton.reset(button); }

    void clickedContinue();

    // The intro frame goes full screen while the page shows, and back when it leaves.
    void viewWillAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;

private:
    static void setIntroFullscreen(bool bFullscreen);

    platform::Ref<platform::ui::ViewController> mControllerToPopTo;
    platform::Ref<VRInvocation> mContinueInvocation;
    platform::Ref<platform::ui::Label> mMessageLabel;
    platform::Ref<platform::ui::Label> mMessageTitleLabel;
    platform::Ref<platform::ui::Button> mContinueButton;
};
