// The stand-in pictures of the dashboard's settings and account pages: the picture of a network
// that has none, and the check mark of the chosen profile picture.
#pragma once

#include "DashboardPainter.h"

#include <vector>

namespace SettingsPainter {

// Every picture, in a fixed order.
std::vector<DashboardPainter::Picture> pictures();

} // namespace SettingsPainter
