// The thread hop and readiness check behind every delegate call.
#include "VRDeferredThreadedCallback.h"

#include "Common/VRCallbackable.h"

#include "runloop/RunLoop.h"

#include <cmath>
#include <cstdint>

// Carries one call to the target's loop. The static entry makes a shared object holding the target
// and parameters, then runs it directly or posts it; the delay is counted from the loop's thread,
// and the readiness check comes last, just before the action is performed.
VRDeferredThreadedCallback::VRDeferredThreadedCallback(platform::Object* target, platform::Selector selector,
    platform::Object* paramOne, platform::Object* paramTwo, platform::RunLoop& loop, double delaySeconds)
    : m_pTarget(target), m_pParamOne(paramOne), m_pParamTwo(paramTwo), m_selector(selector), m_loop(loop),
      m_fTimeDelay(static_cast<float>(delaySeconds))
{
}

void VRDeferredThreadedCallback::deferredThreadedCallbackWith(platform::Object* target, platform::Selector selector,
    platform::Object* paramOne, platform::Object* paramTwo, platform::RunLoop& loop, double delaySeconds)
{
    auto callback = std::make_shared<VRDeferredThreadedCallback>(target, selector, paramOne, paramTwo, loop, delaySeconds);
    if (loop.isCurrentThread())
        callback->invokeCallbackWithDelay();
    else
        loop.post([callback] { callback->invokeCallbackWithDelay(); });
}

void VRDeferredThreadedCallback::invokeCallbackWithDelay()
{
    // A negative or non-finite delay is treated as none.
    if (m_fTimeDelay > 0.0f && std::isfinite(m_fTimeDelay)) {
        // A delay beyond what int64 microseconds can count is never due.
        const double micros = static_cast<double>(m_fTimeDelay) * 1e6;
        // 0.25 s gives 250000; 1e13 s gives about 1e19, past the int64 range, where the cast would
        // be undefined, so the maximum is used.
        const int64_t delay = micros < 9.2e18 ? static_cast<int64_t>(micros) : INT64_MAX;
        // Capturing self keeps the target and parameters held for as long as the loop keeps this
        // handler.
        m_loop.callAfter(delay, [self = shared_from_this()] { self->invokeCallback(); }, m_pTarget.get());
    } else {
        invokeCallback();
    }
}

void VRDeferredThreadedCallback::invokeCallback()
{
    // A null target, or one that is no VRCallbackable, gives null here and the call is dropped.
    const auto* callbackable = dynamic_cast<const VRCallbackable*>(m_pTarget.get());
    if (callbackable && callbackable->canReceiveCallbacksNow())
        m_pTarget->perform(m_selector, m_pParamOne.get(), m_pParamTwo.get());
}
