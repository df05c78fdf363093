// The game's profile page, the first tab's root ("GameProfile", "GameProfileWithNavBar" on a
// large screen): a panel of large buttons leading to the game's leaderboards, achievements,
// challenges, forums, fan club and who is playing it, with badges for unviewed challenges and
// unread announcements while it shows the running game. It shows other games' profiles too.
// Offline, the buttons that need the service are disabled; when neither achievements nor
// leaderboards work offline, "No offline support" says so.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "Common/VRCallbackable.h"
#include "ControllerHelpers/VRViewController.h"
#include "CustomViews/VRBadgeButton.h"
#include "CustomViews/VRButtonPanel.h"

#include "ui/AlertView.h"
#include "ui/Button.h"

#include <map>
#include <optional>
#include <string>

class VRGameProfileController : public VRViewController, public VRBannerProvider, public VRProfileFrame, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kDiscussionsWarning =
        "We will never ask for your password or contact information in forums or chat. Posting of profanity, hateful, or "
        "threatening material may result in account suspension or removal.";
    static constexpr const char* kNoOfflineTitle = "No offline support";
    static constexpr const char* kNoOfflineMessage = "No offline functionality has been enabled for %@";

    VRGameProfileController() = default;
    ~VRGameProfileController() override;

    // Loads the page for the game (the large-screen variant on a large screen) and pushes it on
    // the active navigation controller: comparing the local user with the user when one is given
    // who is not the local user and the controller is a framed one, else a plain push.
    static platform::Ref<VRGameProfileController> showGameProfileWithClientApplicationId(const std::string& clientApplicationId,
                                                                                       platform::Object* compareToUser);
    static platform::Ref<VRGameProfileController> showGameProfileWithLocalApplication();
    // What a page opened from here learns about the game before it is pushed.
    static void setPushControllerData(platform::ui::ViewController& controller, VRGameProfilePageInfo* info);

    // Button actions.
    void pressedLeaderboards() { pushControllerByName("Leaderboard"); }
    void pressedAchievements() { pushControllerByName("AchievementList"); }
    void pressedChallenges() { pushControllerByName("ChallengeList"); }
    void pressedFanClub() { pushControllerByName("FanClub"); }
    void pressedWhosPlaying() { pushControllerByName("WhosPlaying"); }
    // The first press in a run of the program warns about forums and chat first.
    void pressedDiscussions();
    void pressedEnableVudaRovod();
    void pushControllerByName(const std::string& name);
    void pushController(platform::ui::ViewController* controller);

    // The facade's offline switch and the tabbed dashboard's badge registration.
    void refreshView() { _refreshView(); }
    void registerForBadgeNotifications();

    // The panel, rebuilt from the profile info and the online state.
    void _refreshView();
    void _downloadGameProfileInfo();
    void _downloadedGameProfile(platform::Object* result);
    void _failedDownloadingGameProfile();
    void _switchToOnlineMode();
    void _stayInOfflineMode();
    void _unviewedChallengesChanged(uint32_t count);
    void _unreadAnnouncementsChanged(uint32_t count);

    // Button sizes in points by how many buttons the panel holds and the screen.
    static platform::ui::Size _buttonSizeForMaxButtons(int maxButtons);
    // "Top" for row 0, "Middle" for row 1 in portrait, "Bottom" otherwise.
    static std::string rowPart(int row);
    void _configureButton(platform::ui::Button& button, int row);
    void _configureLongButton(platform::ui::Button& button);
    // The picture a button was last given ("VRGameProfileButtonTop.png", "VRButtonBevel.png"), for tests.
    std::string backgroundNameOf(const platform::ui::Button* button) const;

    void viewDidLoad() override;
    void viewDidAppear(bool bAnimated) override;
    bool canReceiveCallbacksNow() const override { return true; }

    // Banner and profile frame.
    bool isBannerAvailableNow() override;
    std::string bannerCellControllerName() override { return "FeaturedGame"; }
    platform::Object* getBannerResource() override { return nullptr; }
    void onBannerClicked() override {}
    bool supportsComparison() override { return false; }
    void profileUsersChanged(platform::Object* user, platform::Object* comparedToUser) override;

    const std::optional<std::string>& clientApplicationId() const { return mClientApplicationId; }
    void setClientApplicationId(const std::optional<std::string>& id) { mClientApplicationId = id; }
    VRGameProfilePageInfo* gameProfileInfo() const { return mGameProfileInfo.get(); }
    void setGameProfileInfo(VRGameProfilePageInfo* info) { mGameProfileInfo.reset(info); }
    bool wasOfflineLastRefresh() const { return mWasOfflineLastRefresh; }
    bool usingLongButtons() const { return mUsingLongButtons; }
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }
    // Resets the once-per-run warning (tests).
    static void resetDiscussionsWarning();

    // Outlets.
    platform::ui::Button* leaderboardsButton() const { return mLeaderboardsButton.get(); }
    platform::ui::Button* achievementsButton() const { return mAchievementsButton.get(); }
    platform::ui::Button* discussionsButton() const { return mDiscussionsButton.get(); }
    platform::ui::Button* whosPlayingButton() const { return mWhosPlayingButton.get(); }
    VRBadgeButton* challengesButton() const { return mChallengesButton.get(); }
    VRBadgeButton* fanClubButton() const { return mFanClubButton.get(); }
    platform::ui::Button* discussionsLongButton() const { return mDiscussionsLongButton.get(); }
    platform::ui::Button* whosPlayingLongButton() const { return mWhosPlayingLongButton.get(); }
    VRBadgeButton* fanClubLongButton() const { return mFanClubLongButton.get(); }
    VRButtonPanel* buttonPanel() const { return mButtonPanel.get(); }
    void setLeaderboardsButton(platform::ui::Button* b) { mLeaderboardsButton.reset(b); }
    void setAchievementsButton(platform::ui::Button* b) { mAchievementsButton.reset(b); }
    void setDiscussionsButton(platform::ui::Button* b) { mDiscussionsButton.reset(b); }
    void setWhosPlayingButton(platform::ui::Button* b) { mWhosPlayingButton.reset(b); }
    void setChallengesButton(VRBadgeButton* b) { mChallengesButton.reset(b); }
    void setFanClubButton(VRBadgeButton* b) { mFanClubButton.reset(b); }
    void setDiscussionsLongButton(platform::ui::Button* b) { mDiscussionsLongButton.reset(b); }
    void setWhosPlayingLongButton(platform::ui::Button* b) { mWhosPlayingLongButton.reset(b); }
    void setFanClubLongButton(VRBadgeButton* b) { mFanClubLongButton.reset(b); }
    void setBackgroundView(platform::ui::View* v) { mBackgroundView.reset(v); }
    void setButtonPanel(VRButtonPanel* p) { mButtonPanel.reset(p); }

private:
    // The page shows the running game (its info names the local game's id).
    bool showsLocalGame() const;
    // The page is asked for the running game's profile (no id, or the running game's).
    bool showsRunningGame() const;
    // The page is appearing or shown (not left, nor covered by another page).
    bool isOnScreen() const;
    // The page's game as the offline alert names it: the info's short name, without info the
    // running game's name on its own page, else "this game".
    std::string gameName() const;
    void showAlert(const std::string& title, const std::string& message, const std::string& button);

    platform::Ref<platform::ui::Button> mLeaderboardsButton;
    platform::Ref<platform::ui::Button> mAchievementsButton;
    platform::Ref<platform::ui::Button> mDiscussionsButton;
    platform::Ref<platform::ui::Button> mWhosPlayingButton;
    platform::Ref<VRBadgeButton> mChallengesButton;
    platform::Ref<VRBadgeButton> mFanClubButton;
    platform::Ref<platform::ui::Button> mDiscussionsLongButton;
    platform::Ref<platform::ui::Button> mWhosPlayingLongButton;
    platform::Ref<VRBadgeButton> mFanClubLongButton;
    platform::Ref<platform::ui::View> mBackgroundView;
    platform::Ref<VRButtonPanel> mButtonPanel;
    std::optional<std::string> mClientApplicationId;
    platform::Ref<VRGameProfilePageInfo> mGameProfileInfo;
    bool mWasOfflineLastRefresh = false;
    bool mUsingLongButtons = false;
    bool mObservingBadges = false;
    platform::Ref<platform::ui::AlertView> mLastAlert;
    std::map<const platform::ui::Button*, std::string> mPictureNames;
};
