// The test reachability.
#include "reachability/FakeReachability.h"

namespace platform {

std::optional<uint32_t> FakeReachability::currentFlags()
{
    if (m_bUnreadable)
        return std::nullopt;
    return m_nFlags;
}

void FakeReachability::setCallback(Callback callback, RunLoop& loop)
{
    m_callback = std::move(callback);
    m_pLoop = &loop;
}

void FakeReachability::setFlags(uint32_t flags)
{
    m_nFlags = flags;
    report();
}

void FakeReachability::reportUnchanged()
{
    report();
}

void FakeReachability::report()
{
    if (m_pLoop == nullptr)
        return;
    // The flags of the moment of the change travel with the report.
    m_pLoop->post([this, alive = std::weak_ptr<char>(m_pAlive), flags = currentFlags().value_or(0)] {
        if (alive.expired() || !m_callback)
            return;
        m_callback(flags);
    });
}

} // namespace platform
