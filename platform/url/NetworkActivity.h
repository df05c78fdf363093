// The stand-in for the status bar's network-activity indicator: one process-wide flag that plain
// requests raise while they run (the first one to end lowers it, even while others run).
#pragma once

namespace platform {

void setNetworkActivityIndicatorVisible(bool visible);
bool isNetworkActivityIndicatorVisible();

} // namespace platform
