// The facade's dashboard class methods: the installed screens do the work; the pages opened
// directly and the rotation question are answered here.
#include "VudaRovod.h"

#include "Session/VRByName.h"
#include "VRDelegatesContainer.h"
#include "Kernel/Xml/VRXmlDocument.h"

#include "objects/Values.h"

#include <algorithm>

namespace {

using Controllers = std::vector<platform::Ref<platform::Object>>;

// Fetched on each call and never kept, so every forwarding method here reaches whatever
// installedScreens() returns at that moment.
VRFacadeScreens& screens()
{
    return VudaRovod::installedScreens();
}

// One page by its loader name (or a leaderboard id after the leaderboard list).
Controllers pages(std::initializer_list<std::string> names)
{
    // The order of the names is kept, and the high score page depends on it: the list page comes
    // first, then the leaderboard id as a plain string beside it, for example the list name
    // followed by "123".
    Controllers list;
    for (const std::string& name : names)
        list.push_back(platform::String::make(name));
    return list;
}

void launchOn(const char* tab, const Controllers& list)
{
    // The list is usually a temporary of the caller that dies once this call returns, so its
    // address must not be held beyond the launch; a receiver that needs the pages later has to
    // copy them.
    VudaRovod::launchDashboardWithDelegate(nullptr, tab, &list);
}

// The chat room list with the rooms it offers.
void launchChatRooms(bool global)
{
    // The controller is loaded by name and may come back null. The three settings are then
    // skipped, but the dashboard still opens on its tab, with no page on top.
    platform::Ref<platform::Object> controller = VRByName::loadController("SelectChatRoomDefinition");
    if (controller) {
        // The flags are exclusive: global true gives global rooms 1, developer rooms 0 and
        // application rooms 0, while false gives 0, 1 and 1. They are set before the launch, so
        // the controller is already configured when the screens receive it.
        controller->perform("setIncludeGlobalRooms:", platform::Number::fromBool(global).get());
        controller->perform("setIncludeDeveloperRooms:", platform::Number::fromBool(!global).get());
        controller->perform("setIncludeApplicationRooms:", platform::Number::fromBool(!global).get());
    }
    VudaRovod::launchDashboardWithController(nullptr, VudaRovodDashBoardTabNowPlaying, controller.get());
}

} // namespace

bool VudaRovod::isShowingFullScreen()
{
    return screens().isShowingFullScreen();
}

bool VudaRovod::isDashboardHubOpen()
{
    return screens().isDashboardHubOpen();
}

platform::Object* VudaRovod::getRootController()
{
    return screens().getRootController();
}

platform::ui::View* VudaRovod::getTopLevelView()
{
    return screens().getTopLevelView();
}

platform::Object* VudaRovod::getActiveNavigationController()
{
    return screens().getActiveNavigationController();
}

platform::Object* VudaRovod::getTopApplicationWindow()
{
    return screens().getTopApplicationWindow(true);
}

// Differs from getTopApplicationWindow() only in the false passed down. transformView() uses this
// variant to learn how the window is laid out, and its dynamic_cast copes with a null or an object
// of another type.
platform::Object* VudaRovod::findTopApplicationWindow()
{
    return screens().getTopApplicationWindow(false);
}

// Null both when there is no delegates container and when the container holds no challenge
// delegate, so a caller cannot tell the two cases apart.
platform::Object* VudaRovod::getChallengeDelegate()
{
    const VRDelegatesContainer* delegates = getDelegatesContainer();
    return delegates != nullptr ? delegates->challengeDelegate() : nullptr;
}

// Wraps a single controller in a list for launchDashboardWithDelegate(). A null controller gives
// an empty list, not a null list pointer, so callers may pass on the result of a failed load
// unchecked and still get the tab opened.
void VudaRovod::launchDashboardWithController(platform::Object* delegate, const std::string& tabControllerName,
                                              platform::Object* controller)
{
    Controllers list;
    if (controller != nullptr)
        list.emplace_back(controller);
    launchDashboardWithDelegate(delegate, tabControllerName, &list);
}

// The common way to the screens for the page launches, the chat rooms and the single controller
// launches. The list pointer is handed on as it is, so null and empty stay distinct for the
// screens.
void VudaRovod::launchDashboardWithDelegate(platform::Object* delegate, const std::string& tabControllerName,
                                            const std::vector<platform::Ref<platform::Object>>* controllers)
{
    screens().launchDashboard(delegate, tabControllerName, controllers);
}

void VudaRovod::presentRootControllerWithTabbedDashboard(const std::string& tabControllerName,
                                                         const std::vector<platform::Ref<platform::Object>>* controllers)
{
    screens().presentRootControllerWithTabbedDashboard(tabControllerName, controllers);
}

// Takes no arguments and decides by the connection at the time of the call: online it presents
// with an empty tab name and a null list, offline it tears the dashboard down instead.
void VudaRovod::_presentRootControllerWithTabbedDashboard()
{
    if (isOnline())
        presentRootControllerWithTabbedDashboard("", nullptr);
    else
        destroyDashboard();
}

bool VudaRovod::tryCreateDashboardWithModal(platform::Object* modal)
{
    return screens().tryCreateDashboardWithModal(modal);
}

void VudaRovod::presentRootControllerWithModal(platform::Object* controller)
{
    screens().presentRootControllerWithModal(controller);
}

void VudaRovod::presentModalOverlay(platform::Object* controller, bool bOpaque)
{
    screens().presentModalOverlay(controller, bOpaque);
}

void VudaRovod::pushOnActiveNavigationController(platform::Object* controller)
{
    screens().pushOnActiveNavigationController(controller);
}

void VudaRovod::dismissRootController()
{
    screens().dismissRootController();
}

void VudaRovod::dismissRootControllerOrItsModal()
{
    screens().dismissRootControllerOrItsModal();
}

void VudaRovod::destroyDashboard()
{
    screens().destroyDashboard();
}

void VudaRovod::animationDidStop(bool bFinished)
{
    screens().animationDidStop(bFinished);
}

void VudaRovod::reloadInactiveTabBars()
{
    screens().reloadInactiveTabBars();
}

void VudaRovod::dashboardWillAppear()
{
    screens().dashboardWillAppear();
}

void VudaRovod::dashboardDidAppear()
{
    screens().dashboardDidAppear();
}

void VudaRovod::dashboardWillDisappear()
{
    screens().dashboardWillDisappear();
}

void VudaRovod::dashboardDidDisappear()
{
    screens().dashboardDidDisappear();
}

void VudaRovod::launchDashboardWithListLeaderboardsPage()
{
    launchOn(VudaRovodDashBoardTabNowPlaying, pages({VudaRovodControllerLeaderboardsList}));
}

void VudaRovod::launchDashboardWithHighscorePage(const std::string& leaderboardId)
{
    // Both entries travel in one launch, the list page before the id, so the id is read in the
    // context of the leaderboard list. It is not checked here: an empty id is still sent as a
    // second, empty string.
    launchOn(VudaRovodDashBoardTabNowPlaying, pages({VudaRovodControllerLeaderboardsList, leaderboardId}));
}

void VudaRovod::launchDashboardWithAchievementsPage()
{
    launchOn(VudaRovodDashBoardTabNowPlaying, pages({VudaRovodControllerAchievementsList}));
}

void VudaRovod::launchDashboardWithChallengesPage()
{
    launchOn(VudaRovodDashBoardTabNowPlaying, pages({VudaRovodControllerChallengesList}));
}

void VudaRovod::launchDashboardWithWhosPlayingPage()
{
    launchOn(VudaRovodDashBoardTabNowPlaying, pages({VudaRovodControllerWhosPlaying}));
}

void VudaRovod::launchDashboardWithFindFriendsPage()
{
    launchOn(VudaRovodDashBoardTabMyVarod, pages({VudaRovodControllerFindFriends}));
}

void VudaRovod::launchDashboardWithForumsPage()
{
    // The permission is asked on each call. When it is refused nothing opens and the caller is not
    // told, since the method returns no result.
    if (allowUserGeneratedContent())
        launchOn(VudaRovodDashBoardTabNowPlaying, pages({"ForumTopicList"}));
}

void VudaRovod::launchDashboardWithSwitchUserPage()
{
    launchOn(VudaRovodDashBoardTabMyVarod, pages({"UseNewOrOldAccount"}));
}

void VudaRovod::launchDashboardWithListGameChatRoomsPage()
{
    launchChatRooms(false);
}

void VudaRovod::launchDashboardWithListGlobalChatRoomsPage()
{
    launchChatRooms(true);
}

void VudaRovod::launchDashboardWithiPurchasePage(const std::string& applicationId)
{
    // The controller comes from a class action found by name, so this code needs no header for
    // that class. If the result is null, the games tab is still launched with an empty list.
    platform::Ref<platform::Object> controller =
        VRByName::classAction("VRApplicationDescriptionController", "applicationDescriptionForId:appBannerPlacement:",
                              platform::String::make(applicationId).get(), platform::String::make("directDashboardLaunch").get());
    launchDashboardWithController(nullptr, VudaRovodDashBoardTabGames, controller.get());
}

bool VudaRovod::shouldAutorotateToInterfaceOrientation(int orientation, const std::vector<int>& supportedOrientations)
{
    // An open dashboard on a small screen refuses every orientation, even a supported one, which
    // matches setDashboardOrientation() keeping the orientation in that state. On a large screen,
    // or with nothing showing, the list decides: with {1, 3}, orientation 3 is accepted and 4 is
    // not, and an empty list accepts none.
    if (isShowingFullScreen() && !isLargeScreen())
        return false;
    return std::find(supportedOrientations.begin(), supportedOrientations.end(), orientation) != supportedOrientations.end();
}

bool VudaRovod::areErrorScreensAllowed()
{
    return screens().areErrorScreensAllowed();
}

void VudaRovod::allowErrorScreens(bool allow)
{
    screens().allowErrorScreens(allow);
}

bool VudaRovod::isShowingErrorScreenInNavController(platform::Object* navController)
{
    return screens().isShowingErrorScreenInNavController(navController);
}

// Both parameters have the same type, so swapped arguments would compile without complaint: the
// screen to show comes first, the navigation controller that receives it second.
void VudaRovod::displayErrorMessage(platform::Object* screen, platform::Object* navController)
{
    screens().displayErrorMessageInNavController(screen, navController);
}

void VudaRovod::displayErrorMessage(const std::string& message)
{
    screens().displayErrorMessage(message);
}

void VudaRovod::displayErrorMessageAndOfflineButton(const std::string& message)
{
    screens().displayErrorMessageAndOfflineButton(message);
}

void VudaRovod::displayUpgradeRequiredErrorMessage(const std::string& replyBody)
{
    screens().displayUpgradeRequiredErrorMessage(replyBody);
}

void VudaRovod::displayServerMaintenanceNotice(const std::string& replyBody)
{
    screens().displayServerMaintenanceNotice(replyBody);
}

// Reads the error reply and names the networks whose credential element holds exactly
// "extended_credentials". A reply with that value only at errors.TwitterCredential gives
// {"twitter"}; with both elements it gives {"twitter", "fbconnect"}.
std::vector<std::string> VudaRovod::extendedCredentialsRequiredBy(const std::string& replyBody)
{
    std::vector<std::string> networks;
    // A body that does not parse gives no document and so an empty result, the same answer as a
    // valid reply that asks for nothing.
    const platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(replyBody);
    if (!document)
        return networks;
    // The order of the result comes from this table, not from the order of the elements in the
    // reply, and a network appears at most once.
    for (const auto& [network, path] : {std::pair{"twitter", "errors.TwitterCredential"}, std::pair{"fbconnect", "errors.FbconnectCredential"}})
        if (document->getElementValue(path) == "extended_credentials")
            networks.emplace_back(network);
    return networks;
}

void VudaRovod::launchGetExtendedCredentialsFlowForRequest(VRActionRequest& request, const std::string& replyBody,
                                                           platform::Object* noticeUserData)
{
    screens().launchGetExtendedCredentialsFlowForRequest(request, replyBody, noticeUserData);
}

void VudaRovod::launchRequestUserPermissionForSocialNotification(platform::Object* socialNotification,
                                                                 const std::vector<platform::Ref<platform::Object>>& credentialTypes)
{
    screens().launchRequestUserPermissionForSocialNotification(socialNotification, credentialTypes);
}
