// The pages' shared helpers.
#include "Common/VRPageHelpers.h"

#include "VudaRovod.h"

#include "ui/Window.h"

using namespace platform;
using namespace platform::ui;

namespace VRPageHelpers {

// Shows a one-button alert over a page's window or else the application's top window, and fills
// the "%@" pieces of a format in order. If neither window exists the alert is returned unshown.
Ref<AlertView> showAlert(ViewController& page, const std::string& title, const std::string& message, const std::string& button)
{
    Ref<AlertView> alert = AlertView::make(title, message, nullptr, button, {});
    Window* window = nullptr;
    if (View* shown = page.isViewLoaded() ? page.view() : nullptr; shown != nullptr)
        window = shown->window();
    if (window == nullptr)
        window = dynamic_cast<Window*>(VudaRovod::findTopApplicationWindow());
    if (window != nullptr)
        alert->show(*window);
    return alert;
}

std::string filled(std::string format, std::initializer_list<std::string> texts)
{
    size_t from = 0;
    for (const std::string& text : texts) {
        const size_t at = format.find("%@", from);
        if (at == std::string::npos)
            break;
        format.replace(at, 2, text);
        // Searching on after the inserted text keeps a "%@" inside it untouched: "%@ beat %@" with
        // "a%@" and "b" gives "a%@ beat b".
        from = at + text.size();
    }
    return format;
}

} // namespace VRPageHelpers
