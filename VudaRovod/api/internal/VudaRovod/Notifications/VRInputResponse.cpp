// Notice tap responses.
#include "VRInputResponse.h"

#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"

#include <vector>

// Turns a tap on a notice into one of three actions, each a subclass's respondToInput: launching
// the dashboard, pushing or presenting a page, or performing a selector. The factories only fill
// in fields; a controller given by name is not looked up until the response runs, through the
// shared loadControllerNamed. The navigation controller and the selector's target are raw
// pointers, so whoever builds a response must keep them alive for as long as it may run.
const platform::ClassInfo& VRNotificationInputResponse::staticClass()
{
    return platform::defineClassOnce<VRNotificationInputResponse, platform::Object>(
        "VRNotificationInputResponse", [](platform::ClassInfo& cls) {
            // A pointer to a virtual method dispatches on the object, so this one registration
            // reaches the override of whichever subclass is tapped; the subclasses register no
            // action of their own.
            cls.action<&VRNotificationInputResponse::respondToInput>("respondToInput");
        });
}

const platform::ClassInfo& VRInputResponseOpenDashboard::staticClass()
{
    return platform::defineClassOnce<VRInputResponseOpenDashboard, VRNotificationInputResponse>(
        "VRInputResponseOpenDashboard");
}

const platform::ClassInfo& VRInputResponsePushController::staticClass()
{
    return platform::defineClassOnce<VRInputResponsePushController, VRNotificationInputResponse>(
        "VRInputResponsePushController");
}

const platform::ClassInfo& VRInputResponsePerformSelector::staticClass()
{
    return platform::defineClassOnce<VRInputResponsePerformSelector, VRNotificationInputResponse>(
        "VRInputResponsePerformSelector");
}

platform::Ref<platform::Object> VRNotificationInputResponse::loadControllerNamed(const std::string& name)
{
    const platform::ClassRegistry& registry = platform::ClassRegistry::instance();
    static const platform::Selector s_load = platform::Selector::named("load:");
    // A loader that answers load: has the last word: its result is returned even when null, with
    // no second try through the registry. Only without such a loader is the class name built, so
    // "Foo" becomes "VRFooController".
    if (const platform::ClassInfo* loader = registry.find("VRControllerLoader")) {
        if (loader->respondsToClassAction(s_load))
            return loader->performClassAction(s_load, platform::String::make(name).get());
    }
    return registry.create("VR" + name + "Controller");
}

platform::Ref<VRInputResponseOpenDashboard> VRInputResponseOpenDashboard::initWithTab(std::string tab, std::string controllerName)
{
    platform::Ref<VRInputResponseOpenDashboard> response = platform::makeRef<VRInputResponseOpenDashboard>();
    response->m_sStartingTab = std::move(tab);
    response->m_sControllerName = std::move(controllerName);
    return response;
}

platform::Ref<VRInputResponseOpenDashboard> VRInputResponseOpenDashboard::initWithTab(std::string tab,
                                                                                      platform::Ref<platform::Object> controller)
{
    platform::Ref<VRInputResponseOpenDashboard> response = platform::makeRef<VRInputResponseOpenDashboard>();
    response->m_sStartingTab = std::move(tab);
    // m_sControllerName stays empty here, so respondToInput does not try to load a page by name,
    // even if the given controller is null.
    response->m_pStartingController = std::move(controller);
    return response;
}

void VRInputResponseOpenDashboard::respondToInput()
{
    // The loaded page is kept in the member, so a second tap opens the same instance. A failed
    // load leaves it null: the dashboard then opens on the tab alone and the next tap tries again.
    if (!m_sControllerName.empty() && !m_pStartingController)
        m_pStartingController = loadControllerNamed(m_sControllerName);
    if (m_pStartingController) {
        const std::vector<platform::Ref<platform::Object>> controllers{m_pStartingController};
        VudaRovod::launchDashboardWithDelegate(nullptr, m_sStartingTab, &controllers);
    } else {
        VudaRovod::launchDashboardWithDelegate(nullptr, m_sStartingTab, nullptr);
    }
}

platform::Ref<VRInputResponsePushController> VRInputResponsePushController::responseWithControllerName(
    std::string name, platform::Object* navController, bool showAsModal)
{
    platform::Ref<VRInputResponsePushController> response = platform::makeRef<VRInputResponsePushController>();
    response->m_sControllerName = std::move(name);
    response->m_pNavController = navController;
    response->m_bShowAsModal = showAsModal;
    return response;
}

void VRInputResponsePushController::respondToInput()
{
    // Loaded afresh on each call, unlike the dashboard response, which keeps its page, and loaded
    // even when there is no navigation controller to receive it.
    platform::Ref<platform::Object> controller = loadControllerNamed(m_sControllerName);
    if (!controller || m_pNavController == nullptr)
        return;
    const platform::Ref<platform::Number> animated = platform::Number::fromBool(true);
    m_pNavController->perform(m_bShowAsModal ? "presentModalViewController:animated:" : "pushViewController:animated:",
                              controller.get(), animated.get());
}

platform::Ref<VRInputResponsePerformSelector> VRInputResponsePerformSelector::responseWithSelector(platform::Selector selector,
                                                                                                  platform::Object* target)
{
    platform::Ref<VRInputResponsePerformSelector> response = platform::makeRef<VRInputResponsePerformSelector>();
    response->m_selector = selector;
    response->m_pTarget = target;
    return response;
}

void VRInputResponsePerformSelector::respondToInput()
{
    if (m_pTarget != nullptr)
        m_pTarget->perform(m_selector);
}
