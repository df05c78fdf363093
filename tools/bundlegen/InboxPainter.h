// The stand-in pictures of the inbox and the conversations: the inbox rows' icons, the frame of a
// conversation's picture, the expand arrows, the action row's inlay, the speech bubbles with
// their arrows and the message box's background.
#pragma once

#include "DashboardPainter.h"

#include <vector>

namespace InboxPainter {

// Every picture, in a fixed order.
std::vector<DashboardPainter::Picture> pictures();

} // namespace InboxPainter
