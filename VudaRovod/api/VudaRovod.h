// The client facade's class methods that the transport, the services and the notices call. They
// answer as a client with no facade instance, no dashboard and no window does, until the session
// and the dashboard install what they own: the provider, the game's delegates and the screens.
#pragma once

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"

#include "objects/Object.h"
#include "objects/Ref.h"
#include "objects/Values.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "location/Location.h"

namespace platform {
class Dictionary;
}
namespace platform::ui {
struct Rect;
class View;
}

class VRActionRequest;
class VRDelegatesContainer;
class VRHttpNestedQueryStringWriter;
class VRPoller;
class VRGameProfilePageInfo;
class VRUser;
class VRProvider;
struct sqlite3;

// The settings dictionary's keys read at start-up. The last one's key string differs from its
// name; that is what games send.
inline constexpr const char* VudaRovodSettingDashboardOrientation = "DashboardOrientation";
inline constexpr const char* VudaRovodSettingShortDisplayName = "ShortDisplayName";
inline constexpr const char* VudaRovodSettingEnablePushNotifications = "EnablePushNotifications";
inline constexpr const char* VudaRovodSettingDisableUserGeneratedContent = "VudaRovodSettingDisableUserGeneratedContent";
inline constexpr const char* VudaRovodSettingInvertNotifications = "VudaRovodSettingInvertNotifications";
inline constexpr const char* VudaRovodSettingPresentationWindow = "VudaRovodSettingPresentationWindow";
inline constexpr const char* VudaRovodSettingInitialUserId = "VudaRovodSettingInitialUserId";
inline constexpr const char* VudaRovodSettingPromptToPostAchievementUnlock = "VudaRovodSettingPromptToPostAchievementUnlock";
inline constexpr const char* VudaRovodSettingOverrideSuffixString = "VudaRovodSettingOverrideSuffixString";
inline constexpr const char* VudaRovodSettingOverrideClassNamePrefixString = "VudaRovodSettingOverrideClassNamePrefixString";
inline constexpr const char* VudaRovodSettingDisableCloudStorageCompression = "VudaRovodSettingDisableCloudStorageCompression";
inline constexpr const char* VudaRovodSettingOutputCloudStorageCompressionRatio =
    "VudaRovodSettingOutputCloudStorageCompressionRatio";
inline constexpr const char* VudaRovodSettingCloudStorageLegacyHeaderlessCompression =
    "VudaRovodSettingCloudStorageHeaderlessCompression";

// The dashboard's tabs by the names their controllers load under.
inline constexpr const char* VudaRovodDashBoardTabNowPlaying = "GameProfile";
inline constexpr const char* VudaRovodDashBoardTabMyVarod = "MyVarod";
inline constexpr const char* VudaRovodDashBoardTabGames = "GameDiscovery";
// Pages of the dashboard by the names the controller loader makes them under.
inline constexpr const char* VudaRovodControllerAchievementsList = "AchievementList";
inline constexpr const char* VudaRovodControllerLeaderboardsList = "Leaderboard";
inline constexpr const char* VudaRovodControllerChallengesList = "ChallengeList";
inline constexpr const char* VudaRovodControllerFindFriends = "ImportFriends";
inline constexpr const char* VudaRovodControllerWhosPlaying = "WhosPlaying";
inline constexpr const char* VudaRovodControllerHighScores = "HighScore";

// Posted (no object, no user information) when the dashboard switches between its online and
// offline modes.
inline constexpr const char* VRNSNotificationUserOnline = "VRNSNotificationUserOnline";
inline constexpr const char* VRNSNotificationUserOffline = "VRNSNotificationUserOffline";

// What the dashboard supplies: the facade's dashboard class methods reach it through this. The
// defaults are those of a client without a dashboard: nothing showing, error screens not
// allowed, no window, nothing done. The dashboard library installs its own as the default; a
// test may install another (VudaRovod::installScreens).
class VRFacadeScreens {
public:
    virtual ~VRFacadeScreens() = default;

    virtual bool isShowingFullScreen() const { return false; }
    virtual bool isDashboardHubOpen() const { return false; }
    virtual platform::Object* getRootController() const { return nullptr; }
    virtual platform::ui::View* getTopLevelView() const { return nullptr; }
    virtual platform::Object* getActiveNavigationController() const { return nullptr; }
    // The window the dashboard and the notices go into; with bRequired, none is a programming
    // error reported through the toolkit's assertion handler.
    virtual platform::Object* getTopApplicationWindow(bool /*bRequired*/) const { return nullptr; }

    // Opening: the launch with its delegate (borrowed), tab name ("" for the default) and pages
    // (controllers or their names; null for none).
    virtual void launchDashboard(platform::Object*, const std::string&, const std::vector<platform::Ref<platform::Object>>*) {}
    virtual void presentRootControllerWithTabbedDashboard(const std::string&, const std::vector<platform::Ref<platform::Object>>*) {}
    virtual bool tryCreateDashboardWithModal(platform::Object*) { return false; }
    // Shows a controller (an intro navigation controller, the tabbed dashboard) as the root
    // controller's content over the game, or as an overlay; pushes one onto the active
    // navigation controller.
    virtual void presentRootControllerWithModal(platform::Object*) {}
    virtual void presentModalOverlay(platform::Object*, bool /*bOpaque*/) {}
    virtual void pushOnActiveNavigationController(platform::Object*) {}
    // Closing, and the end of the root controller's show and hide animations.
    virtual void dismissRootController() {}
    virtual void dismissRootControllerOrItsModal() {}
    virtual void destroyDashboard() {}
    virtual void animationDidStop(bool /*bFinished*/) {}
    virtual void reloadInactiveTabBars() {}
    // The delegate hooks around the dashboard's life.
    virtual void dashboardWillAppear() {}
    virtual void dashboardDidAppear() {}
    virtual void dashboardWillDisappear() {}
    virtual void dashboardDidDisappear() {}
    // Turns the open dashboard (on a large screen) and the status bar from one orientation to
    // another; the stored orientation changes after it.
    virtual void rotateDashboard(int /*fromOrientation*/, int /*toOrientation*/) {}

    // Error screens and flows.
    virtual bool areErrorScreensAllowed() const { return false; }
    virtual void allowErrorScreens(bool) {}
    virtual bool isShowingErrorScreenInNavController(platform::Object*) const { return false; }
    virtual void displayErrorMessageInNavController(platform::Object* /*screen*/, platform::Object* /*navController*/) {}
    virtual void displayErrorMessage(const std::string&) {}
    virtual void displayErrorMessageAndOfflineButton(const std::string&) {}
    virtual void displayUpgradeRequiredErrorMessage(const std::string&) {}
    virtual void displayServerMaintenanceNotice(const std::string&) {}
    // The request (retained by the callee as long as it needs it) is dispatched again once the
    // credential is linked.
    virtual void launchGetExtendedCredentialsFlowForRequest(VRActionRequest&, const std::string&, platform::Object*) {}
    // The credentials are the player's linked credentials (VRUsersCredential) or their types
    // ("fbconnect", "twitter"); each network gets its icon.
    virtual void launchRequestUserPermissionForSocialNotification(platform::Object*,
                                                                  const std::vector<platform::Ref<platform::Object>>&) {}
};

// The client's facade: one instance between initialisation and shutdown, and the class methods
// every part of the client reaches the session through. Main thread only, unless a method says
// otherwise.
class VudaRovod final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    ~VudaRovod() override;

    // The client's version, sent as "info_client_vudarovod_version" with every request.
    static constexpr int kVersionNumber = 6102010;
    static int versionNumber() { return kVersionNumber; }
    static std::string releaseVersionString() { return "2.4.10"; }

    // The session's provider, or null while no session runs. Borrowed: the session that installs
    // it removes it (null) before destroying it.
    static VRProvider* provider();
    static void setProvider(VRProvider* provider);
    // The game's delegates (borrowed, may be null); the notification delegate is read from them.
    static VRDelegatesContainer* getDelegatesContainer();
    static void setDelegatesContainer(VRDelegatesContainer* container);
    static platform::Object* getNotificationDelegate();
    // The dashboard's side (borrowed); null restores the default screens.
    static void installScreens(VRFacadeScreens* screens);
    // The default screens (borrowed, living to the end of the process): the dashboard library's,
    // which it sets before main; the behaviour without a dashboard until then.
    static void setDefaultScreens(VRFacadeScreens* screens);
    // The installed screens, else the default ones.
    static VRFacadeScreens& installedScreens();

    // User options, read from the process's user defaults.
    static bool hasUserApprovedVarod();   // "VudaRovodUserOptionUserVarodApproval" holds "YES"
    static bool isDisabled();             // "VudaRovodUserOptionIsDisabled"
    static bool shouldAutomaticallyPromptLogin();  // "VudaRovodSettingShouldAutomaticallyPromptLogin", YES unless "NO"

    // The login-required flow: an error screen in the dashboard, else a failure notice (hub open,
    // automatic prompting on, or the request's last reply was a 401), else the aborted-login
    // notice; then the request is abandoned: it never runs and none of its delegates is called.
    static void launchLoginFlowForRequest(VRActionRequest& request);

    // ===== Dashboard control (VudaRovodDashboard.cpp; the dashboard itself is the installed
    // screens, by default the dashboard library's) =====

    // An instance with a root controller that is not being dismissed and shows content.
    static bool isShowingFullScreen();
    // Showing full screen, the content being the tabbed dashboard.
    static bool isDashboardHubOpen();
    static platform::Object* getRootController();
    // The view of the root controller's content, else of the root controller; null without one.
    static platform::ui::View* getTopLevelView();
    // The root's modal or content when a navigation controller, else the first-launch frame's
    // navigation controller, else the selected tab's; null when none is.
    static platform::Object* getActiveNavigationController();
    // The settings' presentation window, else the toolkit's window; with none, a programming
    // error ("Your application must have at least one window set before launching VudaRovod").
    static platform::Object* getTopApplicationWindow();
    // The same without the error: notices are simply not shown without a window.
    static platform::Object* findTopApplicationWindow();
    static platform::Object* getChallengeDelegate();

    // Opening. A tab "" is the default tab; the pages are controllers or their loader names.
    static void launchDashboard() { launchDashboardWithDelegate(nullptr); }
    static void launchDashboardWithDelegate(platform::Object* delegate) { launchDashboardWithDelegate(delegate, "", nullptr); }
    static void launchDashboardWithDelegate(platform::Object* delegate, const std::string& tabControllerName)
    {
        launchDashboardWithDelegate(delegate, tabControllerName, nullptr);
    }
    static void launchDashboardWithController(platform::Object* delegate, const std::string& tabControllerName,
                                              platform::Object* controller);
    static void launchDashboardWithDelegate(platform::Object* delegate, const std::string& tabControllerName,
                                            const std::vector<platform::Ref<platform::Object>>* controllers);
    static void presentRootControllerWithTabbedDashboard(const std::string& tabControllerName)
    {
        presentRootControllerWithTabbedDashboard(tabControllerName, nullptr);
    }
    static void presentRootControllerWithTabbedDashboard(const std::string& tabControllerName,
                                                         const std::vector<platform::Ref<platform::Object>>* controllers);
    // NO (the modal kept as the one queued) while the dashboard shows or is being dismissed;
    // else makes the root controller and puts it into the top window.
    static bool tryCreateDashboardWithModal(platform::Object* modal);
    // Nothing of these while the client is disabled.
    static void presentRootControllerWithModal(platform::Object* controller);
    static void presentModalOverlay(platform::Object* controller) { presentModalOverlay(controller, true); }
    static void presentModalOverlay(platform::Object* controller, bool bOpaque);
    static void pushOnActiveNavigationController(platform::Object* controller);

    // Closing.
    static void dismissDashboard() { dismissRootController(); }
    static void dismissRootController();
    static void dismissRootControllerOrItsModal();
    static void destroyDashboard();
    // The end of the root controller's show or hide animation (also the class action
    // "animationDidStop:finished:" of "VudaRovod", the finished flag a number).
    static void animationDidStop(bool bFinished);
    static void reloadInactiveTabBars();
    static void dashboardWillAppear();
    static void dashboardDidAppear();
    static void dashboardWillDisappear();
    static void dashboardDidDisappear();

    // Pages opened directly, each on its tab with no delegate.
    static void launchDashboardWithListLeaderboardsPage();
    static void launchDashboardWithHighscorePage(const std::string& leaderboardId);
    static void launchDashboardWithAchievementsPage();
    static void launchDashboardWithChallengesPage();
    static void launchDashboardWithWhosPlayingPage();
    static void launchDashboardWithFindFriendsPage();
    static void launchDashboardWithForumsPage();  // only while user content is allowed
    static void launchDashboardWithSwitchUserPage();
    static void launchDashboardWithListGameChatRoomsPage();
    static void launchDashboardWithListGlobalChatRoomsPage();
    static void launchDashboardWithiPurchasePage(const std::string& applicationId);

    // NO while the dashboard shows on a screen that is not large; else whether the orientation is
    // one of the supported ones.
    static bool shouldAutorotateToInterfaceOrientation(int orientation, const std::vector<int>& supportedOrientations);

    // Error screens: never a second one in a navigation controller that shows one, and one
    // pending at a time over all of them.
    static bool areErrorScreensAllowed();
    static void allowErrorScreens(bool allow);
    static bool isShowingErrorScreenInNavController(platform::Object* navController);
    static void displayErrorMessage(platform::Object* screen, platform::Object* navController);
    // These four only while the dashboard shows, in the active navigation controller.
    static void displayErrorMessage(const std::string& message);
    static void displayErrorMessageAndOfflineButton(const std::string& message);
    static void displayUpgradeRequiredErrorMessage(const std::string& replyBody);
    static void displayServerMaintenanceNotice(const std::string& replyBody);
    // The networks a 430 reply asks extended credentials for, in the order their screens come:
    // "twitter" when its "errors.TwitterCredential" reads "extended_credentials", then "fbconnect"
    // for "errors.FbconnectCredential"; none for a reply that is not such XML.
    static std::vector<std::string> extendedCredentialsRequiredBy(const std::string& replyBody);
    // The 430 flow: the extended-credential screens the reply names, as an overlay.
    static void launchGetExtendedCredentialsFlowForRequest(VRActionRequest& request, const std::string& replyBody,
                                                           platform::Object* noticeUserData);
    static void launchRequestUserPermissionForSocialNotification(platform::Object* socialNotification,
                                                                 const std::vector<platform::Ref<platform::Object>>& credentialTypes);
    // ===== End of the dashboard control =====

    // Add-on classes (borrowed static records) hear the class action "userLoggedOut".
    // (The add-on registry is with the user side below.)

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
    // The view turned to the orientation from the way the top window is laid out (a landscape
    // window counts as orientation 3, a portrait one or none as 1), its bounds the screen's
    // (exchanged in landscape) and its centre the window's (the screen's without one).
    static void transformView(platform::ui::View& view, int orientation);
    static void transformViewToDashboardOrientation(platform::ui::View& view);
    // The application icon's badge shows the unviewed challenges.
    static void updateApplicationBadge();

    // User options (platform user defaults). Mistyped stored values read as the defaults.
    static void intiailizeUserOptions();    // registers the defaults
    // An approval decision is stored, or the saved data could not be read (the player may have
    // answered: a failed read is not a player never asked).
    static bool hasUserSetVarodAccess();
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
    // Sets one of the five counts above (its key) to what `change` makes of the stored count,
    // read and written back in one change of the store: a count that cannot be read now is
    // changed once the store can be read, inside that write. Then posts the count as its setter
    // does, when it can be read.
    static void changeCount(const char* key, const std::function<uint32_t(uint32_t)>& change);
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

    // The local user, archived under its option: the cached one, read from the store on first
    // use (the invalid user when none or a damaged one is stored); null without an instance.
    static platform::Ref<VRUser> localUser();
    // Stores and caches the user and posts the change from the previous local user.
    static void setLocalUser(VRUser* user);
    static void setLocalUserObject(platform::Object* user);  // a VRUser, else nothing
    // The local user's id ("" without an instance), name, picture and picture kind.
    static std::string lastLoggedInUserId();
    static std::optional<std::string> lastLoggedInUserName();
    static std::optional<std::string> lastLoggedInUserProfilePictureUrl();
    static bool lastLoggedInUserUsesFacebookProfilePicture();
    // Sets the has-set-name option and renames the local user.
    static void loggedInUserChangedNameTo(const std::string& name);
    // The game's profile, archived under its option (the default profile when none or a damaged
    // one is stored); setting it also sets the client application id to the profile's id.
    static platform::Ref<VRGameProfilePageInfo> localGameProfileInfo();
    static void setLocalGameProfileInfo(VRGameProfilePageInfo* info);
    static void setLocalGameProfileInfoObject(platform::Object* info);  // a VRGameProfilePageInfo, else nothing
    static bool appHasFeaturedApplication();
    static bool appHasLeaderboards();
    static bool appHasChallenges();
    static bool appHasAchievements();
    // The newest announcement seen, per local user; never moves back. Read with none stored, the
    // current time is stored and answered. Seconds since 2001-01-01 00:00 UTC.
    static double lastAnnouncementDateForLocalUser();
    static void setLastAnnouncementDateForLocalUser(double seconds);

    // Logout, in order: the local user becomes the invalid user, credentials go, the approval
    // becomes "NO", the dashboard goes offline, the bootstrap is forgotten, the social-link step
    // is to be done again, and the game's delegate hears userLoggedOut: with the old id.
    static void logoutUser();
    // Back to never asked: the approval entry goes, the local user becomes the invalid user, the
    // credentials go.
    static void resetHasUserSetVarodAccess();

    // Statistics, sent with every bootstrap. Times are whole seconds on the main loop's clock.
    static void intiailizeUserStats();  // the session starts now; no dashboard open
    static void sessionClosed();        // adds the session's seconds and synchronises the store
    static void dashboardLaunched();    // notes the time and counts a launch
    static void dashboardClosed();      // adds the seconds since the launch, once
    static void incrementNumberOfGameSessions();
    static void incrementNumberOfOnlineGameSessions();
    static void incrementTotalGameSessionsDurationBy(int64_t seconds);
    static void incrementTotalDashboardDurationBy(int64_t seconds);
    static void incrementNumberOfDashboardLaunches();
    static void _incrementSessionTime();  // one second more of game session
    static int64_t numberOfGameSessions();
    static void setNumberOfGameSessions(int64_t count);
    static int64_t numberOfOnlineGameSessions();
    static void setNumberOfOnlineGameSessions(int64_t count);
    static int64_t totalGameSessionsDuration();
    static void setTotalGameSessionsDuration(int64_t seconds);
    static int64_t numberOfDashboardLaunches();
    static void setNumberOfDashboardLaunches(int64_t count);
    static int64_t totalDashboardDuration();
    static void setTotalDashboardDuration(int64_t seconds);
    // The five "[user_stats]..." parameters in their order, each in decimal.
    static void getUserStatsParams(VRHttpNestedQueryStringWriter& parameters);

    // Add-ons: classes (static records, borrowed) told about the session in registration order
    // through their class actions "initializeAddOn:", "shutdownAddOn", "userLoggedIn",
    // "userLoggedOut" and "respondToPushNotification:duringApplicationLaunch:".
    static void registerAddOn(const platform::ClassInfo& addOn);
    static void initializeAddOns(const platform::Dictionary* settings);
    static void shutdownAddOns();
    static void notifyAddOnsUserLoggedIn();
    static void notifyAddOnsUserLoggedOut();
    // Until one answers YES; NO when none does or none is registered.
    static bool allowAddOnsToRespondToPushNotification(const platform::Dictionary* notification, bool duringLaunch);

    // The location tracker (a VRLocation) of the instance: started unless sharing is off (unit 1)
    // or the service is not approved; replaced, dropped and read here. Null without an instance.
    static void startLocationManagerIfAllowed();
    static void setUserLocation(platform::Object* tracker);
    static platform::Object* getUserLocationTracker();
    // The tracker's last position, if any.
    static std::optional<platform::Location> getUserLocation();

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
    static constexpr const char* kUserStatNumberOfGameSessions = "VudaRovodUserStatNumberOfGameSessions";
    static constexpr const char* kUserStatNumberOfOnlineGameSessions = "VudaRovodUserStatNumberOfOnlineGameSessions";
    static constexpr const char* kUserStatTotalGameSessionsDuration = "VudaRovodUserStatTotalGameSessionsDuration";
    static constexpr const char* kUserStatNumberOfDashboardLaunches = "VudaRovodUserStatNumberOfDashboardLaunches";
    static constexpr const char* kUserStatTotalDashboardDuration = "VudaRovodUserStatTotalDashboardDuration";
    // ===== End of the user side =====

    // ---- Session: start-up, shutdown, suspend and resume (VudaRovodSession.cpp) ----

    // Starts the client: the services, provider and poller, then the first bootstrap. settings
    // and delegates may be null. Called once; a second call without shutdown is a programming
    // error (reported through the toolkit's assertion handler, nothing else happens).
    static void initializeWithProductKey(const std::string& productKey, const std::string& productSecret,
                                         const std::string& displayName, const platform::Dictionary* settings,
                                         VRDelegatesContainer* delegates);
    // Drops pending requests, closes the session, stops every service and destroys the instance;
    // without an instance, a programming error.
    static void shutdown();
    // Saves the poller's interval and stops polling / restores the saved interval (0: stays stopped).
    // Presence makes no new connection attempt while the application is not active.
    static void applicationWillResignActive();
    static void applicationDidBecomeActive();

    static VudaRovod* sharedInstance();
    static void createSharedInstance();
    static void destroySharedInstance();

    static bool isOnline();  // bootstrapped and the API host reachable; NO without an instance
    static bool canReceiveCallbacksNowClass() { return true; }
    bool canReceiveCallbacksNow() const override { return true; }
    static bool invertNotifications();
    // YES without an instance; else UGC not disabled by the settings and the user has chat on.
    static bool allowUserGeneratedContent();
    static std::optional<std::string> applicationDisplayName();
    static std::optional<std::string> applicationShortDisplayName();
    static VRPoller* poller();  // null without an instance
    // The device's system major version is above 2.
    static bool isTargetAndSystemVersionThreeOh();

    // The offline store "varod_offline" in the documents folder; the handle is null while closed
    // or when opening failed. Owned by the instance.
    static void setupOfflineDatabase();
    static void teardownOfflineDatabase();
    static sqlite3* getOfflineDatabaseHandle();

    // Polling frequencies in whole seconds, kept as text in the user defaults (defaults "30", "3").
    static void intiailizeSettings();
    static void storePollingFrequencyDefault(unsigned seconds);
    static int64_t getPollingFrequencyDefault();
    static void storePollingFrequencyInChat(unsigned seconds);
    static int64_t getPollingFrequencyInChat();
    // The poller's controls (nothing without an instance).
    static void setPollingFrequency(double seconds);
    static void setPollingToDefaultFrequency();
    static void stopPolling();
    static void forceImmediatePoll();
    static void clearPollingCacheForClassType(const platform::ClassInfo& cls);
    static void reserveMemory() {}
    static void releaseReservedMemory() {}

    // Remote notifications: a challenge's id travels under "resource_id" when "notification_type"
    // is "challenge".
    static bool respondToApplicationLaunchOptions(const platform::Dictionary* launchOptions);
    static bool applicationDidReceiveRemoteNotification(const platform::Dictionary* notification);
    static std::optional<std::string> getChallengeIdIfExist(const platform::Dictionary* notification);
    static void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const std::string& token);
    static void applicationDidFailToRegisterForRemoteNotifications() {}
    // The platform's push registration stand-in: the types last asked for (0: never asked).
    static int registeredRemoteNotificationTypes();
    static void registerForRemoteNotificationTypes(int types);  // badge 1, sound 2, alert 4
    static void resetRemoteNotificationRegistration();

    static constexpr const char* kSettingPollingFrequencyInChat = "VudaRovodSettingPollingFrequencyChat";
    static constexpr const char* kOfflineDatabaseName = "varod_offline";
    static constexpr const char* kPollerSourceUrl = "users/@me/activities.xml";

    // The 28 services in start-up order, and in shutdown order; each started and stopped by name
    // ("initializeService" / "shutdownService" class actions), a missing one skipped with a log line.
    static const std::vector<const char*>& serviceStartOrder();
    static const std::vector<const char*>& serviceShutdownOrder();

    // ---- Session: bootstrap and dashboard modes (VudaRovodBootstrap.cpp) ----

    static void doBootstrap(bool forceCreateAccount, const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                            const VRDelegate& onFailure);
    static void doBootstrap(bool forceCreateAccount, const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        doBootstrap(forceCreateAccount, std::nullopt, onSuccess, onFailure);
    }
    static void doBootstrap(const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        doBootstrap(false, std::nullopt, onSuccess, onFailure);
    }
    static void loginWithUserId(const std::string& userId, const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        doBootstrap(false, userId, onSuccess, onFailure);
    }
    static void doBootstrapWithDeviceToken(const std::string& token, bool forceCreateAccount);
    static void addBootstrapDelegates(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static bool hasBootstrapCompleted();
    static void invalidateBootstrap();
    static bool isSuccessfullyBootstrapped();
    static void setSuccessfullyBootstrapped(bool bootstrapped);  // logout clears it
    static void userDidApproveVarod(bool approved);
    static void userDidApproveVarod(bool approved, const VRDelegate& accountSetupComplete);
    static void presentUserVarodApprovalModal(const VRDelegate& approved, const VRDelegate& denied);
    static void presentConfirmAccountModal(const VRDelegate& complete, bool useModalInDashboard);
    static void launchLoginFlowToDashboard();
    static void launchLoginFlowThenDismiss();
    static void launchLoginFlowAndShowDashboard(bool showDashboard, VRActionRequest* request);
    static void loginWasCompleted();
    static void loginWasAborted();
    static void switchToOnlineDashboard();
    static void switchToOfflineDashboard();
    static bool isDashboardInOnlineMode();
    static void _invokeLoggedInDelegate();
    // The game's session delegate (the last dashboard launch's, else the container's), or null.
    static platform::Object* getDelegate();
    // The approval screens' intro controller waiting to be shown by its web page, or null;
    // presenting the root controller's content releases it.
    static platform::Object* retainedIntroController();
    static void releaseRetainedIntroController();
    // The approval screens' approved delegate: the tabbed dashboard with its default tab when
    // online, else the dashboard goes.
    void _presentRootControllerWithTabbedDashboard();
    // The root controller's content when it is the tabbed dashboard, else null.
    static platform::Object* dashboardTabBarController();
    static bool isConfirmAccountFlowActive();
    static bool hasDeferredLoginDelegate();
    // The reply's handlers on the instance (delegate targets).
    void _succeededBootstrapping(platform::Object* result);
    void _failedBootstrapping(platform::Object* result);

    // ---- Fields of the instance, in declaration order; the facade's parts read and write them ----
    platform::Ref<VRDelegatesContainer> mDelegatesContainer;
    platform::Object* mLaunchDelegate = nullptr;  // not retained
    bool mIsDashboardDismissing = false;
    platform::Ref<platform::Object> mPresentationWindow;
    platform::Ref<platform::Object> mQueuedRootModal;
    bool mIsQueuedModalAnOverlay = false;
    platform::Ref<platform::Object> mVRRootController;
    std::optional<std::string> mDisplayName;
    std::optional<std::string> mShortDisplayName;
    platform::Ref<VRProvider> mProvider;
    platform::Ref<VRPoller> mPoller;
    int mPreviousOrientation = 0;
    // The top window's orientation (1 portrait, 3 landscape) before the dashboard turned it to
    // its own; 0 while it is not turned.
    int mPreviousWindowOrientation = 0;
    bool mInvertedNotifications = false;
    bool mPreviousStatusBarHidden = false;
    double mPollingFrequencyBeforeResigningActive = 0;  // seconds
    sqlite3* mOfflineDatabaseHandle = nullptr;          // owned
    bool mIsErrorPending = false;
    bool mPushNotificationsEnabled = false;
    std::vector<VRDelegate> mBootstrapSuccessDelegates;
    std::vector<VRDelegate> mBootstrapFailureDelegates;
    bool mForceCreateAccountOnBootstrap = false;
    bool mSuccessfullyBootstrapped = false;
    bool mAllowErrorScreens = false;
    bool mIsShowingOverlayModal = false;
    bool mDisableUGC = false;
    void* mReservedMemory = nullptr;  // always null
    std::optional<std::string> mProductKey;            // the product key in use; cleared on shutdown
    platform::Ref<platform::Object> _OS32bugDummyController;
    struct {
        bool isConfirmAccountFlowActive = false;
        bool hasDeferredLoginDelegate = false;
        bool isVudaRovodDashboardInOnlineMode = false;
    } _vudaRovodFlags;

private:
    VudaRovod() = default;
    bool _isOnline() const;
};
