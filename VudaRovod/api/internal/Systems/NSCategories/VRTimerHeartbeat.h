// A repeating run-loop timer whose ticks perform a selector on a target it does not keep alive:
// the timer holds a small trampoline (the heartbeat) that holds the target unretained.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"
#include "runloop/RunLoop.h"

class VRTimerHeartbeat;

// A scheduled repeating timer. It fires on the loop it was made on until invalidated (or until
// that loop goes away); dropping the last reference invalidates it too.
class VRTimer final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRTimer() = default;
    ~VRTimer() override { invalidate(); }

    // Stops the timer for good; later calls do nothing. Safe from inside its own tick.
    void invalidate();
    bool isValid() const { return m_pLoop != nullptr && m_pLoop->isTimerActive(m_nTimer); }
    // Seconds between ticks.
    double timeInterval() const { return m_fInterval; }

private:
    friend class VRTimerHeartbeat;
    platform::RunLoop* m_pLoop = nullptr;   // borrowed; null once invalidated
    platform::RunLoop::TimerId m_nTimer = 0;
    double m_fInterval = 0;
};

class VRTimerHeartbeat final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRTimerHeartbeat() = default;
    VRTimerHeartbeat(platform::Object* target, platform::Selector selector) : m_pTarget(target), m_selector(selector) {}

    // A timer on the calling thread's run loop firing every interval seconds (above 0; smaller
    // values are raised to one microsecond), first after one interval. Each tick performs the
    // selector on the target with no argument. The target is borrowed: the caller keeps the timer
    // and invalidates it before the target goes away.
    static platform::Ref<VRTimer> scheduledTimerWithInterval(double seconds, platform::Object* target,
                                                             platform::Selector selector);

    // One tick.
    void pulse();

private:
    platform::Object* m_pTarget = nullptr;  // borrowed, never retained
    platform::Selector m_selector;
};
