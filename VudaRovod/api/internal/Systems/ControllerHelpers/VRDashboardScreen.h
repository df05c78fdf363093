// The screen facts the dashboard's layout depends on (large screen, landscape, the dashboard's
// orientation and bounds), as the UI framework reads them, and the screens of the dashboard
// shell that the framework finds by name. Tests install their own facts.
#pragma once

#include "ui/Geometry.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <functional>

namespace VRDashboardScreen {

struct Facts {
    bool bLargeScreen = false;
    bool bLandscape = false;
    platform::ui::InterfaceOrientation orientation = platform::ui::InterfaceOrientation::Portrait;
    platform::ui::Rect bounds{0, 0, 320, 480};
};

// Null restores the default facts: the facade's screen queries.
void setQuery(std::function<Facts()> query);
Facts facts();
inline bool isLargeScreen() { return facts().bLargeScreen; }
inline bool isInLandscapeMode() { return facts().bLandscape; }
inline platform::ui::InterfaceOrientation dashboardOrientation() { return facts().orientation; }
inline platform::ui::Rect dashboardBounds() { return facts().bounds; }

// The navigation controller of the active first-launch intro frame, or null (always null while
// that class does not exist).
platform::ui::NavigationController* activeIntroNavigationController();

} // namespace VRDashboardScreen
