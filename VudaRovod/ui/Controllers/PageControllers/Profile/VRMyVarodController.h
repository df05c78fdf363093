// The Ve Vodud tab's first page: the local player's banner over buttons to the profile's lists
// (friends, games, inbox, settings, help), with the pending friend requests and unread inbox
// items on two badges; the tab's own badge shows their sum. Loaded as "MyVarod".
#pragma once

#include "Common/VRFramedNavigationProtocols.h"

#include "ControllerHelpers/VRViewController.h"
#include "CustomViews/VRBadgeView.h"

#include "notify/NotificationCenter.h"
#include "ui/Label.h"

#include <string>

class VRMyVarodController : public VRViewController, public VRBannerProvider {
    PLATFORM_OBJECT_CLASS()
public:
    VRMyVarodController() = default;
    ~VRMyVarodController() override;

    // Badges from the facade's counts, the two count notifications observed, and a visit of the
    // player's own hub told to the service.
    void awakeFromNib();

    VRBadgeView* friendsBadge() const { return mFriendsBadge.get(); }
    VRBadgeView* inboxBadge() const { return mInboxBadge.get(); }
    void setFriendsBadge(VRBadgeView* badge) { mFriendsBadge.reset(badge); }
    void setInboxBadge(VRBadgeView* badge) { mInboxBadge.reset(badge); }
    void setFriendsPlayingThisGame(platform::ui::Label* label) { mFriendsPlayingThisGame.reset(label); }

    // Button actions: each pushes its page.
    void onMyFriends();
    void onMyGames();
    void onMessageCenter();
    void onSettings();
    void onHelp();

    void _pendingFriendsChanged(platform::Object* notification);
    void _inboxCountChanged(platform::Object* notification);

    // The local player's banner.
    bool isBannerAvailableNow() override { return true; }
    std::string bannerCellControllerName() override { return "PlayerBanner"; }
    platform::Object* getBannerResource() override;
    void onBannerClicked() override;

private:
    void showBadgeSum();

    platform::Ref<VRBadgeView> mFriendsBadge;
    platform::Ref<VRBadgeView> mInboxBadge;
    platform::Ref<platform::ui::Label> mFriendsPlayingThisGame;
    platform::Ref<platform::Object> mBannerUser;  // the local user the banner was last given
    bool mObserving = false;
    uint64_t mPendingFriends = 0;  // the counts the badges show
    uint64_t mUnreadInbox = 0;
};
