// Small things the dashboard's pages share: a platform alert shown over a page's window, and
// texts of the service's "%@" formats filled in order.
#pragma once

#include "ui/AlertView.h"
#include "ui/ViewController.h"

#include <initializer_list>
#include <string>

namespace VRPageHelpers {

// An alert of one button over the page's window (the application's top window when the page
// shows in none); the caller keeps it while it shows.
platform::Ref<platform::ui::AlertView> showAlert(platform::ui::ViewController& page, const std::string& title,
                                                 const std::string& message, const std::string& button);
// The format with its "%@" pieces replaced by the texts in order (pieces beyond them stay).
std::string filled(std::string format, std::initializer_list<std::string> texts);

} // namespace VRPageHelpers
