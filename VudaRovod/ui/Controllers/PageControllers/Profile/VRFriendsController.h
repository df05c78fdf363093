// A player's friends (whom he follows) and, for the local player, his pending friend requests
// (who follows him without being followed back) under two tabs; the local player's list is
// edited by swiping a row away, which stops following that friend or refuses that request.
// Loaded as "Friends"; the page's player is its framed navigation's context user.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "TabBar/VRTabbedPageHeaderController.h"

#include <string>

class VRUser;

// The friends list's two tabs, "Friends" and "Pending". Loaded as "FriendsHeader".
class VRFriendsHeaderController : public VRTabbedPageHeaderController {
    PLATFORM_OBJECT_CLASS()
public:
    VRFriendsHeaderController() = default;
    bool isForLocalUser() const { return mIsForLocalUser; }
    void setIsDisplayingForLocalUser(bool bLocal) { mIsForLocalUser = bLocal; }
    // Another player's list keeps only the bar's height less 6 points.
    void resizeView(platform::ui::View* view) override;

private:
    bool mIsForLocalUser = false;
};

class VRFriendsController : public VRTableSequenceControllerHelper, public VRProfileFrame, public VRFramedNavigationControllerBehavior {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kFriendsTab = 0;
    static constexpr int kPendingTab = 1;
    static constexpr const char* kFriendsTabName = "Friends";
    static constexpr const char* kPendingTabName = "Pending";
    static constexpr const char* kNoFriends =
        "You have not added any VudaRovod friends yet. Check the Pending tab to see who wants to friend you!";
    static constexpr const char* kOtherHasNoFriends = "This user has not added any VudaRovod friends yet.";
    static constexpr const char* kNoPending =
        "Here's where you'll find any pending friend requests.  You can choose to either add them to your Friends list or delete the request.";
    static constexpr const char* kOtherHasNoPending = "This user has no pending friends.";

    VRFriendsController();
    ~VRFriendsController() override;

    int curTabType() const { return mCurTabType; }
    int friendCount() const { return mFriendCount; }
    bool alwaysRefresh() const { return mAlwaysRefresh; }
    bool refreshOnNextDidAppear() const { return mRefreshOnNextDidAppear; }
    // The list is the local player's own.
    bool localUsersFriends() const;

    // Tabs and buttons.
    void onFollowingSelected();
    void onFollowersSelected();
    void findFriendsPressed();
    void _toggleEditing();
    bool isEditingList() const;

    // Replies.
    void _removedPendingFriend(platform::Object* result);
    void _removedFriend(platform::Object* result, platform::Object* user);
    void _failedRemoving(platform::Object* failure);
    void _notificationCallback(platform::Object* notification);
    void friendPresenceDidChange(platform::Object* notification);

    // Hooks of the list page.
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    bool allowPagination() override { return mCurTabType == kPendingTab; }
    bool shouldAlwaysRefreshWhenShown() override { return mAlwaysRefresh; }
    bool usePlainTableSectionHeaders() override { return true; }
    bool allowEditing() override { return localUsersFriends(); }
    bool shouldConfirmResourceDeletion() override { return false; }
    std::string getTableHeaderControllerName() override { return localUsersFriends() ? "FriendsHeader" : ""; }
    void onTableHeaderCreated(platform::ui::ViewController* header) override;
    std::string getNoDataFoundMessage() override;
    platform::Ref<platform::ui::ViewController> getNoDataFoundViewController() override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    void onResourcesDownloaded(VRPaginatedSeries* result) override;
    void onResourceWasDeleted(platform::Object* resource) override;
    void profileUsersChanged(platform::Object*, platform::Object*) override { reloadDataFromServer(); }
    // The bar holds the Add, Edit and Done buttons, which come with the data.
    bool shouldShowNavBar() override { return true; }

    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    void viewDidDisappear(bool bAnimated) override;

private:
    void leaveEditing();
    void _updateEditButtonState();
    std::optional<std::string> contextUserId() const;
    VRFriendsHeaderController* header() const;

    int mCurTabType = kFriendsTab;
    bool mAlwaysRefresh = false;
    bool mRefreshOnNextDidAppear = false;
    int mFriendCount = 0;
    bool mObservingPresence = false;
};
