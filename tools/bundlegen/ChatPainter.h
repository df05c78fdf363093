// The stand-in pictures of the dashboard's chat pages: the icon of a full room, the message box's
// ground (and its large-screen frame) and the keyboard button's two faces.
#pragma once

#include "DashboardPainter.h"

#include <vector>

namespace ChatPainter {

// Every picture, in a fixed order.
std::vector<DashboardPainter::Picture> pictures();

} // namespace ChatPainter
