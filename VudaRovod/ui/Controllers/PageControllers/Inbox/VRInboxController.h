// The inbox lists: what the player follows (VRSubscription rows, "Inbox"), page by page, with the
// action row "InboxAction" under an expanded conversation whose delete button asks "Deleting IM"
// first. The IM page ("InboxIMConversations") keeps only conversations, offers the compose
// button (a friend picker, then the new conversation) and stores the number of conversations
// with unread posts; the starred threads page ("InboxSubscribedForumThreads") keeps only forum
// threads and stores their number with unread posts. An inbox made with a user to talk to
// ("initAndBeginConversationWith:", as the presence notices open it) starts that conversation
// when it first appears instead of loading its list.
#pragma once

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "USer/VRUser.h"

#include "ui/ActionSheet.h"
#include "ui/AlertView.h"

#include <optional>
#include <string>

class VRInboxController : public VRTableSequenceControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kEmpty = "Your inbox is empty.";
    static constexpr const char* kDeleteTitle = "Deleting IM";
    static constexpr int kDeleteTag = 1;
    static constexpr const char* kPickerPrompt = "Select a friend to message";

    VRInboxController() = default;

    // Keep the user, to open a conversation with on the first appearance.
    void initAndBeginConversationWith(platform::Object* user);
    void beginConversationWith(platform::Object* user) { initAndBeginConversationWith(user); }
    VRUser* pendingConversationUser() const { return mPendingConversationUser.get(); }
    std::optional<IndexPath> actionIndexPath() const { return mActionIndexPath; }
    platform::ui::ActionSheet* deleteSheet() const { return mDeleteSheet.get(); }
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    // The compose button and the friend picker's answers.
    void _newMessagePressed();
    void pickerFinishedWithSelectedUser(platform::Object* user);
    void pickerCancelled();
    void _conversationStarted(platform::Object* reply);
    void _conversationError(platform::Object* failure);
    // The service deleted the conversation of that discussion id (a String).
    void deletionWasSuccessful(platform::Object* reply, platform::Object* discussionId);
    void deletionFailed(platform::Object*) {}

    const platform::ClassInfo* getService() override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    std::string getNoDataFoundMessage() override { return kEmpty; }
    bool autoLoadData() override { return !mPendingConversationUser; }
    bool shouldAlwaysRefreshWhenShown() override { return true; }
    bool allowPagination() override { return true; }
    std::string getTableHeaderViewName() override { return ""; }
    std::string actionCellClassName() override { return "InboxAction"; }
    void actionPressedForTag(int tag, IndexPath indexPath) override;
    void clickedButtonAtIndex(platform::ui::ActionSheet& sheet, int index) override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    void viewDidAppear(bool bAnimated) override;

protected:
    void startConversationWithPendingUser();
    void setComposeEnabled(bool enabled);
    // The number of entries of the reply with unread posts.
    static uint32_t countWithUnread(const VRPaginatedSeries* reply);
    // Drops the entries the page does not list (forum threads when true, else the others).
    static void dropEntries(VRPaginatedSeries* reply, bool forumThreads);

private:
    platform::Ref<VRUser> mPendingConversationUser;
    std::optional<IndexPath> mActionIndexPath;
    platform::Ref<platform::ui::ActionSheet> mDeleteSheet;
    platform::Ref<platform::ui::AlertView> mLastAlert;
};

class VRInboxIMConversationsController : public VRInboxController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kEmpty =
        "You don't have any active IM conversations. Send a message to a friend by pressing the compose button.";
    static constexpr const char* kTitle = "IM Conversations";

    VRInboxIMConversationsController() = default;

    void loadView() override;
    void viewWillAppear(bool bAnimated) override;
    void onBeforeResourcesProcessed(VRPaginatedSeries* reply) override { dropEntries(reply, true); }
    void onResourcesDownloaded(VRPaginatedSeries* reply) override;
    std::string getNoDataFoundMessage() override { return kEmpty; }
};

class VRInboxSubscribedForumThreadsController : public VRInboxController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kEmpty = "You haven't starred any forum threads.";
    static constexpr const char* kTitle = "Starred Threads";

    VRInboxSubscribedForumThreadsController() = default;

    void viewWillAppear(bool bAnimated) override;
    void onBeforeResourcesProcessed(VRPaginatedSeries* reply) override { dropEntries(reply, false); }
    void onResourcesDownloaded(VRPaginatedSeries* reply) override;
    std::string getNoDataFoundMessage() override { return kEmpty; }
};
