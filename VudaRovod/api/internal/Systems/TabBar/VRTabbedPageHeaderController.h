// A table header of switch buttons (the "TabbedPageHeader" interface file's segmented bar): a page
// adds its tabs in order, each with the action to perform on the page when it is tapped; the first
// tab added is shown at once without calling anything.
#pragma once

#include "ControllerHelpers/VRTableControllerHelper.h"
#include "TabBar/VRTabBar.h"
#include "TabBar/VRTabBarDelegate.h"
#include "objects/Selector.h"
#include "ui/ViewController.h"

#include <map>
#include <string>

class VRTabbedPageHeaderController : public platform::ui::ViewController,
                                     public VRTabBarDelegate,
                                     public VRTableControllerHeader {
    PLATFORM_OBJECT_CLASS()
public:
    VRTabbedPageHeaderController() = default;
    ~VRTabbedPageHeaderController() override;

    // Stores the action under the tab's name and adds a segment of that name.
    void addTab(const std::string& name, platform::Selector selectedCallback);
    // Shows the tab without calling its action.
    void showTab(const std::string& name);
    void setBadgeValue(uint64_t count, const std::string& tabName);
    // The header's view as wide as the given view (the table screen's), keeping its own height.
    void resizeView(platform::ui::View* view) override;

    VRTabBar* tabBar() const { return mTabBar.get(); }
    void setTabBar(VRTabBar* bar);
    // Borrowed; the page clears it (or outlives the header).
    platform::Object* callbackTarget() const { return mCallbackTarget; }
    void setCallbackTarget(platform::Object* target) { mCallbackTarget = target; }

    // The bar's height (33, or 40 on a large screen) decides the header's.
    void viewDidLoad() override;
    // Performs the tab's stored action on the callback target.
    void didSelectTabNamed(VRTabBar& bar, const std::string& name) override;

private:
    std::map<std::string, platform::Selector> mTabCallbacks;  // by tab name
    platform::Ref<VRTabBar> mTabBar;
    platform::Object* mCallbackTarget = nullptr;  // borrowed
};
