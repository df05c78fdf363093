// Small extensions of the toolkit's classes the dashboard uses: the status bar, buttons set for
// every state, the labels of the dashboard's text styles, the page below another on a
// navigation stack and a page's web navigation controller.
#pragma once

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace VRApplicationCategory {
// Hides or shows the window's status bar, fading when animated.
void VRhideStatusBar(platform::ui::Window& window, bool bHidden, bool bAnimated);
} // namespace VRApplicationCategory

namespace VRButtonCategory {
// Normal, highlighted, disabled and selected.
void setTitleForAllStates(platform::ui::Button& button, const std::string& title);
void setTitleColorForAllStates(platform::ui::Button& button, const platform::ui::Colour& colour);
// Normal, disabled, selected and highlighted.
void setBackgroundImageForAllStates(platform::ui::Button& button, const platform::Ref<platform::ui::Image>& image);
void setTitleShadowColorForAllStates(platform::ui::Button& button, const platform::ui::Colour& colour);
void setTitleShadowOffsetSafe(platform::ui::Button& button, platform::ui::Size offset);
} // namespace VRButtonCategory

namespace VRLabelCategory {
// Labels with a zero frame in the dashboard's text styles (see the table in the source).
platform::Ref<platform::ui::Label> labelForTitleText();
platform::Ref<platform::ui::Label> labelForExplanationText();
platform::Ref<platform::ui::Label> labelForHeadlineText();
platform::Ref<platform::ui::Label> labelForSmallText();
platform::Ref<platform::ui::Label> labelForTableSubtext2();
platform::Ref<platform::ui::Label> labelForTableSubtext1();
platform::Ref<platform::ui::Label> labelForTableItemWithSubtext();
platform::Ref<platform::ui::Label> labelForTableItem();
platform::Ref<platform::ui::Label> labelForTableHeader();
} // namespace VRLabelCategory

namespace VRNavigationCategory {
// The page just below the given one on the stack; null for the first page or one not on it.
platform::ui::ViewController* previousViewController(const platform::ui::NavigationController& navigation,
                                                     const platform::ui::ViewController* page);
} // namespace VRNavigationCategory

namespace VRViewControllerCategory {
// The page's navigation controller when it is a web navigation controller (found by name), else null.
platform::ui::NavigationController* webNavController(const platform::ui::ViewController& page);
} // namespace VRViewControllerCategory
