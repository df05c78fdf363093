// The top bar's buttons of the toolkit's picker sheets (the image picker, the music picker).
#pragma once

#include "ui/Button.h"

#include <string>

namespace platform::ui {

// A 70 x 30 button at x in a 44-point bar: a white title on slate.
Ref<Button> sheetBarButton(const std::string& title, double x);

} // namespace platform::ui
