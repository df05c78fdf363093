// The message box under a conversation ("ConversationMessageBox"): a field that grows with the
// text up to five lines and the send button, posting the text as a post of the conversation. The
// field empties as the message goes; a message the service does not take comes back into the
// field, so nothing typed is lost. The posted message shows when the page's polling brings it.
#pragma once

#include "ControllerHelpers/VRFormControllerHelper.h"
#include "CustomViews/VRExpandableSinglelineTextField.h"

#include "ui/Button.h"
#include "ui/ImageView.h"

#include <optional>
#include <string>

class VRConversationMessageBoxController : public VRFormControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kHeight = 43.0;          // points, the box with one line
    static constexpr double kFieldHeight = 22.0;     // points, one line on a small screen
    static constexpr double kFadeSeconds = 0.25;
    static constexpr int64_t kEmptyFieldMicros = 500'000;  // after the box appears
    static constexpr int kMaxLines = 5;
    static constexpr int kMinLines = 1;

    VRConversationMessageBoxController() = default;
    ~VRConversationMessageBoxController() override;

    VRExpandableSinglelineTextField* messageField() const { return mMessageField.get(); }
    void setMessageField(VRExpandableSinglelineTextField* field) { mMessageField.reset(field); }
    platform::ui::Button* sendButton() const { return mSendButton.get(); }
    void setSendButton(platform::ui::Button* button) { mSendButton.reset(button); }
    platform::ui::ImageView* backgroundView() const { return mBackgroundView.get(); }
    void setBackgroundView(platform::ui::ImageView* view) { mBackgroundView.reset(view); }
    const std::string& conversationId() const { return mConversationId; }
    void setConversationId(std::string id) { mConversationId = std::move(id); }
    // The text on its way to the service, until it is taken or given back.
    const std::optional<std::string>& sendingText() const { return mSendingText; }

    // The interface file's objects are connected: sizes for the screen, the field's line limits.
    void awakeFromNib();
    void viewWillAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;

    std::string getFormSubmissionUrl() const override;
    std::string singularResourceName() const override;
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override;
    void onSubmitForm(platform::Object* sender) override;
    void onBeforeFormSubmitted() override;
    void onPresentingErrorDialog() override;
    bool shouldShowLoadingScreenWhileSubmitting() const override { return false; }
    bool shouldDismissKeyboardWhenSubmitting() const override { return false; }
    std::string getLoadingScreenText() const override { return ""; }
    void registerActionsNow() override {}
    void onFormSubmitted() override;
    // The box is no page of the navigation: it hears its replies while it exists.
    bool canReceiveCallbacksNow() const override { return true; }

private:
    void fadeTo(double alpha, bool bAnimated);
    // Puts the unsent text back in front of anything typed since.
    void restoreSendingText();

    platform::Ref<VRExpandableSinglelineTextField> mMessageField;
    platform::Ref<platform::ui::Button> mSendButton;
    platform::Ref<platform::ui::ImageView> mBackgroundView;
    std::string mConversationId;
    std::optional<std::string> mSendingText;
};
