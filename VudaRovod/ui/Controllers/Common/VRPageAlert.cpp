// Pages' alerts.
#include "Common/VRPageAlert.h"

#include "ui/UiHost.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace VRPageAlert {

platform::Ref<platform::ui::AlertView> show(platform::ui::ViewController& page, const std::string& title,
                                            const std::string& message, const std::string& button)
{
    platform::Ref<platform::ui::AlertView> alert = platform::ui::AlertView::make(title, message, nullptr, button, {});
    platform::ui::Window* window = page.isViewLoaded() && page.view() != nullptr ? page.view()->window() : nullptr;
    if (window == nullptr)
        window = platform::ui::UiHost::shared().window();
    if (window != nullptr)
        alert->show(*window);
    return alert;
}

} // namespace VRPageAlert
