// What tapping a notice does: open the dashboard on a page, push a page, or perform a selector.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"
#include "objects/Selector.h"

#include <string>

class VRNotificationInputResponse : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    virtual void respondToInput() {}

    // A page controller by its short name: through the controller loader ("VRControllerLoader",
    // class action "load:") when it exists, else the class VR<name>Controller of the registry.
    // Null when neither gives one.
    static platform::Ref<platform::Object> loadControllerNamed(const std::string& name);
};

// Opens the dashboard on a tab, with a page loaded by name (once) or given.
class VRInputResponseOpenDashboard final : public VRNotificationInputResponse {
    PLATFORM_OBJECT_CLASS()
public:
    VRInputResponseOpenDashboard() = default;  // the dashboard's default page
    static platform::Ref<VRInputResponseOpenDashboard> initWithTab(std::string tab, std::string controllerName);
    static platform::Ref<VRInputResponseOpenDashboard> initWithTab(std::string tab, platform::Ref<platform::Object> controller);

    void respondToInput() override;

    const std::string& startingTab() const { return m_sStartingTab; }
    const std::string& controllerName() const { return m_sControllerName; }
    platform::Object* startingController() const { return m_pStartingController.get(); }

private:
    std::string m_sStartingTab;
    std::string m_sControllerName;                      // "" when a controller was given
    platform::Ref<platform::Object> m_pStartingController;  // retained once loaded or given
};

// Loads a page by name and pushes it on a navigation controller (or presents it modally).
class VRInputResponsePushController final : public VRNotificationInputResponse {
    PLATFORM_OBJECT_CLASS()
public:
    VRInputResponsePushController() = default;
    static platform::Ref<VRInputResponsePushController> responseWithControllerName(std::string name,
                                                                                  platform::Object* navController,
                                                                                  bool showAsModal);
    // "presentModalViewController:animated:" or "pushViewController:animated:" on the navigation
    // controller, with the page and YES.
    void respondToInput() override;

private:
    std::string m_sControllerName;
    platform::Object* m_pNavController = nullptr;  // borrowed, not retained
    bool m_bShowAsModal = false;
};

// Performs a selector on a target it does not keep alive.
class VRInputResponsePerformSelector final : public VRNotificationInputResponse {
    PLATFORM_OBJECT_CLASS()
public:
    VRInputResponsePerformSelector() = default;
    static platform::Ref<VRInputResponsePerformSelector> responseWithSelector(platform::Selector selector,
                                                                              platform::Object* target);
    void respondToInput() override;

private:
    platform::Selector m_selector;
    platform::Object* m_pTarget = nullptr;  // borrowed, not retained
};
