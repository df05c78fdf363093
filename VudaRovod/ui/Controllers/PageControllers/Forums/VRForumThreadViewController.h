// One forum thread ("ForumThreadView", titled after the thread): its posts page by page under a
// row with the button that adds the thread to the player's conversations or removes it, and the
// reply button unless the thread is locked. A tap on a post opens its author's profile, where the
// post can be reported. The announcement page builds on this one.
#pragma once

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "Forums/VRForumThread.h"
#include "Forums/VRForumTopic.h"

#include "ui/AlertView.h"
#include "ui/Button.h"

class VRForumThreadViewController : public VRTableSequenceControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kNoPosts = "There are no available posts";
    static constexpr const char* kSubscribeCell = "ForumSubscribeButton";
    // The subscribe button's titles end in four blanks, which keep them clear of the star.
    static constexpr const char* kUnsubscribeTitle = "Remove From My Conversations    ";
    static constexpr const char* kSubscribeTitle = "Add To My Conversations    ";
    static constexpr const char* kStarFilled = "VRButtonStarFilledSmall.png";
    static constexpr const char* kStarEmpty = "VRButtonStarEmptySmall.png";
    static constexpr const char* kReplyImage = "VRButtonReplyToThread.png";
    static constexpr const char* kLockedTitle = "Thread is Locked";
    static constexpr const char* kLockedMessage = "Cannot post in thread. It is locked.";

    VRForumThreadViewController() = default;

    // Loads "ForumThreadView" for the thread of the topic.
    static platform::Ref<VRForumThreadViewController> threadView(VRForumThread* thread, VRForumTopic* topic);

    VRForumThread* thread() const { return mThread.get(); }
    // Also the page's title and the subscribe button.
    void setThread(VRForumThread* thread);
    VRForumTopic* topic() const { return mTopic.get(); }
    void setTopic(VRForumTopic* topic) { mTopic.reset(topic); }
    platform::ui::Button* subscribeButton() const { return mSubscribeButton.get(); }
    // Connected by the subscribe row's interface file.
    void setSubscribeButton(platform::ui::Button* button);
    bool hideSubscribeAndReplyButtons() const { return mHideSubscribeAndReplyButtons; }
    void setHideSubscribeAndReplyButtons(bool b) { mHideSubscribeAndReplyButtons = b; }

    // The subscribe row's button: follows or leaves the thread.
    void _subscribe();
    // The reply button: the reply form, or the locked alert.
    void _reply();
    void reply() { _reply(); }
    void setSubscribeButtonForSubscriptionStatus(bool subscribed);
    // The last alert the page showed.
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    void viewWillAppear(bool bAnimated) override;
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    bool usePlainTableSectionHeaders() override { return true; }
    std::string getNoDataFoundMessage() override { return kNoPosts; }
    std::string getLeadingCellControllerNameForSection(VRTableSectionDescription*) override { return kSubscribeCell; }
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;

    void _onSubscriptionChanged(platform::Object* reply);
    void _onSubscriptionFailed(platform::Object* failure);

protected:
    void showAlert(const std::string& title, const std::string& message);

private:
    platform::Ref<VRForumThread> mThread;
    platform::Ref<VRForumTopic> mTopic;
    platform::Ref<platform::ui::Button> mSubscribeButton;
    platform::Ref<platform::ui::AlertView> mLastAlert;
    bool mHideSubscribeAndReplyButtons = false;  // set by pages built on this one
};
