// The stand-in pictures of the dashboard's forum, announcement, fan club and invitation pages:
// their icons, stars, bar buttons and badges, each under the bundle name its page loads.
#pragma once

#include "DashboardPainter.h"

#include <vector>

namespace PagesPainter {

// Every picture, in a fixed order.
std::vector<DashboardPainter::Picture> pictures();

} // namespace PagesPainter
