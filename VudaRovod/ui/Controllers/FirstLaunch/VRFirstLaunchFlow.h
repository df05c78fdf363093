// What the first-launch screens share: the active intro frame switched between full screen and
// its normal frame, the texts with the game's name, the stretchable panel behind tag 1, the
// navigation bar sliding in and out, and the way every screen of the flow ends. Main thread only.
#pragma once

#include "ui/NavigationController.h"
#include "ui/View.h"
#include "ui/ViewController.h"

#include "Common/VRDelegate.h"

#include "Services/Bases/VRServiceSingleton.h"

#include <string>

namespace VRFirstLaunchFlow {

// A flag handed over by name (a Number), false for anything else.
bool truthOf(const platform::Object* value);
// The account forms' log-in screen ("VudaRovodAccountLogin") with its way back (cancel) and its
// way on (completion), both actions of the owner; null while that screen does not exist.
platform::Ref<platform::ui::ViewController> accountLogin(platform::Object* owner, const char* cancel, const char* complete);

// The intro frame full screen or back to its normal frame; nothing when none is active.
void setIntroFrameFullscreen(bool bFullscreen, bool bAnimated = true);
bool isIntroFrameActive();
// The format with its "%@" replaced by the game's display name.
std::string withDisplayName(const std::string& format);
// The first view tagged 1 under the root gets its normal background picture made stretchable
// (caps 7 and 7): a button's background, or a picture view's picture.
void stretchPanelBackground(platform::ui::View* root);
// The bar shown at y 4 or hidden above it, sliding over half a second (x, width and height kept).
void slideNavigationBar(platform::ui::NavigationController* navigation, bool bIn);
// Error screens on again and the dashboard's root controller (or its modal) dismissed.
void closeDashboard();

} // namespace VRFirstLaunchFlow
