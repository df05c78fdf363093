// The window's keyboard size: the size of a keyboard notification's frame at its end, else of
// its bounds (the older key), else zero.
#pragma once

#include "objects/Values.h"
#include "ui/Geometry.h"

namespace VRWindowCategory {

platform::ui::Size VRgetKeyboardSize(const platform::Dictionary* userInfo);

} // namespace VRWindowCategory
