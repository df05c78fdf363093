// One chat room ("ChatRoom", titled with the room's name): its messages, newest at the bottom,
// as the poller brings them (at the chat frequency from the first appearance until the page
// goes; each later appearance first rejoins the room, and losing the place pops the room with
// "Room Full!"), and the message box below it as the framed navigation's bottom view, the table
// moved out of the keyboard's way while it shows.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"
#include "PageControllers/Chat/VRChatRoomMessageBoxController.h"

#include "Chat/VRChatRoom.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "ControllerHelpers/VRViewController.h"

#include "notify/NotificationCenter.h"
#include "ui/AlertView.h"

class VRChatRoomController : public VRTableSequenceControllerHelper, public VRCustomBottomView, public VRKeyboardAdjustment {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kKeyboardAdjustment = 85.0;  // points, on a large screen
    static constexpr const char* kNoMessages = "We're downloading messages in the background or no one has said anything yet.";
    static constexpr const char* kRoomLostTitle = "Room Full!";
    static constexpr const char* kRoomLostMessage = "Sorry, you've lost your spot due to inactivity.";
    static constexpr const char* kLargeScreenBottomImage = "VRCustomBottomViewBackgroundIPad.png";

    VRChatRoomController() = default;
    ~VRChatRoomController() override;

    VRChatRoomInstance* roomInstance() const { return mRoomInstance.get(); }
    void setRoomInstance(VRChatRoomInstance* room) { mRoomInstance.reset(room); }
    VRChatRoomMessageBoxController* messageBox() const { return mChatRoomMessageBoxController.get(); }
    bool isKeyboardShown() const { return mIsKeyboardShown; }
    bool hasAppearedBefore() const { return mHasAppearedBefore; }
    // The last "Room Full!" alert.
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    void rejoinRoom();
    void onRejoinedRoom(platform::Object* reply);
    void onFailedToRejoinRoom(platform::Object* failure);
    // Shows or hides the navigation bar (landscape only).
    void setTopBarsVisible(bool bVisible);
    void _KeyboardWillShow(const platform::Notification& notification);
    void _KeyboardWillHide(const platform::Notification& notification);

    void viewDidLoad() override;
    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;
    void viewDidDisappear(bool bAnimated) override;

    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    // No request: the messages come by notification.
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    bool shouldRefreshAfterNotification() override { return true; }
    std::string getNotificationToRefreshAfter() override;
    bool isNewContentShownAtBottom() override { return true; }
    std::string getTableHeaderControllerName() override { return ""; }
    std::string getNoDataFoundMessage() override { return kNoMessages; }
    // The first messages scroll the table to the newest, once.
    void onResourcesDownloaded(VRPaginatedSeries* result) override;

    double _keyboardAdjustment() override { return kKeyboardAdjustment; }
    platform::ui::View* getBottomView() override;

private:
    void stopObservingKeyboard();

    platform::Ref<VRChatRoomInstance> mRoomInstance;
    platform::Ref<VRChatRoomMessageBoxController> mChatRoomMessageBoxController;
    platform::Ref<platform::ui::View> mBottomView;  // the box's view in its wrapper, made once
    platform::Ref<platform::ui::AlertView> mLastAlert;
    bool mIsKeyboardShown = false;
    bool mHasAppearedBefore = false;
    bool mDidScrollToBottom = false;
    double mKeyboardHeight = 0.0;  // points, of the keyboard shown
    platform::NotificationCenter::ObserverId mKeyboardShowObserver = 0;
    platform::NotificationCenter::ObserverId mKeyboardHideObserver = 0;
};
