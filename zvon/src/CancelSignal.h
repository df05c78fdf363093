// A give-up that reaches every wait: a flag the readers look at, and an operating-system event
// that the network waits watch beside their socket, so that raising it ends a wait at once
// rather than at the wait's end. The event is made on the first wait that needs it (a sound
// that never meets the network holds no descriptor).
#pragma once

#include "ZvonTypes.h"

#include <atomic>
#include <mutex>

struct ZVON_OS_CANCEL;

namespace ZVON {

class CancelSignal {
public:
    CancelSignal() = default;
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    void raise();
    void lower();
    bool isRaised() const { return m_bRaised.load(); }
    // The event, raised whenever the flag is (made now if need be); null when the system could
    // not make one.
    const ZVON_OS_CANCEL* event() const;

private:
    mutable std::mutex m_oLock;               // guards the event against raise and lower
    std::atomic<bool> m_bRaised{false};
    mutable ZVON_OS_CANCEL* m_pEvent = nullptr;  // owned; made on first need
};

} // namespace ZVON
