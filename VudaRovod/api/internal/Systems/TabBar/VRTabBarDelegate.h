// What a tab bar and a tab bar controller tell (and ask of) their delegates. Every method of the
// bar's delegate has a default that does nothing; loadViewController's default answers nothing,
// which makes the bar load the screen through the controller loader.
#pragma once

#include "objects/Ref.h"
#include "ui/ViewController.h"

#include <optional>
#include <string>

class VRTabBar;
class VRTabBarItem;
class VRTabBarController;

class VRTabBarDelegate {
public:
    virtual ~VRTabBarDelegate() = default;

    // The screen for a loader name; nullopt (the default) lets the bar load it by name.
    virtual std::optional<platform::Ref<platform::ui::ViewController>> loadViewController(VRTabBar&, const std::string& /*name*/,
                                                                                          VRTabBarItem&)
    {
        return std::nullopt;
    }
    virtual void didLoadViewController(VRTabBar&, platform::ui::ViewController&, VRTabBarItem&) {}
    // The selected tab's screen (null for a tab without one).
    virtual void didSelectViewController(VRTabBar&, platform::ui::ViewController*) {}
    virtual void willUnloadViewController(VRTabBar&, platform::ui::ViewController&, VRTabBarItem&) {}
    virtual void didSelectTabItem(VRTabBar&, VRTabBarItem&) {}
    virtual void didSelectTabNamed(VRTabBar&, const std::string&) {}
    virtual void didSelectTabAtIndex(VRTabBar&, int) {}
    // The tab selected when a tab was disabled (null when none is).
    virtual void didDisableTabItem(VRTabBar&, VRTabBarItem*) {}
    virtual void didDisableTabNamed(VRTabBar&, const std::string&) {}
    virtual void didDisableTabAtIndex(VRTabBar&, int) {}
};

class VRTabBarControllerDelegate {
public:
    virtual ~VRTabBarControllerDelegate() = default;

    virtual void tabBarControllerDidLoadViewController(VRTabBarController&, platform::ui::ViewController&, VRTabBarItem&) = 0;
    virtual void tabBarControllerDidSelectViewController(VRTabBarController&, platform::ui::ViewController*) = 0;
    virtual void tabBarControllerWillUnloadViewController(VRTabBarController&, platform::ui::ViewController&, VRTabBarItem&) {}
};
