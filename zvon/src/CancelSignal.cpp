// A give-up flag with an event the network waits watch.
#include "CancelSignal.h"

#include "ZvonOS.h"

namespace ZVON {

CancelSignal::~CancelSignal()
{
    if (m_pEvent) {
        ZVON_OS_Cancel_Free(m_pEvent);
    }
}

void CancelSignal::raise()
{
    std::lock_guard<std::mutex> lock(m_oLock);
    m_bRaised.store(true);
    if (m_pEvent) {
        ZVON_OS_Cancel_Raise(m_pEvent);
    }
}

void CancelSignal::lower()
{
    std::lock_guard<std::mutex> lock(m_oLock);
    m_bRaised.store(false);
    if (m_pEvent) {
        ZVON_OS_Cancel_Lower(m_pEvent);
    }
}

const ZVON_OS_CANCEL* CancelSignal::event() const
{
    std::lock_guard<std::mutex> lock(m_oLock);
    // The event is made once and kept for later calls. A raise() that came before it existed could
    // only set the flag, so a new event is raised here to match; otherwise a wait begun afterwards
    // would not see the give-up.
    if (!m_pEvent && ZVON_OS_Cancel_Create(&m_pEvent) == ZVON_OK && m_bRaised.load()) {
        ZVON_OS_Cancel_Raise(m_pEvent);
    }
    return m_pEvent;
}

} // namespace ZVON
