// A player's profile (the framed navigation's context user): how many friends and games the
// player has, and for another player the Add Friend / Remove Friend, message and report buttons.
// Loaded as "Profile"; every page that lists players opens a profile through showProfileForUser.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"

#include "Common/VRCallbackable.h"
#include "ControllerHelpers/VRViewController.h"
#include "CustomViews/VRDefaultButton.h"
#include "VRPaginatedSeries.h"

#include "ui/AlertView.h"
#include "ui/Label.h"

#include <string>

class VRUser;

class VRProfileController : public VRViewController, public VRBannerProvider, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kLoaderName = "Profile";

    VRProfileController() = default;

    // Pushes the user's profile on the dashboard's active navigation, in the context of that
    // user; nothing when the visible page already is that user's profile.
    static void showProfileForUser(VRUser* user);
    // The profile page for the user titled with the name, or null when the navigation's visible
    // page already shows that user's profile.
    static platform::Ref<VRProfileController> getProfileControllerForUser(VRUser* user, platform::ui::NavigationController* navigation);

    bool canReceiveCallbacksNow() const override { return true; }

    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;

    // Actions of the interface file.
    void onFriendsClicked();
    void onGamesClicked();
    void onInstantMessage();
    void onToggleFollowing();
    void onFlag();

    // Replies.
    void _profileDownloadSucceeded(platform::Object* result);
    void onFollowChangedState(platform::Object* result);
    void onFollowFailedChangingState(platform::Object* failure);
    void _conversationStarted(platform::Object* result);
    void _conversationError(platform::Object* failure);

    // The banner shows the profile's player.
    bool isBannerAvailableNow() override { return true; }
    std::string bannerCellControllerName() override { return "PlayerBanner"; }
    platform::Object* getBannerResource() override;
    void onBannerClicked() override {}
    bool respondsToBannerProfilePictureTouched() const override { return true; }
    void bannerProfilePictureTouched() override;

    VRUser* user() const;
    bool isLocalUsersProfile() const;

    VRPaginatedSeriesHeader* friendsInfo() const { return mFriendsInfo.get(); }
    VRPaginatedSeriesHeader* gamesInfo() const { return mGamesInfo.get(); }
    platform::Object* reportUserForumPost() const { return mReportUserForumPost.get(); }
    void setReportUserForumPost(platform::Object* post) { mReportUserForumPost.reset(post); }
    platform::ui::ViewController* forumThreadView() const { return mForumThreadView.get(); }
    void setForumThreadView(platform::ui::ViewController* page) { mForumThreadView.reset(page); }

    platform::ui::Label* friendsSubtextLabel() const { return mFriendsSubtextLabel.get(); }
    platform::ui::Label* gamesSubtextLabel() const { return mGamesSubtextLabel.get(); }
    platform::ui::View* actionPanelView() const { return mActionPanelView.get(); }
    VRDefaultButton* toggleFriendButton() const { return mToggleFriendButton.get(); }
    void setFriendsSubtextLabel(platform::ui::Label* label) { mFriendsSubtextLabel.reset(label); }
    void setGamesSubtextLabel(platform::ui::Label* label) { mGamesSubtextLabel.reset(label); }
    void setActionPanelView(platform::ui::View* view) { mActionPanelView.reset(view); }
    void setToggleFriendButton(VRDefaultButton* button) { mToggleFriendButton.reset(button); }
    // The last error alert shown.
    platform::ui::AlertView* lastAlert() const { return mAlert.get(); }

    // The summary lines for a subject ("You" or the name) and the counts.
    static std::string friendsLine(const std::string& subject, const std::string& verb, uint32_t friends);
    static std::string gamesLine(const std::string& subject, const std::string& verb, uint32_t games);

private:
    void _updateFriendButtonState(bool bFollowed);

    platform::Ref<VRPaginatedSeriesHeader> mFriendsInfo;
    platform::Ref<VRPaginatedSeriesHeader> mGamesInfo;
    platform::Ref<platform::Object> mReportUserForumPost;
    platform::Ref<platform::ui::ViewController> mForumThreadView;
    platform::Ref<platform::ui::Label> mFriendsSubtextLabel;
    platform::Ref<platform::ui::Label> mGamesSubtextLabel;
    platform::Ref<platform::ui::View> mActionPanelView;
    platform::Ref<VRDefaultButton> mToggleFriendButton;
    platform::Ref<platform::ui::AlertView> mAlert;
    platform::Ref<platform::Object> mBannerUser;  // the local user the banner was given
};
