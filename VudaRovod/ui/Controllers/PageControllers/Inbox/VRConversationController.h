// One conversation, titled after the other player: its posts as speech bubbles, the newest at the
// bottom, the other player's online state as a row after them, and the message box at the bottom
// of the frame. The history loads once; from then on, while the page shows, a poller asks for the
// posts after the newest one at the chat frequency, and posts that arrive any other way (the
// presence connection) show at once. The table moves out of the keyboard's way.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"
#include "PageControllers/Inbox/VRConversationMessageBoxController.h"

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "ControllerHelpers/VRViewController.h"
#include "CustomViews/VRExpandableSinglelineTextField.h"
#include "Poller/VRPoller.h"
#include "USer/VRUser.h"

#include <string>

class VRConversationController : public VRTableSequenceControllerHelper,
                                 public VRCustomBottomView,
                                 public VRExpandableSinglelineTextFieldDelegate,
                                 public VRKeyboardAdjustment {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kEmpty = "Start the conversation by typing a message and sending it below!";
    static constexpr double kKeyboardAdjustment = 85.0;  // points, on a large screen
    static constexpr double kBoxHeight = 43.0;

    VRConversationController() = default;
    ~VRConversationController() override;

    // A new page for the conversation with the other player (its poller made for the id).
    static platform::Ref<VRConversationController> conversationWithId(const std::string& conversationId, VRUser* user);
    void initWithConversationId(const std::string& conversationId, VRUser* user);

    const std::string& conversationId() const { return mConversationId; }
    // Also the message box's.
    void setConversationId(std::string id);
    VRUser* conversationUser() const { return mConversationUser.get(); }
    void setConversationUser(VRUser* user) { mConversationUser.reset(user); }
    VRConversationMessageBoxController* messageBox() const { return mMessageBox.get(); }
    VRPoller* poller() const { return mPoller.get(); }
    bool isKeyboardShown() const { return mIsKeyboardShown; }
    bool hasCompletedInitialIndex() const { return mHasCompletedInitialIndex; }

    // The history arrived: polling starts after its newest post, the helper shows it, then the
    // other player's online row is added.
    void _initialIndexComplete(platform::Object* reply, platform::Object* nextCall);
    // Adds a row saying whether the player is online after the posts, and scrolls to it.
    void _updateOnlineStatusWithUser(VRUser* user, bool online);
    void _userDidChangePresence(const platform::Notification& notification);
    void _keyboardWillShow(const platform::Notification& notification);
    void _keyboardWillHide(const platform::Notification& notification);
    void _adjustTableOffsetY(double amount, bool bAnimated);

    // Hooks.
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    bool allowPagination() override { return false; }
    bool shouldAlwaysRefreshWhenShown() override { return !mHasCompletedInitialIndex; }
    bool isNewContentShownAtBottom() override { return true; }
    bool shouldRefreshAfterNotification() override { return true; }
    std::string getNotificationToRefreshAfter() override;
    bool isNotificationResourceValid(platform::Object* resource) override;
    std::string getNoDataFoundMessage() override { return kEmpty; }
    std::string getTableHeaderViewName() override { return ""; }
    void onTableHeaderCreated(platform::ui::ViewController*) override {}
    void configureCell(platform::ui::TableViewCell*, bool, bool, bool) override {}
    double _keyboardAdjustment() override { return kKeyboardAdjustment; }
    platform::ui::View* getBottomView() override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    void multilineTextFieldDidResize(VRExpandableSinglelineTextField& field) override;

    void loadView() override;
    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;
    void viewDidDisappear(bool bAnimated) override;

private:
    void stopObserving();

    std::string mConversationId;
    platform::Ref<VRUser> mConversationUser;
    platform::Ref<VRConversationMessageBoxController> mMessageBox;
    platform::Ref<VRPoller> mPoller;
    bool mIsKeyboardShown = false;
    bool mHasCompletedInitialIndex = false;
    bool mObserving = false;
    double mBoxHeight = kBoxHeight;  // the box's height before the field last resized
};
