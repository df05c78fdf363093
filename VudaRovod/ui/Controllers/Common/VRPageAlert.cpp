// Pages' alerts.
#include "Common/VRPageAlert.h"

#include "VudaRovod.h"

#include "ui/UiHost.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace VRPageAlert {

// Finds a window for an alert and shows it there, trying the page's own window, then the
// dashboard's, then the toolkit's. show builds a one-button alert and passes it to present, and
// showFailure does the same unless an error screen already covers the failure. With no window at
// all the alert stays unshown, though show still returns it.
void present(platform::ui::ViewController& page, platform::ui::AlertView& alert)
{
    platform::ui::Window* window = page.isViewLoaded() && page.view() != nullptr ? page.view()->window() : nullptr;
    // Not on screen yet: the window the dashboard shows in (the game's presentation window when
    // it named one), else the toolkit's.
    if (window == nullptr)
        window = dynamic_cast<platform::ui::Window*>(VudaRovod::findTopApplicationWindow());
    if (window == nullptr)
        window = platform::ui::UiHost::shared().window();
    if (window != nullptr)
        alert.show(*window);
}

platform::Ref<platform::ui::AlertView> show(platform::ui::ViewController& page, const std::string& title,
                                            const std::string& message, const std::string& button)
{
    platform::Ref<platform::ui::AlertView> alert = platform::ui::AlertView::make(title, message, nullptr, button, {});
    present(page, *alert);
    return alert;
}

platform::Ref<platform::ui::AlertView> showFailure(platform::ui::ViewController& page, const std::string& title,
                                                   const std::string& message, const std::string& button)
{
    // Checked before the alert is made, so a null answer means that none was created.
    if (VudaRovod::isShowingErrorScreenInNavController(VudaRovod::getActiveNavigationController()))
        return nullptr;
    return show(page, title, message, button);
}

} // namespace VRPageAlert
