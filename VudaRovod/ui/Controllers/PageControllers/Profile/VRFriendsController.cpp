// The friends list and its tabbed header.
#include "PageControllers/Profile/VRFriendsController.h"

#include "PageControllers/Profile/VRProfileController.h"
#include "PageControllers/VRPageHelpers.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "Friends/VRFriendsService.h"
#include "USer/VRUser.h"
#include "VRNSNotifications.h"
#include "VudaRovod.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"

using namespace platform;
using namespace platform::ui;

// ----- the header

const ClassInfo& VRFriendsHeaderController::staticClass()
{
    return defineClassOnce<VRFriendsHeaderController, VRTabbedPageHeaderController>("VRFriendsHeaderController");
}

void VRFriendsHeaderController::resizeView(View* screenView)
{
    // The flag starts as false, so the local player's layout depends on onTableHeaderCreated()
    // having set it.
    if (mIsForLocalUser) {
        VRTabbedPageHeaderController::resizeView(screenView);
        return;
    }
    VRTabBar* bar = tabBar();
    if (screenView == nullptr || bar == nullptr)
        return;
    const Size barSize = bar->frame().size;
    // Only the header is made lower; the bar keeps its full height. A bar 50 high gives a header
    // 44 high, and the bar's last 6 points reach below the header's frame.
    view()->setFrame({0, 0, screenView->frame().size.width, barSize.height - 6.0});
    bar->setFrame({0, 0, barSize.width, barSize.height});
}

// ----- the list

const ClassInfo& VRFriendsController::staticClass()
{
    return defineClassOnce<VRFriendsController, VRTableSequenceControllerHelper>(
        "VRFriendsController", [](ClassInfo& cls) {
            cls.action<&VRFriendsController::onFollowingSelected>("onFollowingSelected");
            cls.action<&VRFriendsController::onFollowersSelected>("onFollowersSelected");
            cls.action<&VRFriendsController::findFriendsPressed>("findFriendsPressed");
            cls.action<&VRFriendsController::_toggleEditing>("_toggleEditing");
            cls.action<&VRFriendsController::_removedPendingFriend>("_removedPendingFriend:");
            // The two colons stand for two arguments: the reply, then the user that
            // onResourceWasDeleted() attached to the delegate.
            cls.action<&VRFriendsController::_removedFriend>("_removedFriend:user:");
            cls.action<&VRFriendsController::_failedRemoving>("_failedRemoving:");
            cls.action<&VRFriendsController::_notificationCallback>("_notificationCallback:");
            cls.action<&VRFriendsController::friendPresenceDidChange>("friendPresenceDidChange:");
        });
}

VRFriendsController::VRFriendsController()
{
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    const Selector callback = Selector::named("_notificationCallback:");
    // These three are observed for the page's whole life, so changes made while it is off screen
    // are still noticed. Presence is observed only from viewWillAppear() to viewDidDisappear().
    for (const char* name : {VRNSNotificationPendingFriendCountChanged, VRNSNotificationAddFriend, VRNSNotificationRemoveFriend})
        centre.addObserver(this, callback, name, nullptr);
}

VRFriendsController::~VRFriendsController()
{
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::optional<std::string> VRFriendsController::contextUserId() const
{
    // A missing context user, or one that is not a VRUser, gives no id. localUsersFriends() takes
    // that as the local player, and the service calls receive the empty optional as it is.
    if (const auto* user = dynamic_cast<const VRUser*>(getPageContextUser()))
        return user->resourceId();
    return std::nullopt;
}

bool VRFriendsController::localUsersFriends() const
{
    const std::optional<std::string> id = contextUserId();
    return !id || *id == VudaRovod::lastLoggedInUserId();
}

VRFriendsHeaderController* VRFriendsController::header() const
{
    // Null when there is no header or it is of another class, so callers must test the result.
    return dynamic_cast<VRFriendsHeaderController*>(tableHeaderController());
}

const ClassInfo* VRFriendsController::getService()
{
    return &VRFriendsService::staticClass();
}

void VRFriendsController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRUser::staticClass(), "User");
}

void VRFriendsController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    doIndexActionWithPage(1, onSuccess, onFailure);
}

void VRFriendsController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Only the pending list is fetched page by page. The friends request takes no page number,
    // which agrees with allowPagination() being true on the pending tab alone.
    if (mCurTabType == kPendingTab)
        VRFriendsService::getUsersFollowingUser(contextUserId(), true, static_cast<int>(page), onSuccess, onFailure);
    else
        VRFriendsService::getAllUsersFollowedByUserAlphabetical(contextUserId(), onSuccess, onFailure);
}

void VRFriendsController::onTableHeaderCreated(ViewController* created)
{
    auto* tabs = dynamic_cast<VRFriendsHeaderController*>(created);
    if (tabs == nullptr)
        return;
    tabs->view();
    // The selectors given to addTab() are meant for this page, which registers them in
    // staticClass().
    tabs->setCallbackTarget(this);
    tabs->addTab(kFriendsTabName, Selector::named("onFollowingSelected"));
    tabs->addTab(kPendingTabName, Selector::named("onFollowersSelected"));
    // The header's resizeView() chooses its layout by this flag.
    tabs->setIsDisplayingForLocalUser(localUsersFriends());
    const uint32_t pending = VudaRovod::pendingFriendsCount();
    tabs->setBadgeValue(pending, kPendingTabName);
    // A newly created header knows nothing of the page's state, so the badge and the chosen tab
    // are set again from the stored count and mCurTabType.
    tabs->showTab(mCurTabType == kPendingTab ? kPendingTabName : kFriendsTabName);
}

std::string VRFriendsController::getNoDataFoundMessage()
{
    const bool bLocal = localUsersFriends();
    if (mCurTabType == kPendingTab)
        return bLocal ? kNoPending : kOtherHasNoPending;
    return bLocal ? kNoFriends : kOtherHasNoFriends;
}

Ref<ViewController> VRFriendsController::getNoDataFoundViewController()
{
    // The import page is offered only for the local player's own friends tab with a friend count
    // of 0. mFriendCount must already hold the latest reply's count, which onResourcesDownloaded()
    // sets.
    if (!localUsersFriends() || mFriendCount != 0 || mCurTabType != kFriendsTab)
        return nullptr;
    leaveEditing();
    mAlwaysRefresh = true;
    Ref<ViewController> page = VRControllerLoader::load("ImportFriends", nullptr);
    // Handing over this page makes the import page's importer show its overlay and push its pages
    // through the friends list instead of through the page just loaded.
    if (page && page->respondsTo(Selector::named("setController:")))
        page->perform("setController:", this);
    return page;
}

void VRFriendsController::onCellWasClicked(Object* resource, IndexPath)
{
    if (auto* user = dynamic_cast<VRUser*>(resource)) {
        VRProfileController::showProfileForUser(user);
        // The friendship may change on the profile page, so the list is loaded again when the
        // player comes back.
        mRefreshOnNextDidAppear = true;
    }
}

void VRFriendsController::onResourcesDownloaded(VRPaginatedSeries* result)
{
    releaseTableHeaderController();
    NavigationItem& item = navigationItem();
    if (mCurTabType == kPendingTab) {
        // The total in the reply's header is preferred, because the pending list comes in pages
        // and count() covers only the objects at hand. A null result leaves the stored count
        // untouched.
        if (result != nullptr)
            VudaRovod::setPendingFriendsCount(result->header() != nullptr ? result->header()->m_nTotalObjects
                                                                           : static_cast<uint32_t>(result->count()));
        // The stored count is read back, so after a null result the last known number still
        // decides whether an edit button is shown.
        if (VudaRovod::pendingFriendsCount() != 0)
            _updateEditButtonState();
        else
            item.setRightBarButtonItem(nullptr);
        return;
    }
    // A null result counts as no friends. The number is used later by
    // getNoDataFoundViewController() and _removedPendingFriend().
    mFriendCount = result != nullptr ? static_cast<int>(result->count()) : 0;
    if (localUsersFriends()) {
        // The page owns its navigation item and with it the button: the button does not keep it.
        VRFriendsController* self = this;
        item.setRightBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Add, [self](BarButtonItem&) {
            self->findFriendsPressed();
        }));
    } else {
        item.setRightBarButtonItem(nullptr);
    }
}

bool VRFriendsController::isEditingList() const
{
    // The table is asked for only once the view is loaded; before that the list counts as not
    // being edited. The cast is there because tableView() is not available on a const object.
    TableView* table = isViewLoaded() ? const_cast<VRFriendsController*>(this)->tableView() : nullptr;
    return table != nullptr && table->isEditing();
}

void VRFriendsController::leaveEditing()
{
    if (TableView* table = isViewLoaded() ? tableView() : nullptr)
        if (table->isEditing())
            table->setEditing(false, true);
}

void VRFriendsController::_updateEditButtonState()
{
    VRFriendsController* self = this;
    // The button names the way out of the present state: Done while the list is edited, Edit
    // otherwise. A press toggles the state and builds a new button.
    navigationItem().setRightBarButtonItem(BarButtonItem::withSystemItem(
        isEditingList() ? BarButtonSystemItem::Done : BarButtonSystemItem::Edit, [self](BarButtonItem&) { self->_toggleEditing(); }));
}

void VRFriendsController::_toggleEditing()
{
    if (TableView* table = isViewLoaded() ? tableView() : nullptr)
        table->setEditing(!table->isEditing(), true);
    // Must follow setEditing(), since the button is chosen from the table's state at this moment.
    _updateEditButtonState();
}

void VRFriendsController::onFollowingSelected()
{
    // The tab is set before the reload because the request, the paging rule and the empty message
    // are all chosen by it.
    mCurTabType = kFriendsTab;
    leaveEditing();
    reloadDataFromServer();
}

void VRFriendsController::onFollowersSelected()
{
    mCurTabType = kPendingTab;
    reloadDataFromServer();
}

void VRFriendsController::findFriendsPressed()
{
    mRefreshOnNextDidAppear = true;
    VRPageHelpers::pushPageNamed(*this, "ImportFriends");
    // The refresh on return reads mCurTabType, so the player comes back to the friends list, out
    // of editing mode.
    mCurTabType = kFriendsTab;
    leaveEditing();
}

void VRFriendsController::onResourceWasDeleted(Object* resource)
{
    auto* user = dynamic_cast<VRUser*>(resource);
    if (user == nullptr)
        return;
    // The overlay stays up until one of the three replies, _removedPendingFriend(),
    // _removedFriend() or _failedRemoving(), hides it.
    showLoadingScreen();
    const VRDelegate failure(this, Selector::named("_failedRemoving:"));
    // The tab decides which relation is ended. The friends request also attaches the user to its
    // delegate, because _removedFriend() needs to know who was removed; the pending reply only
    // needs the counts.
    if (mCurTabType == kPendingTab)
        VRFriendsService::removeLocalUsersFollower(user->resourceId(), VRDelegate(this, Selector::named("_removedPendingFriend:")),
                                                   failure);
    else
        VRFriendsService::makeLocalUserStopFollowing(user->resourceId(), VRDelegate(this, Selector::named("_removedFriend:user:"), user),
                                                     failure);
}

void VRFriendsController::_removedPendingFriend(Object*)
{
    hideLoadingScreen();
    // This test runs before the count is lowered, so 1 means that the request just removed was the
    // last. With no friends and 1 pending the page moves to the friends tab, where the import page
    // can be offered; with 2 pending it stays on this tab.
    if (mFriendCount == 0 && VudaRovod::pendingFriendsCount() == 1) {
        mCurTabType = kFriendsTab;
        leaveEditing();
    }
    // The count is unsigned, so 0 is kept at 0 instead of wrapping round; 3 becomes 2.
    VudaRovod::changeCount(VudaRovod::kSettingPendingFriendsCount, [](uint32_t pending) { return pending > 0 ? pending - 1 : 0; });
    reloadDataFromServer();
}

void VRFriendsController::_removedFriend(Object*, Object* removed)
{
    hideLoadingScreen();
    auto* user = dynamic_cast<VRUser*>(removed);
    // Someone who still follows the local player after being removed is a pending request again,
    // so a count of 2 becomes 3.
    if (user != nullptr && user->followsLocalUser())
        VudaRovod::changeCount(VudaRovod::kSettingPendingFriendsCount, [](uint32_t pending) { return pending + 1; });
    if (user != nullptr)
        VudaRovod::postRemoveFriend(user);
    reloadDataFromServer();
}

void VRFriendsController::_failedRemoving(Object*)
{
    hideLoadingScreen();
    // Loading again puts the list back to what the server holds after the failed removal.
    reloadDataFromServer();
}

void VRFriendsController::_notificationCallback(Object* notification)
{
    const auto* posted = dynamic_cast<const Notification*>(notification);
    if (posted == nullptr)
        return;
    if (posted->name() == VRNSNotificationPendingFriendCountChanged) {
        // Only the badge is renewed here, without loading the list. Another player's list names no
        // header, so there is nothing to update.
        if (VRFriendsHeaderController* tabs = header()) {
            const uint32_t pending = VudaRovod::pendingFriendsCount();
            tabs->setBadgeValue(pending, kPendingTabName);
        }
    } else if (posted->name() == VRNSNotificationAddFriend) {
        // The count is adjusted at once, but the list waits for the next viewDidAppear(); the next
        // friends reply then sets the count afresh.
        ++mFriendCount;
        mRefreshOnNextDidAppear = true;
    } else if (posted->name() == VRNSNotificationRemoveFriend) {
        --mFriendCount;
        mRefreshOnNextDidAppear = true;
    }
}

void VRFriendsController::friendPresenceDidChange(Object*)
{
    reloadDataFromServer();
}

void VRFriendsController::viewWillAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
    setTitle(localUsersFriends() ? "My Friends" : "Friends");
    // The page can be about to appear again without having disappeared in between, so the flag
    // keeps it from registering twice.
    if (!mObservingPresence) {
        NotificationCenter::defaultCenter().addObserver(this, Selector::named("friendPresenceDidChange:"),
                                                        VRNSNotificationFriendPresenceChanged, nullptr);
        mObservingPresence = true;
    }
}

void VRFriendsController::viewDidAppear(bool bAnimated)
{
    if (mRefreshOnNextDidAppear) {
        // The base class sees this flag through shouldAlwaysRefreshWhenShown(). It is raised just
        // for this call, so that one appearance forces a refresh and later ones do not.
        mAlwaysRefresh = true;
        VRTableSequenceControllerHelper::viewDidAppear(bAnimated);
        mAlwaysRefresh = false;
    } else {
        VRTableSequenceControllerHelper::viewDidAppear(bAnimated);
    }
    mRefreshOnNextDidAppear = false;
}

void VRFriendsController::viewDidDisappear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewDidDisappear(bAnimated);
    if (mObservingPresence) {
        // Naming the notification removes only the presence observer; the three from the
        // constructor must stay.
        NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this), VRNSNotificationFriendPresenceChanged,
                                                           nullptr);
        mObservingPresence = false;
    }
}

namespace {
// Registered before main: loaded as "Friends" and "FriendsHeader".
const bool s_bVRFriendsControllerRegistered = (VRFriendsController::staticClass(), VRFriendsHeaderController::staticClass(), true);
} // namespace
