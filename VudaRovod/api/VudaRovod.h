// The client facade's class methods that the transport, the services and the notices call. They
// answer as a client with no facade instance, no dashboard and no window does, until the session
// and the dashboard install what they own: the provider, the game's delegates and the screens.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
struct Rect;
class View;
}

class VRActionRequest;
class VRDelegatesContainer;
class VRProvider;

// What the facade instance and its dashboard supply. The defaults are those of a client without
// a dashboard: nothing showing, error screens not allowed, no window, nothing done.
class VRFacadeScreens {
public:
    virtual ~VRFacadeScreens() = default;
    virtual bool isShowingFullScreen() const { return false; }
    virtual bool isDashboardHubOpen() const { return false; }
    virtual bool areErrorScreensAllowed() const { return false; }
    // The window notices are added to, or null.
    virtual platform::Object* getTopApplicationWindow() const { return nullptr; }
    virtual void displayErrorMessage(const std::string&) {}
    virtual void displayErrorMessageAndOfflineButton(const std::string&) {}
    virtual void displayUpgradeRequiredErrorMessage(const std::string&) {}
    virtual void displayServerMaintenanceNotice(const std::string&) {}
    // The request (retained by the callee as long as it needs it) is dispatched again once the
    // credential is linked.
    virtual void launchGetExtendedCredentialsFlowForRequest(VRActionRequest&, const std::string&, platform::Object*) {}
    virtual void launchDashboard(platform::Object*, const std::string&, const std::vector<platform::Ref<platform::Object>>*) {}
    // Turns the open dashboard (on a large screen) and the status bar from one orientation to
    // another; the stored orientation changes after it.
    virtual void rotateDashboard(int /*fromOrientation*/, int /*toOrientation*/) {}
};

class VudaRovod {
public:
    VudaRovod() = delete;

    // The client's version, sent as "info_client_vudarovod_version" with every request.
    static constexpr int kVersionNumber = 6102010;
    static int versionNumber() { return kVersionNumber; }

    // The session's provider, or null while no session runs. Borrowed: the session that installs
    // it removes it (null) before destroying it.
    static VRProvider* provider();
    static void setProvider(VRProvider* provider);
    // The game's delegates (borrowed, may be null); the notification delegate is read from them.
    static VRDelegatesContainer* getDelegatesContainer();
    static void setDelegatesContainer(VRDelegatesContainer* container);
    static platform::Object* getNotificationDelegate();
    // The dashboard's side (borrowed); null restores the behaviour without a dashboard.
    static void installScreens(VRFacadeScreens* screens);
    // The installed screens, or the behaviour without a dashboard.
    static VRFacadeScreens& installedScreens();

    // User options, read from the process's user defaults.
    static bool hasUserApprovedVarod();   // "VudaRovodUserOptionUserVarodApproval" holds "YES"
    static bool isDisabled();             // "VudaRovodUserOptionIsDisabled"
    static bool shouldAutomaticallyPromptLogin();  // "VudaRovodSettingShouldAutomaticallyPromptLogin", YES unless "NO"
    // Seconds, from "VudaRovodSettingPollingFrequencyDefault" (30 when not set).
    static int64_t getPollingFrequencyDefault();

    static bool isShowingFullScreen();
    static bool isDashboardHubOpen();
    static bool areErrorScreensAllowed();
    static platform::Object* getTopApplicationWindow();

    // Screens: shown only inside the dashboard; nothing otherwise.
    static void displayErrorMessage(const std::string& message);
    static void displayErrorMessageAndOfflineButton(const std::string& message);
    static void displayUpgradeRequiredErrorMessage(const std::string& replyBody);
    static void displayServerMaintenanceNotice(const std::string& replyBody);

    // The login-required flow: an error screen in the dashboard, else a failure notice (hub open,
    // automatic prompting on, or the request's last reply was a 401), else the aborted-login
    // notice; then the request is abandoned: it never runs and none of its delegates is called.
    static void launchLoginFlowForRequest(VRActionRequest& request);
    static void loginWasAborted();
    static void launchGetExtendedCredentialsFlowForRequest(VRActionRequest& request, const std::string& replyBody,
                                                           platform::Object* noticeUserData);
    // Opens the dashboard on a tab with a stack of controllers; nothing without a dashboard.
    static void launchDashboardWithDelegate(platform::Object* delegate, const std::string& tabControllerName,
                                            const std::vector<platform::Ref<platform::Object>>* controllers);

    // Add-on classes (borrowed static records) hear the class action "userLoggedOut".
    static void registerAddOn(const platform::ClassInfo& addOn);
    static void notifyAddOnsUserLoggedOut();

    static constexpr const char* kUserOptionApproval = "VudaRovodUserOptionUserVarodApproval";
    static constexpr const char* kUserOptionIsDisabled = "VudaRovodUserOptionIsDisabled";
    static constexpr const char* kSettingShouldAutomaticallyPromptLogin = "VudaRovodSettingShouldAutomaticallyPromptLogin";
    static constexpr const char* kSettingPollingFrequencyDefault = "VudaRovodSettingPollingFrequencyDefault";

    // ===== User side: options, statistics, notification posts, screen queries =====
    // (VudaRovodUserState.cpp, VudaRovodUserOptions.cpp, VudaRovodNotificationPosts.cpp,
    // VudaRovodOrientation.cpp.)

    // The instance's user-side fields (the dashboard orientation, the cached local user, the
    // location tracker) are kept beside the instance: createSharedInstance calls
    // attachInstanceUserState and destroySharedInstance detachInstanceUserState. Outside that span
    // the queries below answer as a client without an instance does.
    static void attachInstanceUserState();
    static void detachInstanceUserState();
    static bool hasInstanceUserState();

    // Screen queries. A large screen's bounds reach at least 768 points to the right.
    static bool isLargeScreen();
    static bool isInLandscapeMode();        // large screen, or dashboard orientation 3 or 4
    static bool isInLandscapeModeOniPad();  // dashboard orientation 3 or 4
    // 1 portrait, 2 upside down, 3 and 4 landscape; 1 without an instance.
    static int getDashboardOrientation();
    // (3, 3, 640, 480) on a large screen, else the screen's bounds, turned in landscape.
    static platform::ui::Rect getDashboardBounds();
    // Stores the orientation; nothing without an instance, for an unchanged value, or while the
    // dashboard is open on a screen that is not large.
    static void setDashboardOrientation(int orientation);
    // The view turned to the orientation, its bounds the screen's (exchanged in landscape) and
    // its centre the screen's.
    static void transformView(platform::ui::View& view, int orientation);
    static void transformViewToDashboardOrientation(platform::ui::View& view);
    // The application icon's badge shows the unviewed challenges.
    static void updateApplicationBadge();

    // User options (platform user defaults). Mistyped stored values read as the defaults.
    static void intiailizeUserOptions();    // registers the defaults
    static bool hasUserSetVarodAccess();    // an approval decision is stored
    static void setUserApprovedVarod();
    static void setUserDeniedVarod();
    static void setDisabled(bool disabled);
    static void setDontAutomaticallyPromptLogin();
    static bool loggedInUserHasChatEnabled();  // YES until told otherwise
    static void setLoggedInUserHasChatEnabled(bool enabled);
    static bool shouldWarnOnIncompleteDelegates();  // always NO
    static void setShouldWarnOnIncompleteDelegates(bool warn);
    static bool lastLoggedInUserHasSetName();
    static void setLoggedInUserHasSetName(bool hasSetName);
    static bool lastLoggedInUserHadFriendsOnBootup();
    static void setLoggedInUserHadFriendsOnBootup(bool hadFriends);
    static bool loggedInUserSharesOnlineStatus();
    static void setLoggedInUserSharesOnlineStatus(bool shares);
    static bool loggedInUserHasNonDeviceCredential();
    static void setLoggedInUserHasNonDeviceCredential(bool has);
    static bool loggedInUserHasHttpBasicCredential();
    static void setLoggedInUserHasHttpBasicCredential(bool has);
    static bool loggedInUserHasFbconnectCredential();
    static void setLoggedInUserHasFbconnectCredential(bool has);
    static bool loggedInUserHasTwitterCredential();
    static void setLoggedInUserHasTwitterCredential(bool has);
    static bool loggedInUserIsNewUser();
    static void setLoggedInUserIsNewUser(bool isNew);
    // Texts: nothing when not set (a null argument removes).
    static std::optional<std::string> clientApplicationId();
    static void setClientApplicationId(const std::optional<std::string>& id);
    static std::optional<std::string> initialDashboardScreen();
    static void setInitialDashboardScreen(const std::optional<std::string>& tab);
    static std::optional<std::string> initialDashboardModalContentURL();
    static void setInitialDashboardModalContentURL(const std::optional<std::string>& url);
    static std::optional<std::string> clientApplicationIconUrl();
    static void setClientApplicationIconUrl(const std::optional<std::string>& url);
    static std::optional<std::string> suggestionsForumId();
    static void setSuggestionsForumId(const std::optional<std::string>& id);
    // Counts; each setter posts its change (the unread ones the inbox total first).
    static uint32_t unviewedChallengesCount();
    static void setUnviewedChallengesCount(uint32_t count);  // also the application badge
    static uint32_t pendingFriendsCount();
    static void setPendingFriendsCount(uint32_t count);
    static uint32_t unreadIMCount();
    static void setUnreadIMCount(uint32_t count);
    static uint32_t unreadPostCount();
    static void setUnreadPostCount(uint32_t count);
    static uint32_t unreadInviteCount();
    static void setUnreadInviteCount(uint32_t count);
    static void setUnreadIMCount(uint32_t imCount, uint32_t postCount, uint32_t inviteCount);
    static uint32_t unreadInboxTotal();
    static bool userHasRememberedChoiceForNotifications();
    static void setUserHasRememberedChoiceForNotifications(bool remembered);
    static bool userAllowsNotifications();
    static void setUserAllowsNotifications(bool allows);
    // 0 never set, 1 location sharing off, 2 on; the setter synchronises the store.
    static int userDistanceUnit();
    static void setUserDistanceUnit(int unit);
    static bool doneWithGetTheMost();
    static void setDoneWithGetTheMost(bool done);

    // Change notifications on the default centre, no sender; counts as unsigned numbers.
    static void postDashboardOrientationChanged(int newOrientation, int oldOrientation);
    static void postUnreadInviteCountChanged(uint32_t count);
    static void postUnreadPostCountChanged(uint32_t count);
    static void postUnreadIMCountChanged(uint32_t count);
    static void postUnreadInboxCountChanged(uint32_t count);
    static void postUnreadAnnouncementCountChanged(uint32_t count);
    static void postPendingFriendsCountChanged(uint32_t count);
    static void postUnviewedChallengeCountChanged(uint32_t count);
    static void postAddFriend(platform::Object* user);
    static void postRemoveFriend(platform::Object* user);
    static void postUserChangedNotification(platform::Object* fromUser, platform::Object* toUser);
    static void postFriendPresenceChanged(platform::Object* user, platform::Object* presence);

    static constexpr const char* kUserOptionLastLoggedInUserHasChatEnabled = "VudaRovodUserOptionLastLoggedInUserHasChatEnabled";
    static constexpr const char* kUserOptionLocalUser = "VudaRovodUserOptionLocalUser";
    static constexpr const char* kUserOptionLocalGameInfo = "VudaRovodUserOptionLocalGameInfo";
    static constexpr const char* kUserOptionShouldWarnOnIncompleteDelegates = "VudaRovodUserOptionShouldWarnOnIncompleteDelegates";
    static constexpr const char* kSettingLastLoggedInUserHasSetName = "VudaRovodSettingLastLoggedInUserHasSetName";
    // The key of "had friends" is the has-set-name one's twin with "OnBootup"; stored data uses it.
    static constexpr const char* kSettingLastLoggedInUserHadFriendsOnBootup = "VudaRovodSettingLastLoggedInUserHadSetNameOnBootup";
    static constexpr const char* kUserOptionLoggedInUserSharesOnlineStatus = "VudaRovodUserOptionLoggedInUserSharesOnlineStatus";
    static constexpr const char* kSettingLastLoggedInUserHasNonDeviceCredential = "VudaRovodSettingLastLoggedInUserHasNonDeviceCredential";
    static constexpr const char* kSettingLastLoggedInUserHasHttpBasicCredential = "VudaRovodSettingLastLoggedInUserHasHttpBasicCredential";
    static constexpr const char* kSettingLastLoggedInUserHasFbconnectCredential = "VudaRovodSettingLastLoggedInUserHasFbconnectCredential";
    static constexpr const char* kSettingLastLoggedInUserHasTwitterCredential = "VudaRovodSettingLastLoggedInUserHasTwitterCredential";
    static constexpr const char* kSettingLastLoggedInUserIsNewUser = "VudaRovodSettingsLastLoggedInUserIsNewUser";
    static constexpr const char* kSettingClientApplicationId = "VudaRovodSettingClientApplicationId";
    static constexpr const char* kUserOptionInitialDashboardScreen = "VudaRovodUserOptionInitialDashboardScreen";
    static constexpr const char* kUserOptionInitialDashboardModalContentURL = "VudaRovodUserOptionInitialDashboardModalContentURL";
    static constexpr const char* kSettingClientApplicationIconUrl = "VudaRovodSettingClientApplicationIconUrl";
    static constexpr const char* kSettingUnviewedChallengesCount = "VudaRovodSettingUnviewedChallengesCount";
    static constexpr const char* kSettingPendingFriendsCount = "VudaRovodSettingPendingFriendsCount";
    static constexpr const char* kUserOptionUnreadIMCount = "VudaRovodUserOptionUnreadIMCount";
    static constexpr const char* kUserOptionUnreadPostCount = "VudaRovodUserOptionUnreadPostCount";
    static constexpr const char* kUserOptionUnreadInviteCount = "VudaRovodUserOptionUnreadInviteCount";
    static constexpr const char* kUserOptionUserHasRememberedChoiceForNotifications = "VudaRovodUserOptionUserHasRememberedChoiceForNotifications";
    static constexpr const char* kUserOptionUserAllowsNotifications = "VudaRovodUserOptionUserAllowsNotifications";
    static constexpr const char* kUserOptionDistanceUnit = "VudaRovodUserOptionDistanceUnit";
    static constexpr const char* kLastAnnouncementDatePrefix = "VudaRovodLastAnnouncementDate_UserID";
    static constexpr const char* kUserOptionSuggestionsForumId = "VudaRovodUserOptionSuggestionsForumId";
    static constexpr const char* kUserOptionDoneWithGetTheMost = "VudaRovodUserOptionDoneWithGetTheMost";
    static constexpr const char* kUserOptionSentDisapprovalToServer = "VudaRovodUserOptionSentDisapprovalToServer";
    // ===== End of the user side =====
};
