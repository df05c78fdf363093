// One tab of the dashboard: a framed navigation stack whose root page is made by name. Until a
// tab's own page exists in this build, the tab shows VRTabPlaceholderController instead.
#pragma once

#include "Common/VRFramedNavigationController.h"
#include "ControllerHelpers/VRViewController.h"

#include <string>

class VRTabbedDashboardPageController : public VRFramedNavigationController {
    PLATFORM_OBJECT_CLASS()
public:
    VRTabbedDashboardPageController() = default;
    // A new stack whose first page (pushed without animation) the loader makes from the name;
    // a name no page answers to gets the placeholder page, titled with the name.
    static platform::Ref<VRTabbedDashboardPageController> pageWithController(const std::string& name);
    static platform::Ref<VRTabbedDashboardPageController> pageWithInstantiatedController(platform::ui::ViewController* page);
};

// The page a tab shows while the page it names is missing: the name as title over a plain
// background. Loaded as "TabPlaceholder".
class VRTabPlaceholderController : public VRViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kLoaderName = "TabPlaceholder";
    VRTabPlaceholderController() = default;
    // The page name it stands for.
    const std::string& pageName() const { return mPageName; }
    void setPageName(const std::string& name);
    void loadView() override;

private:
    std::string mPageName;
};
