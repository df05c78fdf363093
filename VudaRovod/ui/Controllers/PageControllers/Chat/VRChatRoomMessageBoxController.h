// The chat room's message box ("ChatRoomMessageBox"), shown under the room as the framed
// navigation's bottom view: a text field whose return key posts its text as the chat message
// (POST chat_messages.xml, chat_message[message]) and a button that shows or hides the keyboard.
// The field empties as the message goes; the posted message comes back through the poller. A
// message the service refuses, or that cannot be sent, returns to the field (before anything
// typed since), so nothing typed is lost.
#pragma once

#include "ControllerHelpers/VRFormControllerHelper.h"

#include "notify/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/TextField.h"

#include <string>

class VRChatRoomMessageBoxController : public VRFormControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kHeight = 43.0;             // points
    static constexpr double kFieldLift = 2.0;           // points the field moves up
    static constexpr double kFieldHeight = 35.0;        // points
    static constexpr double kButtonShift = 3.0;         // points the keyboard button moves
    static constexpr double kFadeSeconds = 0.25;
    static constexpr const char* kKeyboardDownImage = "VRKeyboardDown.png";
    static constexpr const char* kKeyboardUpImage = "VRKeyboardUp.png";

    VRChatRoomMessageBoxController() = default;
    ~VRChatRoomMessageBoxController() override;

    platform::ui::TextField* textEntryField() const { return mTextEntryField.get(); }
    platform::ui::Button* hideKeyboardButton() const { return mHideKeyboardButton.get(); }
    platform::ui::ImageView* backgroundView() const { return mBackgroundView.get(); }
    void setTextEntryField(platform::ui::TextField* field) { mTextEntryField.reset(field); }
    void setHideKeyboardButton(platform::ui::Button* button) { mHideKeyboardButton.reset(button); }
    void setBackgroundView(platform::ui::ImageView* view) { mBackgroundView.reset(view); }
    bool isKeyboardShownInBox() const { return mIsKeyboardShown; }
    // The message on its way ("" when none).
    const std::string& pendingMessage() const { return mPendingMessage; }

    // The button's action: the field takes or gives up the keyboard.
    void toggleKeyboardNow();

    void viewDidLoad() override;
    void viewWillAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;

    std::string getFormSubmissionUrl() const override { return "chat_messages.xml"; }
    std::string singularResourceName() const override;
    void populateViewDataMap(VRViewDataMap& map) override;
    std::string getLoadingScreenText() const override { return "Sending Chat Message"; }
    bool shouldShowLoadingScreenWhileSubmitting() const override { return false; }
    bool shouldDismissKeyboardWhenSubmitting() const override { return false; }
    // An empty field sends nothing; a message that could not be sent at all returns to the field.
    void onSubmitForm(platform::Object* sender) override;
    // The text, read into the request already, leaves the field.
    void onBeforeFormSubmitted() override;
    // The refused message returns to the field.
    void onPresentingErrorDialog() override;
    void registerActionsNow() override {}
    void onFormSubmitted() override { mPendingMessage.clear(); }
    bool canReceiveCallbacksNow() const override { return true; }

    void _KeyboardWillShow(const platform::Notification& notification);
    void _KeyboardWillHide(const platform::Notification& notification);

private:
    void fadeTo(double alpha, bool bAnimated);
    void restorePendingMessage();
    void stopObservingKeyboard();

    platform::Ref<platform::ui::TextField> mTextEntryField;  // tag 1
    platform::Ref<platform::ui::Button> mHideKeyboardButton;
    platform::Ref<platform::ui::ImageView> mBackgroundView;
    bool mIsKeyboardShown = false;
    bool mObservingKeyboard = false;
    platform::NotificationCenter::ObserverId mKeyboardShowObserver = 0;
    platform::NotificationCenter::ObserverId mKeyboardHideObserver = 0;
    std::string mPendingMessage;
};
