// The badge stand-in: the last number told, and how often.
#include "device/ApplicationBadge.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<int64_t> s_nNumber{0};
std::atomic<uint64_t> s_nUpdates{0};
} // namespace

int64_t ApplicationBadge::number()
{
    return s_nNumber.load();
}

void ApplicationBadge::setNumber(int64_t number)
{
    s_nNumber.store(number);
    s_nUpdates.fetch_add(1);
}

uint64_t ApplicationBadge::updateCount()
{
    return s_nUpdates.load();
}

void ApplicationBadge::reset()
{
    s_nNumber.store(0);
    s_nUpdates.store(0);
}

} // namespace platform
