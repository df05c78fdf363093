// The stand-in pictures of the players' hub and the game's lists: the check boxes of the
// selectable user row, the locked achievement, the default game icon and the leaderboard row's
// icon.
#pragma once

#include "DashboardPainter.h"

#include <vector>

namespace HubPainter {

// Appends them, in a fixed order.
void pictures(std::vector<DashboardPainter::Picture>& out);

} // namespace HubPainter
