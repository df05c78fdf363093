// The base of the forms that remove something from the account (a network's credential, the
// account from this device): a GET of the form's address with hidden parameters only, replies
// taken whenever they come, and the warning sheet ("Go Back", and the destructive "Continue")
// in the dashboard's top-level view, whose answer the form hears.
#pragma once

#include "ControllerHelpers/VRFormControllerHelper.h"

#include "ui/ActionSheet.h"

#include <string>

class VRAccountRemovalForm : public VRFormControllerHelper, public platform::ui::ActionSheetDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    VRAccountRemovalForm() = default;

    std::string getHTTPMethod() const override { return "GET"; }
    std::string singularResourceName() const override { return "users"; }
    void registerActionsNow() override {}
    bool canReceiveCallbacksNow() const override { return true; }

    // The warning sheet while it shows (and until it was answered).
    platform::ui::ActionSheet* lastSheet() const { return mLastSheet.get(); }
    void didDismissWithButtonIndex(platform::ui::ActionSheet& sheet, int index) override;

protected:
    void showWarningSheet(const std::string& text);
    // Continue, or Go Back.
    virtual void warningAnswered(bool bContinue) = 0;
    // Back to the page below, animated.
    void goBack();

private:
    platform::Ref<platform::ui::ActionSheet> mLastSheet;
};
