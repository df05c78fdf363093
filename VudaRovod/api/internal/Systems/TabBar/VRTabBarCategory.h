// Any screen can set its own tab's badge: the screens that remember the tab holding them (the
// plain screens, the navigation controllers, the table screens) answer owningTabBarItem, and a
// badge set on one of them goes to that tab. Screens that do not remember answer null and drop
// the badge.
#pragma once

#include "ui/ViewController.h"

#include <string>

class VRTabBarItem;

// A screen that remembers its tab. The tab is borrowed: the tab sets it when it loads the screen
// and clears it when it lets the screen go.
class VRTabBarOwned {
public:
    virtual ~VRTabBarOwned() = default;
    virtual VRTabBarItem* owningTabBarItem() const = 0;
    virtual void setOwningTabBarItem(VRTabBarItem* item) = 0;
};

namespace VRTabBarCategory {

// True for screens that remember their tab (by the interface above, or by the actions
// "owningTabBarItem" and "setOwningTabBarItem:").
bool remembersTabBarItem(const platform::ui::ViewController& screen);
// The screen's tab, or null.
VRTabBarItem* owningTabBarItem(const platform::ui::ViewController& screen);
// Nothing for a screen that does not remember its tab.
void setOwningTabBarItem(platform::ui::ViewController& screen, VRTabBarItem* item);
// The value goes to the screen's tab, when it has one.
void setBadgeValue(platform::ui::ViewController& screen, const std::string& value);

} // namespace VRTabBarCategory
