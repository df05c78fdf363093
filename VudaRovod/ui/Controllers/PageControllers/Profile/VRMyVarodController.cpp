// The Ve Vodud hub page.
#include "PageControllers/Profile/VRMyVarodController.h"

#include "PageControllers/Profile/VRProfileController.h"
#include "PageControllers/VRPageHelpers.h"

#include "Profile/VRProfileService.h"
#include "USer/VRUser.h"
#include "VRNSNotifications.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"

using namespace platform;
using namespace platform::ui;

using VRPageHelpers::countIn;

// Runs a menu page whose buttons push other pages by name, and keeps two counts on badges.
// awakeFromNib reads the counts once from the facade and then subscribes to two notifications.
// From then on each notification carries its new count, which is stored, put on its badge and
// added into the sum passed to setBadgeValue. The notification centre finds the handlers by
// selector name, so the names registered here must match those used when subscribing.
const ClassInfo& VRMyVarodController::staticClass()
{
    return defineClassOnce<VRMyVarodController, VRViewController>("VRMyVarodController", [](ClassInfo& cls) {
        cls.action<&VRMyVarodController::setFriendsBadge>("setFriendsBadge:");
        cls.action<&VRMyVarodController::setInboxBadge>("setInboxBadge:");
        cls.action<&VRMyVarodController::setFriendsPlayingThisGame>("setFriendsPlayingThisGame:");
        cls.action<&VRMyVarodController::awakeFromNib>("awakeFromNib");
        cls.action<&VRMyVarodController::onMyFriends>("onMyFriends");
        cls.action<&VRMyVarodController::onMyGames>("onMyGames");
        cls.action<&VRMyVarodController::onMessageCenter>("onMessageCenter");
        cls.action<&VRMyVarodController::onSettings>("onSettings");
        cls.action<&VRMyVarodController::onHelp>("onHelp");
        cls.action<&VRMyVarodController::_pendingFriendsChanged>("_pendingFriendsChanged:");
        cls.action<&VRMyVarodController::_inboxCountChanged>("_inboxCountChanged:");
    });
}

VRMyVarodController::~VRMyVarodController()
{
    // Only a page that went through awakeFromNib has subscribed; its registrations are removed
    // here so that the centre keeps no pointer to a destroyed page.
    if (mObserving)
        NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

// The counts are stored even when a badge outlet is missing, because showBadgeSum works from the
// stored numbers.
void VRMyVarodController::awakeFromNib()
{
    mPendingFriends = VudaRovod::pendingFriendsCount();
    mUnreadInbox = VudaRovod::unreadInboxTotal();
    if (mFriendsBadge)
        mFriendsBadge->setCount(VudaRovod::pendingFriendsCount());
    if (mInboxBadge)
        mInboxBadge->setCount(VudaRovod::unreadInboxTotal());
    // The flag lets a repeated call refresh the badges without subscribing a second time, which
    // could run the handlers twice for one change.
    if (!mObserving) {
        NotificationCenter& centre = NotificationCenter::defaultCenter();
        centre.addObserver(this, Selector::named("_pendingFriendsChanged:"), VRNSNotificationPendingFriendCountChanged, nullptr);
        centre.addObserver(this, Selector::named("_inboxCountChanged:"), VRNSNotificationUnreadInboxCountChanged, nullptr);
        mObserving = true;
    }
    const auto* context = dynamic_cast<const VRUser*>(getPageContextUser());
    // A page without a context user counts as the local player's own, so the visit is reported in
    // that case too.
    if (context == nullptr || context->resourceId() == VudaRovod::lastLoggedInUserId())
        VRProfileService::viewedOwnProfilePage();
}

// The new count comes from the notification itself, not from the facade, and must be stored before
// showBadgeSum adds it up.
void VRMyVarodController::_pendingFriendsChanged(Object* notification)
{
    mPendingFriends = countIn(notification, VRNSNotificationInfoPendingFriendCount);
    if (mFriendsBadge)
        mFriendsBadge->setCount(mPendingFriends);
    showBadgeSum();
}

void VRMyVarodController::_inboxCountChanged(Object* notification)
{
    mUnreadInbox = countIn(notification, VRNSNotificationInfoUnreadInboxCount);
    if (mInboxBadge)
        mInboxBadge->setCount(mUnreadInbox);
    showBadgeSum();
}

// A count whose badge is missing is left out: 3 requests and 4 inbox items give "7", but only "3"
// without an inbox badge.
void VRMyVarodController::showBadgeSum()
{
    // The counts themselves, not the badges' texts ("99+").
    const uint64_t sum = (mFriendsBadge ? mPendingFriends : 0) + (mInboxBadge ? mUnreadInbox : 0);
    setBadgeValue(std::to_string(sum));
}

void VRMyVarodController::onMyFriends()
{
    VRPageHelpers::pushPageNamed(*this, "Friends");
}

void VRMyVarodController::onMyGames()
{
    VRPageHelpers::pushPageNamed(*this, "PlayedGame", std::string("My Games"));
}

void VRMyVarodController::onMessageCenter()
{
    VRPageHelpers::pushPageNamed(*this, "InboxTopLevel");
}

void VRMyVarodController::onSettings()
{
    VRPageHelpers::pushPageNamed(*this, "UserSetting");
}

void VRMyVarodController::onHelp()
{
    VRPageHelpers::pushPageNamed(*this, "Help");
}

// The caller gets a bare pointer, so the member holds the reference that keeps the user alive
// after this returns.
Object* VRMyVarodController::getBannerResource()
{
    mBannerUser = VudaRovod::localUser();
    return mBannerUser.get();
}

void VRMyVarodController::onBannerClicked()
{
    if (Ref<VRUser> local = VudaRovod::localUser())
        VRProfileController::showProfileForUser(local.get());
}

namespace {
// Registered before main: the Ve Vodud tab loads it by name.
const bool s_bVRMyVarodControllerRegistered = (VRMyVarodController::staticClass(), true);
} // namespace
