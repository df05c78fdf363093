// The pictures of the dashboard's game pages: the game profile's button backgrounds by row, and
// (as those pages arrive) the games tab's cell backgrounds, dividers and marks.
#pragma once

#include "DashboardPainter.h"

#include <vector>

namespace GamePagePainter {

// Every picture, in a fixed order.
std::vector<DashboardPainter::Picture> pictures();

} // namespace GamePagePainter
