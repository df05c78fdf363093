// The network-activity flag.
#include "url/NetworkActivity.h"

#include <atomic>

namespace platform {

namespace {
// One atomic flag for the whole process, usable from different threads without a lock; the last
// value stored wins.
std::atomic<bool> s_bNetworkActivityVisible{false};
}

void setNetworkActivityIndicatorVisible(bool visible)
{
    s_bNetworkActivityVisible.store(visible);
}

bool isNetworkActivityIndicatorVisible()
{
    return s_bNetworkActivityVisible.load();
}

} // namespace platform
