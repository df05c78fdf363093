// The facade's bootstrap: the entry points and waiting callers, success and failure, the welcome
// notices, the approval and account hand-offs, the login-required flow and the dashboard modes.
#include "VudaRovod.h"

#include "Notifications/VRInputResponse.h"
#include "Notifications/VRNotification.h"
#include "Notifications/VRNotificationData.h"
#include "Provider/VRActionRequest.h"
#include "Provider/VRProvider.h"
#include "Services/Bootstrap/VRBootstrap.h"
#include "Services/Bootstrap/VRBootstrapService.h"
#include "Session/VRByName.h"
#include "VRDelegatesContainer.h"
#include "VRPaginatedSeries.h"

#include "Common/VRDelegateChained.h"
#include "Kernel/Network/Reachability/VRReachability.h"

#include "defaults/UserDefaults.h"
#include "notify/NotificationCenter.h"
#include "objects/ClassRegistry.h"

#include <cstdio>

namespace {

// The process-wide bootstrap-completed flag: outlives the instance, cleared by logout.
bool s_bBootstrapCompleted = false;
// The approval screens' intro controller between its making and its showing.
platform::Ref<platform::Object> s_pRetainedIntroController;

constexpr const char* kLoginFailedText = "Unable to login to VudaRovod. Restart to try again.";
constexpr const char* kTabNowPlaying = VudaRovodDashBoardTabNowPlaying;
constexpr const char* kTabMyVarod = "MyVarod";

// A null answer, which by-name calls give for a missing class or action, and an answer that is not
// a Number both count as no, so callers need no separate check that the class exists.
bool answersYes(const platform::Ref<platform::Object>& answer)
{
    const auto* number = dynamic_cast<const platform::Number*>(answer.get());
    return number != nullptr && number->boolValue();
}

// The game's delegate answers the selector with the argument, when it responds to it.
platform::Ref<platform::Object> tellDelegate(const char* selector, platform::Object* argument = nullptr)
{
    platform::Object* delegate = VudaRovod::getDelegate();
    const platform::Selector named = platform::Selector::named(selector);
    // Null stands both for no delegate and for a delegate without the selector, so a caller cannot
    // tell these from an action that answered null.
    if (delegate == nullptr || !delegate->respondsTo(named))
        return nullptr;
    return delegate->perform(named, argument);
}

// Each waiting caller put one delegate in each list, and one outcome settles both. With two
// callers waiting, a success runs the two success delegates and drops the two failure ones
// uncalled.
void invokeAndClearBootstrapDelegates(VudaRovod& self, bool succeeded)
{
    // Taken first: a delegate may start the next bootstrap and wait again.
    std::vector<VRDelegate> run = succeeded ? std::move(self.mBootstrapSuccessDelegates)
                                            : std::move(self.mBootstrapFailureDelegates);
    // A moved-from vector has no guaranteed content, so the taken list is cleared too. Both clears
    // must come before the loop: after it they would wipe the delegates that a running delegate
    // has just queued for the next bootstrap.
    self.mBootstrapSuccessDelegates.clear();
    self.mBootstrapFailureDelegates.clear();
    for (const VRDelegate& delegate : run)
        delegate.invoke(nullptr);
}

// A controller inside a navigation controller with its bar hidden, inside an intro navigation
// controller; the controller itself when those classes are not there.
platform::Ref<platform::Object> wrapInIntroController(platform::Object* controller, bool hideBackground)
{
    // The bar is hidden on the inner navigation controller, which then becomes the root of the
    // intro one. Each step falls back to what was made so far, so a non-null controller gives a
    // non-null result.
    platform::Ref<platform::Object> navigation =
        VRByName::classAction("VRNavigationController", "navigationWithRootController:", controller);
    if (!navigation)
        return platform::Ref<platform::Object>(controller);
    navigation->perform("setNavigationBarHidden:", platform::Number::fromBool(true).get());
    if (hideBackground)
        navigation->perform("hideBackground");
    platform::Ref<platform::Object> intro =
        VRByName::classAction("VRIntroNavigationController", "navigationWithRootController:", navigation.get());
    return intro ? intro : navigation;
}

} // namespace

// The launch delegate wins over the container's while it is set. The result is a raw pointer that
// carries no reference, and it is null before the instance exists or once it is gone.
platform::Object* VudaRovod::getDelegate()
{
    const VudaRovod* self = sharedInstance();
    if (self == nullptr)
        return nullptr;
    if (self->mLaunchDelegate != nullptr)
        return self->mLaunchDelegate;
    return self->mDelegatesContainer ? self->mDelegatesContainer->vudaRovodDelegate() : nullptr;
}

// Reads the process-wide flag and so answers without an instance, unlike
// isSuccessfullyBootstrapped, which reads the instance's own flag and turns false when the
// instance goes.
bool VudaRovod::hasBootstrapCompleted()
{
    return s_bBootstrapCompleted;
}

// Clears the process-wide flag alone. The instance's mSuccessfullyBootstrapped, on which isOnline
// depends, keeps its value and has its own setter.
void VudaRovod::invalidateBootstrap()
{
    s_bBootstrapCompleted = false;
}

bool VudaRovod::isSuccessfullyBootstrapped()
{
    const VudaRovod* self = sharedInstance();
    return self != nullptr && self->mSuccessfullyBootstrapped;
}

// Without an instance the value is dropped, not remembered for the next one.
void VudaRovod::setSuccessfullyBootstrapped(bool bootstrapped)
{
    if (VudaRovod* self = sharedInstance())
        self->mSuccessfullyBootstrapped = bootstrapped;
}

bool VudaRovod::isConfirmAccountFlowActive()
{
    const VudaRovod* self = sharedInstance();
    return self != nullptr && self->_vudaRovodFlags.isConfirmAccountFlowActive;
}

// True once _invokeLoggedInDelegate has held back the game's login call because the
// confirm-account flow was open.
bool VudaRovod::hasDeferredLoginDelegate()
{
    const VudaRovod* self = sharedInstance();
    return self != nullptr && self->_vudaRovodFlags.hasDeferredLoginDelegate;
}

bool VudaRovod::isDashboardInOnlineMode()
{
    const VudaRovod* self = sharedInstance();
    return self != nullptr && self->_vudaRovodFlags.isVudaRovodDashboardInOnlineMode;
}

// Queues the pair without starting a bootstrap. The two lists grow together, and the next outcome
// of either kind empties both.
void VudaRovod::addBootstrapDelegates(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    if (VudaRovod* self = sharedInstance()) {
        self->mBootstrapSuccessDelegates.push_back(onSuccess);
        self->mBootstrapFailureDelegates.push_back(onFailure);
    }
}

// Three cases by the stored approval: approved logs in through the provider, no readable answer
// leads to the branch below, and a stored answer that is not an approval falls through to the end.
void VudaRovod::doBootstrap(bool forceCreateAccount, const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                            const VRDelegate& onFailure)
{
    VudaRovod* self = sharedInstance();
    if (self == nullptr)
        return;
    if (hasUserApprovedVarod()) {
        // Queued before the provider is called, so that an outcome reported while that call is
        // still running would find these delegates in the lists.
        addBootstrapDelegates(onSuccess, onFailure);
        self->mForceCreateAccountOnBootstrap = forceCreateAccount;
        if (self->mProvider) {
            self->mProvider->loginAndBootstrapWithDeviceToken(
                "", forceCreateAccount, userId.value_or(""),
                VRDelegate(self, platform::Selector::named("_succeededBootstrapping:")),
                VRDelegate(self, platform::Selector::named("_failedBootstrapping:")));
        }
    } else if (const auto answer = platform::UserDefaults::standard().object(kUserOptionApproval);
               answer.failed() || !answer.value()) {
        // This branch is entered both when reading failed and when nothing is stored. The two must
        // be told apart here, since only the second may bring up the approval screens.
        if (answer.failed()) {
            // An answer that could not be read is not a player never asked: nobody is asked, as
            // when declined, and nothing is sent.
            std::fprintf(stderr, "social: the player's answer to the approval could not be read from the saved data; "
                                 "the player is not asked again now\n");
            return;
        }
        // Never asked: the approval screens instead; the caller's delegates are dropped.
        presentUserVarodApprovalModal(VRDelegate(), VRDelegate());
    }
    // Declined: nothing happens and nobody is called.
}

// Queues no delegates of its own. The outcome goes to the same two handlers as in doBootstrap,
// which call whoever is already waiting.
void VudaRovod::doBootstrapWithDeviceToken(const std::string& token, bool forceCreateAccount)
{
    VudaRovod* self = sharedInstance();
    if (self == nullptr || !self->mProvider)
        return;
    self->mProvider->loginAndBootstrapWithDeviceToken(token, forceCreateAccount, "",
                                                      VRDelegate(self, platform::Selector::named("_succeededBootstrapping:")),
                                                      VRDelegate(self, platform::Selector::named("_failedBootstrapping:")));
}

void VudaRovod::_succeededBootstrapping(platform::Object*)
{
    // A delegate run below may shut the client down, and destroySharedInstance then drops the
    // slot's reference. This one keeps the object alive while the rest of the handler reads its
    // members.
    platform::Ref<VudaRovod> keep(this);
    // The flags are set before any delegate runs, so a delegate that asks hasBootstrapCompleted or
    // isSuccessfullyBootstrapped already sees the new state.
    mSuccessfullyBootstrapped = true;
    mForceCreateAccountOnBootstrap = false;
    s_bBootstrapCompleted = true;
    invokeAndClearBootstrapDelegates(*this, true);
    switchToOnlineDashboard();
    loginWasCompleted();
    if (mPushNotificationsEnabled && isTargetAndSystemVersionThreeOh())
        registerForRemoteNotificationTypes(7);
    // When disabled, the social-link step is skipped. The login call comes before the dismissal,
    // so with the confirm-account flow still active it is marked as deferred rather than made.
    if (isDisabled()) {
        _invokeLoggedInDelegate();
        if (_vudaRovodFlags.isConfirmAccountFlowActive)
            dismissRootControllerOrItsModal();
        return;
    }
    // The social-link step, once per session, while the dashboard is closed.
    const bool linkSeen = answersYes(VRByName::classAction("VRLinkSocialNetworksController", "hasSessionSeenLinkSocialNetworksScreen"));
    // The class must be looked up as well, because a missing class also gives linkSeen as false
    // and would otherwise pass for a screen not seen yet.
    if (!doneWithGetTheMost() && !linkSeen && !isDashboardHubOpen() && !isShowingFullScreen() &&
        VRByName::find("VRLinkSocialNetworksController") != nullptr) {
        if (platform::Ref<platform::Object> controller = VRByName::loadController("LinkSocialNetworks")) {
            // Set before _invokeLoggedInDelegate runs at the end, so the game hears of the login
            // only after this screen's flow has closed.
            _vudaRovodFlags.isConfirmAccountFlowActive = true;
            presentRootControllerWithModal(wrapInIntroController(controller.get(), false).get());
        }
    }
    _invokeLoggedInDelegate();
}

void VudaRovod::_failedBootstrapping(platform::Object*)
{
    // Held for the same reason as in _succeededBootstrapping: the failure delegates may end the
    // instance before the handler returns.
    platform::Ref<VudaRovod> keep(this);
    // Counts the session and shows the offline notice before the waiting callers hear of the
    // failure.
    loginWasAborted();
    mForceCreateAccountOnBootstrap = false;
    invokeAndClearBootstrapDelegates(*this, false);
    _invokeLoggedInDelegate();
}

void VudaRovod::_invokeLoggedInDelegate()
{
    // Works on the shared instance instead of this: if a bootstrap delegate has shut the client
    // down, the slot is empty and the game is told nothing.
    VudaRovod* self = sharedInstance();
    if (self == nullptr)
        return;
    if (self->_vudaRovodFlags.isConfirmAccountFlowActive) {
        // Made when the flow closes.
        self->_vudaRovodFlags.hasDeferredLoginDelegate = true;
        return;
    }
    const platform::Ref<platform::String> userId = platform::String::make(lastLoggedInUserId());
    // isOnline needs both a successful bootstrap and a reachable server at this moment. A
    // bootstrap that succeeded just before the connection dropped is therefore reported as
    // offlineUserLoggedIn:.
    tellDelegate(isOnline() ? "userLoggedIn:" : "offlineUserLoggedIn:", userId.get());
}

void VudaRovod::loginWasCompleted()
{
    // An online login raises both counters, while loginWasAborted raises the second alone. Five
    // online logins and two aborted ones add 5 to the first and 7 to the second.
    incrementNumberOfOnlineGameSessions();
    incrementNumberOfGameSessions();
    // The greeting is left out while the dashboard or a full-screen view is up, but the two
    // service calls at the end are made either way.
    if (!isDashboardHubOpen() && !isShowingFullScreen()) {
        const std::string name = lastLoggedInUserName().value_or("");
        const auto plural = [](uint32_t count) { return std::string(count > 1 ? "s" : ""); };
        const auto hi = [&](uint32_t count, const char* noun) {
            return "Hi " + name + "! You have " + std::to_string(count) + " new " + noun + plural(count) + ".";
        };
        std::string text;
        platform::Ref<VRNotificationInputResponse> response;
        // The first count above zero wins, in the order challenges, invitations, conversations,
        // friends. For Ann with 2 challenges and 4 invitations the text is "Hi Ann! You have 2 new
        // challenges." and the invitations go unmentioned.
        if (const uint32_t challenges = unviewedChallengesCount(); challenges > 0) {
            text = hi(challenges, "challenge");
            response = VRInputResponseOpenDashboard::initWithTab(kTabNowPlaying, std::string("ChallengeList"));
        } else if (const uint32_t invites = unreadInviteCount(); invites > 0) {
            text = hi(invites, "invitation");
            response = VRInputResponseOpenDashboard::initWithTab(kTabMyVarod, std::string("InboxTopLevel"));
        } else if (const uint32_t inbox = unreadInboxTotal(); inbox > 0) {
            text = "Hi " + name + "! You have " + std::to_string(inbox) + " unread conversation" + plural(inbox) + ".";
            response = VRInputResponseOpenDashboard::initWithTab(kTabMyVarod, std::string("InboxTopLevel"));
        } else if (const uint32_t friends = pendingFriendsCount(); friends > 0) {
            text = "Hi " + name + "! You have " + std::to_string(friends) + " pending friend" + plural(friends) + ".";
            response = VRInputResponseOpenDashboard::initWithTab(kTabMyVarod, std::string("Friends"));
        } else {
            text = "Welcome back, " + name;
            // With nothing waiting, the notice still opens the dashboard but names no tab.
            response = platform::makeRef<VRInputResponseOpenDashboard>();
        }
        VRNotification::sharedInstance().showBackgroundNotice(VRNotificationData::dataWithText(text, 2, 4).get(),
                                                              VRNotificationStatusSuccess, response.get());
    }
    VRByName::classAction("VROfflineService", "sendPendingData:", platform::String::make(lastLoggedInUserId()).get());
    VRByName::classAction("VRAnnouncementService", "downloadAnnouncements");
}

void VudaRovod::loginWasAborted()
{
    incrementNumberOfGameSessions();
    const std::string userId = lastLoggedInUserId();
    const std::optional<std::string> name = lastLoggedInUserName();
    // All three tests must hold for the greeting, and a user id of "0" counts as nobody. Id "42"
    // with name Ann gives "Welcome back, Ann, you are OFFLINE"; id "0", or a missing or empty
    // name, gives the other text.
    const std::string text = userId != "0" && name && !name->empty() ? "Welcome back, " + *name + ", you are OFFLINE"
                                                                       : std::string("Not Logged In To VudaRovod");
    VRNotification::sharedInstance().showBackgroundNotice(VRNotificationData::dataWithText(text, 2, 4).get(),
                                                          VRNotificationStatusFailure, nullptr);
}

void VudaRovod::userDidApproveVarod(bool approved)
{
    userDidApproveVarod(approved, VRDelegate());
}

void VudaRovod::userDidApproveVarod(bool approved, const VRDelegate& accountSetupComplete)
{
    if (approved) {
        // Stored before the account screen comes up, because doBootstrap checks the approval and
        // would otherwise not log in.
        setUserApprovedVarod();
        presentConfirmAccountModal(accountSetupComplete, false);
    } else {
        setUserDeniedVarod();
        // A refusal has no account step to wait for, so the caller is told at once.
        accountSetupComplete.invoke(nullptr);
    }
}

void VudaRovod::presentUserVarodApprovalModal(const VRDelegate& approved, const VRDelegate& denied)
{
    // While an intro controller is already active, the request is dropped and neither delegate is
    // called.
    if (VRByName::classAction("VRIntroNavigationController", "activeIntroNavigationController"))
        return;
    if (hasUserApprovedVarod()) {
        approved.invoke(nullptr);
        return;
    }
    // Read once, as it settles two things: whether the game is asked for its own screen, and where
    // ours is shown. With the dashboard open the game is not asked.
    const bool hubOpen = isDashboardHubOpen();
    if (!hubOpen && answersYes(tellDelegate("showCustomVudaRovodApprovalScreen")))
        return;  // the game shows its own screen and calls userDidApproveVarod later
    const bool reachable = VRReachability::IsGameServerReachable();
    platform::Ref<platform::Object> controller;
    if (reachable) {
        // The web screen needs the server, so it is chosen only when that is reachable; otherwise
        // the loader supplies a built-in screen. Either may come back null.
        controller = platform::ClassRegistry::instance().create("VRWebApprovalController");
        if (controller)
            controller->perform("loadWebContent");
    } else {
        controller = VRByName::loadController("UserVarodApproval");
    }
    if (!controller)
        return;  // no approval screen in this build: the player is not asked
    // Actions called by selector take objects as arguments, so the two delegates are boxed first.
    platform::Ref<VRDelegateChained> approvedBox = VRDelegateChained::delegateWith(approved);
    platform::Ref<VRDelegateChained> deniedBox = VRDelegateChained::delegateWith(denied);
    controller->perform("setApprovedDelegate:andDeniedDelegate:", approvedBox.get(), deniedBox.get());
    // What happens next depends on two flags. With the dashboard open the screen is shown over it
    // now; with it closed and no server it is shown as the root's modal now. With it closed and
    // the server reachable nothing is shown here, and this static reference keeps the controller
    // alive until releaseRetainedIntroController.
    s_pRetainedIntroController = wrapInIntroController(controller.get(), true);
    if (reachable)
        s_pRetainedIntroController->perform("setFullscreenFrame:", platform::Number::fromBool(true).get());
    if (hubOpen) {
        if (VudaRovod* self = sharedInstance(); self != nullptr && self->mVRRootController)
            self->mVRRootController->perform("presentModalViewController:animated:", s_pRetainedIntroController.get(),
                                             platform::Number::fromBool(true).get());
        s_pRetainedIntroController = nullptr;
    } else if (!reachable) {
        // Moved to a local first, so that the static slot is already empty while the root
        // controller is being presented.
        platform::Ref<platform::Object> intro = std::move(s_pRetainedIntroController);
        s_pRetainedIntroController = nullptr;
        presentRootControllerWithModal(intro.get());
    }
}

// The pointer is borrowed and lasts until the slot is released or refilled; it is null when no
// screen is waiting. Take a reference before calling releaseRetainedIntroController if the
// controller is still needed.
platform::Object* VudaRovod::retainedIntroController()
{
    return s_pRetainedIntroController.get();
}

// Also called by shutdown, since the static slot would otherwise outlive the instance.
void VudaRovod::releaseRetainedIntroController()
{
    s_pRetainedIntroController = nullptr;
}

void VudaRovod::presentConfirmAccountModal(const VRDelegate& complete, bool useModalInDashboard)
{
    VudaRovod* self = sharedInstance();
    if (self == nullptr)
        return;
    // From here on _invokeLoggedInDelegate defers the game's login call instead of making it.
    self->_vudaRovodFlags.isConfirmAccountFlowActive = true;
    // Without a controller loader this short name resolves to the registered class
    // VRDoBootstrapController.
    platform::Ref<platform::Object> controller = VRByName::loadController("DoBootstrap");
    if (!controller)
        return;
    controller->perform("setCompleteDelegate:", VRDelegateChained::delegateWith(complete).get());
    const bool showing = isDashboardHubOpen() || isShowingFullScreen();
    // Pushing needs a view already on screen and a caller that did not ask for a modal. With the
    // dashboard open, useModalInDashboard false pushes the screen and true presents it; with
    // nothing open it is presented in both cases.
    if (!showing || useModalInDashboard) {
        platform::Ref<platform::Object> intro = wrapInIntroController(controller.get(), false);
        if (!self->mVRRootController)
            presentRootControllerWithModal(intro.get());
        else
            self->mVRRootController->perform("presentModalViewController:animated:", intro.get(),
                                             platform::Number::fromBool(true).get());
    } else {
        // Pushed bare, without the intro wrapping, because it joins a navigation controller that
        // already exists.
        pushOnActiveNavigationController(controller.get());
    }
}

void VudaRovod::launchLoginFlowToDashboard()
{
    launchLoginFlowAndShowDashboard(true, nullptr);
}

void VudaRovod::launchLoginFlowThenDismiss()
{
    launchLoginFlowAndShowDashboard(false, nullptr);
}

void VudaRovod::launchLoginFlowForRequest(VRActionRequest& request)
{
    // An open dashboard counts as wanting it shown, so the player then gets the failure notice
    // whatever the request's own error was.
    launchLoginFlowAndShowDashboard(isDashboardHubOpen(), &request);
}

// Opens no login screen: it reports the failed login in one of three ways and then abandons the
// request, if there is one.
void VudaRovod::launchLoginFlowAndShowDashboard(bool showDashboard, VRActionRequest* request)
{
    // Holds the request through the notices until it has been abandoned; a null request is allowed
    // and held as null.
    const platform::Ref<VRActionRequest> keep(request);
    if (isShowingFullScreen()) {
        displayErrorMessage(kLoginFailedText);
    } else if (showDashboard || shouldAutomaticallyPromptLogin() || (request != nullptr && request->failedNotAuthorized())) {
        VRNotification::sharedInstance().showBackgroundNotice(VRNotificationData::dataWithText(kLoginFailedText, 2, 3).get(),
                                                              VRNotificationStatusFailure, nullptr);
    } else {
        // Nobody asked for the dashboard and no prompt is due, so this counts as an ordinary
        // offline start, including its session count and notice.
        loginWasAborted();
    }
    if (request != nullptr)
        request->abandonInLightOfASeriousError();
}

void VudaRovod::switchToOnlineDashboard()
{
    VudaRovod* self = sharedInstance();
    // Repeated calls do nothing while the mode is already online, so a second successful bootstrap
    // posts no second notification.
    if (self == nullptr || self->_vudaRovodFlags.isVudaRovodDashboardInOnlineMode)
        return;
    // Posted before the flag changes: an observer that calls isDashboardInOnlineMode during the
    // notification still reads false.
    platform::NotificationCenter::defaultCenter().post(VRNSNotificationUserOnline);
    if (platform::Object* tabs = dashboardTabBarController())
        VRByName::classAction("VRTabbedDashboardController", "setOnlineMode:", tabs);
    reloadInactiveTabBars();
    self->_vudaRovodFlags.isVudaRovodDashboardInOnlineMode = true;
}

void VudaRovod::switchToOfflineDashboard()
{
    VudaRovod* self = sharedInstance();
    if (self == nullptr || !self->_vudaRovodFlags.isVudaRovodDashboardInOnlineMode)
        return;
    platform::NotificationCenter::defaultCenter().post(VRNSNotificationUserOffline);
    // The counts belong to the online session and go back to zero with it. The guard above means
    // this happens on a real change from online to offline, not on each call.
    setUnviewedChallengesCount(0);
    setUnreadIMCount(0);
    setUnreadPostCount(0);
    setUnreadInviteCount(0);
    setPendingFriendsCount(0);
    VRByName::onSharedInstance("VRAnnouncementService", "clearLocalAnnouncements");
    if (platform::Object* tabs = dashboardTabBarController()) {
        // Returns to the first screen of the now-playing tab before the tabs are set offline, so
        // the top controller read below is the one left showing.
        tabs->perform("showTabViewControllerNamed:showAtRoot:", platform::String::make(kTabNowPlaying).get(),
                      platform::Number::fromBool(true).get());
        VRByName::classAction("VRTabbedDashboardController", "setOfflineMode:", tabs);
        if (platform::Ref<platform::Object> top = tabs->perform("selectedTopViewController")) {
            if (VRByName::isKindOf(top.get(), "VRGameProfileController"))
                top->perform("refreshView");
        }
        // Dismisses a modal only if the root controller has one, and only when the tabbed
        // dashboard is its content.
        if (self->mVRRootController && self->mVRRootController->perform("modalViewController"))
            self->mVRRootController->perform("dismissModalViewControllerAnimated:", platform::Number::fromBool(true).get());
    }
    // Set last, so during all the steps above the mode still reads as online.
    self->_vudaRovodFlags.isVudaRovodDashboardInOnlineMode = false;
}

platform::Object* VudaRovod::dashboardTabBarController()
{
    const VudaRovod* self = sharedInstance();
    if (self == nullptr || !self->mVRRootController)
        return nullptr;
    platform::Ref<platform::Object> content = self->mVRRootController->perform("contentController");
    // isKindOf is false for null too, so this covers a root controller with no content as well as
    // one showing something other than the tabs.
    if (!VRByName::isKindOf(content.get(), "VRTabBarController"))
        return nullptr;
    return content.get();  // held by the root controller
}
