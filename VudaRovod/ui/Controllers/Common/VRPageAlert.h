// The one-button alert a page shows for a refused input, a failed request or a lost room: shown
// over the window of the page's view (the dashboard's window when the page is not on screen yet).
#pragma once

#include "ui/AlertView.h"
#include "ui/ViewController.h"

#include <string>

namespace VRPageAlert {

// The alert, shown; kept by the caller for whoever inspects the page.
platform::Ref<platform::ui::AlertView> show(platform::ui::ViewController& page, const std::string& title,
                                            const std::string& message, const std::string& button);
// A failed request's alert: one failure, one report. Shown as show() does unless the request
// layer has already put its error page up for it (or has one on its way) where the dashboard
// shows; then nothing is shown and null is answered.
platform::Ref<platform::ui::AlertView> showFailure(platform::ui::ViewController& page, const std::string& title,
                                                   const std::string& message, const std::string& button);
// Puts an alert made by the page (one with a delegate, say) where show() puts its own.
void present(platform::ui::ViewController& page, platform::ui::AlertView& alert);

} // namespace VRPageAlert
