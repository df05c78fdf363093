// The non-retaining timer trampoline.
#include "VRTimerHeartbeat.h"

#include "objects/ClassDefinition.h"

#include <cmath>
#include <cstdint>

// Runs a repeating timer without retaining its target. The loop's callback holds the heartbeat,
// whose pulse performs the selector on the borrowed target, while the returned timer only cancels
// that callback. The target must therefore outlive the timer's validity.
const platform::ClassInfo& VRTimer::staticClass()
{
    return platform::defineClassOnce<VRTimer, platform::Object>("VRTimer");
}

const platform::ClassInfo& VRTimerHeartbeat::staticClass()
{
    return platform::defineClassOnce<VRTimerHeartbeat, platform::Object>(
        "VRTimerHeartbeat", [](platform::ClassInfo& cls) {
            cls.action<&VRTimerHeartbeat::pulse>("pulse");
        });
}

void VRTimer::invalidate()
{
    if (m_pLoop == nullptr)
        return;
    m_pLoop->cancelTimer(m_nTimer);
    // Clearing the loop makes a second call, such as the destructor's, return early.
    m_pLoop = nullptr;
    m_nTimer = 0;
}

platform::Ref<VRTimer> VRTimerHeartbeat::scheduledTimerWithInterval(double seconds, platform::Object* target,
                                                                    platform::Selector selector)
{
    const double micros = std::isfinite(seconds) ? seconds * 1e6 : 9.2e18;
    // 0.25 gives 250000 microseconds, and zero or less gives 1. Large values are capped before the
    // cast, since converting a double outside the int64_t range is undefined.
    const int64_t interval = micros < 1.0 ? 1 : (micros < 9.2e18 ? static_cast<int64_t>(micros) : INT64_MAX);
    platform::Ref<VRTimerHeartbeat> heartbeat = platform::makeRef<VRTimerHeartbeat>(target, selector);
    platform::Ref<VRTimer> timer = platform::makeRef<VRTimer>();
    platform::RunLoop& loop = platform::RunLoop::current();
    timer->m_pLoop = &loop;
    timer->m_fInterval = seconds;
    // The loop's timer holds the heartbeat; the heartbeat holds the target unretained.
    timer->m_nTimer = loop.addTimer(interval, [heartbeat] { heartbeat->pulse(); }, timer.get());
    return timer;
}

void VRTimerHeartbeat::pulse()
{
    if (m_pTarget != nullptr)
        m_pTarget->perform(m_selector);
}
