// The form that starts a thread in a topic (a subject and a message) or replies to a thread (the
// message alone, the subject area hidden) ("PostNewMessage"). An empty subject or message is
// refused with the "Incomplete" alert; after a post the thread below reloads and the form goes.
// A post the service refuses keeps what the player typed.
#pragma once

#include "ControllerHelpers/VRFormControllerHelper.h"
#include "Forums/VRForumThread.h"
#include "Forums/VRForumTopic.h"

#include "ui/TextField.h"
#include "ui/TextView.h"

class VRPostNewMessage : public VRFormControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kIncompleteTitle = "Incomplete";
    static constexpr const char* kNoSubject = "Please enter a subject and try again.";
    static constexpr const char* kNoBody = "Please enter a message body and try again.";
    static constexpr double kMessageTopWithoutSubject = 5.0;  // points

    VRPostNewMessage() = default;

    // Loads "PostNewMessage" for a new thread in the topic, the subject area shown.
    static platform::Ref<VRPostNewMessage> postNewMessageInTopic(VRForumTopic* topic);
    // Loads it for a reply to the thread, the subject area hidden.
    static platform::Ref<VRPostNewMessage> postNewMessageInThread(VRForumThread* thread, VRForumTopic* topic);

    VRForumTopic* topic() const { return mTopic.get(); }
    void setTopic(VRForumTopic* topic) { mTopic.reset(topic); }
    VRForumThread* thread() const { return mThread.get(); }
    void setThread(VRForumThread* thread) { mThread.reset(thread); }
    platform::ui::View* subjectView() const { return mSubjectView.get(); }
    platform::ui::View* bodyView() const { return mBodyView.get(); }
    platform::ui::TextField* subjectField() const { return mSubjectField.get(); }
    platform::ui::TextView* bodyField() const { return mBodyField.get(); }
    void setSubjectView(platform::ui::View* view) { mSubjectView.reset(view); }
    void setBodyView(platform::ui::View* view) { mBodyView.reset(view); }
    void setSubjectField(platform::ui::TextField* field) { mSubjectField.reset(field); }
    void setBodyField(platform::ui::TextView* field) { mBodyField.reset(field); }

    // Shows or hides the subject area, the message area taking or giving up its room.
    void toggleSubjectView(bool bVisible);
    // The last "Incomplete" alert.
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    void viewDidLoad() override;
    void viewDidAppear(bool bAnimated) override;
    std::string getFormSubmissionUrl() const override;
    std::string singularResourceName() const override { return mThread ? "post" : "discussion"; }
    void addHiddenParameters(VRHttpNestedQueryStringWriter& parameters) override;
    void registerActionsNow() override {}
    void onSubmitForm(platform::Object* sender) override;
    void onFormSubmitted() override;
    bool canReceiveCallbacksNow() const override { return true; }

private:
    std::string subjectText() const { return mSubjectField ? mSubjectField->text() : std::string(); }
    std::string bodyText() const { return mBodyField ? mBodyField->text() : std::string(); }

    platform::Ref<VRForumTopic> mTopic;
    platform::Ref<VRForumThread> mThread;  // null for a new thread
    platform::Ref<platform::ui::View> mSubjectView;
    platform::Ref<platform::ui::View> mBodyView;
    platform::Ref<platform::ui::TextField> mSubjectField;
    platform::Ref<platform::ui::TextView> mBodyField;
    platform::Ref<platform::ui::AlertView> mLastAlert;
};
