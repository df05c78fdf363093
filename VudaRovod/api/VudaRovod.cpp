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
VRFacadeScreens* s_pDefaultScreens = nullptr;      // borrowed; set before main by the dashboard

VRFacadeScreens& activeScreens()
{
    static VRFacadeScreens s_none;
    if (s_pScreens != nullptr)
        return *s_pScreens;
    return s_pDefaultScreens != nullptr ? *s_pDefaultScreens : s_none;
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

void VudaRovod::setDefaultScreens(VRFacadeScreens* screens)
{
    s_pDefaultScreens = screens;
}

VRFacadeScreens& VudaRovod::installedScreens()
{
    return activeScreens();
}

bool VudaRovod::hasUserApprovedVarod()
{
    // An answer that could not be read is no approval: nothing is sent.
    const std::optional<std::string> approval = platform::UserDefaults::standard().string(kUserOptionApproval).valueOr(std::nullopt);
    return approval && *approval == "YES";
}

bool VudaRovod::isDisabled()
{
    return platform::UserDefaults::standard().boolValue(kUserOptionIsDisabled).valueOr(false);
}

bool VudaRovod::shouldAutomaticallyPromptLogin()
{
    const std::optional<std::string> value =
        platform::UserDefaults::standard().string(kSettingShouldAutomaticallyPromptLogin).valueOr(std::nullopt);
    return !value || *value != "NO";
}
