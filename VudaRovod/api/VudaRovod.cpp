// The facade's class methods.
#include "VudaRovod.h"

#include "Notifications/VRNotification.h"
#include "Notifications/VRNotificationData.h"
#include "Provider/VRActionRequest.h"
#include "VRDelegatesContainer.h"

#include "defaults/UserDefaults.h"
#include "objects/ClassRegistry.h"

#include <mutex>

namespace {

// Set on the main thread by the session; read from any thread that performs an action.
std::mutex s_mutex;
VRProvider* s_pProvider = nullptr;                 // borrowed
VRDelegatesContainer* s_pDelegates = nullptr;      // borrowed
VRFacadeScreens* s_pScreens = nullptr;             // borrowed

VRFacadeScreens& screens()
{
    static VRFacadeScreens s_none;
    return s_pScreens != nullptr ? *s_pScreens : s_none;
}

} // namespace

VRProvider* VudaRovod::provider()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_pProvider;
}

void VudaRovod::setProvider(VRProvider* provider)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_pProvider = provider;
}

VRDelegatesContainer* VudaRovod::getDelegatesContainer()
{
    return s_pDelegates;
}

void VudaRovod::setDelegatesContainer(VRDelegatesContainer* container)
{
    s_pDelegates = container;
}

platform::Object* VudaRovod::getNotificationDelegate()
{
    return s_pDelegates != nullptr ? s_pDelegates->notificationDelegate() : nullptr;
}

void VudaRovod::installScreens(VRFacadeScreens* screens)
{
    s_pScreens = screens;
}

VRFacadeScreens& VudaRovod::installedScreens()
{
    return screens();
}

bool VudaRovod::hasUserApprovedVarod()
{
    const std::optional<std::string> approval = platform::UserDefaults::standard().string(kUserOptionApproval);
    return approval && *approval == "YES";
}

bool VudaRovod::isDisabled()
{
    return platform::UserDefaults::standard().boolValue(kUserOptionIsDisabled);
}

bool VudaRovod::shouldAutomaticallyPromptLogin()
{
    const std::optional<std::string> value =
        platform::UserDefaults::standard().string(kSettingShouldAutomaticallyPromptLogin);
    return !value || *value != "NO";
}

bool VudaRovod::isShowingFullScreen()
{
    return screens().isShowingFullScreen();
}

bool VudaRovod::isDashboardHubOpen()
{
    return screens().isDashboardHubOpen();
}

bool VudaRovod::areErrorScreensAllowed()
{
    return screens().areErrorScreensAllowed();
}

platform::Object* VudaRovod::getTopApplicationWindow()
{
    return screens().getTopApplicationWindow();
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

void VudaRovod::launchGetExtendedCredentialsFlowForRequest(VRActionRequest& request, const std::string& replyBody,
                                                           platform::Object* noticeUserData)
{
    screens().launchGetExtendedCredentialsFlowForRequest(request, replyBody, noticeUserData);
}

void VudaRovod::presentRootControllerWithModal(platform::Object* controller)
{
    screens().presentRootControllerWithModal(controller);
}

void VudaRovod::pushOnActiveNavigationController(platform::Object* controller)
{
    screens().pushOnActiveNavigationController(controller);
}

void VudaRovod::dismissRootControllerOrItsModal()
{
    screens().dismissRootControllerOrItsModal();
}

void VudaRovod::reloadInactiveTabBars()
{
    screens().reloadInactiveTabBars();
}

void VudaRovod::launchDashboardWithDelegate(platform::Object* delegate, const std::string& tabControllerName,
                                            const std::vector<platform::Ref<platform::Object>>* controllers)
{
    screens().launchDashboard(delegate, tabControllerName, controllers);
}

