// One delegate call on its way: hops to the target's loop, waits its delay, asks the target
// whether it can still receive callbacks, then performs the action.
#pragma once

#include "Common/VRRetainedPtr.h"

#include "objects/Object.h"
#include "objects/Selector.h"

#include <memory>

namespace platform {
class RunLoop;
}

class VRDeferredThreadedCallback : public std::enable_shared_from_this<VRDeferredThreadedCallback> {
public:
    // Starts the call: at once when the caller is on the loop's thread, else queued there.
    static void deferredThreadedCallbackWith(platform::Object* target, platform::Selector selector,
        platform::Object* paramOne, platform::Object* paramTwo, platform::RunLoop& loop, double delaySeconds);

    VRDeferredThreadedCallback(platform::Object* target, platform::Selector selector, platform::Object* paramOne,
        platform::Object* paramTwo, platform::RunLoop& loop, double delaySeconds);

private:
    void invokeCallbackWithDelay();
    void invokeCallback();

    VRRetainedPtr<platform::Object> m_pTarget;   // retained until the call has run or been dropped
    VRRetainedPtr<platform::Object> m_pParamOne;
    VRRetainedPtr<platform::Object> m_pParamTwo;
    platform::Selector m_selector;
    platform::RunLoop& m_loop;                   // borrowed; the target's loop
    float m_fTimeDelay;                          // seconds
};
