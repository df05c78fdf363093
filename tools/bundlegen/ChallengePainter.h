// The challenge pages' pictures: the frame around a challenge, its speech bubble and arrows, the
// new-challenge, sent and winner marks and the icon of a challenge sent to several people.
#pragma once

#include "DashboardPainter.h"

#include <vector>

namespace ChallengePainter {

// Every picture, in a fixed order.
std::vector<DashboardPainter::Picture> pictures();

} // namespace ChallengePainter
