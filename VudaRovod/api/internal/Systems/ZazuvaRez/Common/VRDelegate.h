// A callback value: target, action and optional user parameter, always called on the main
// loop, and skipped when the target cannot receive callbacks at that moment.
#pragma once

#include "Common/VRCallbackable.h"
#include "Common/VRRetainedPtr.h"

#include "objects/Object.h"
#include "objects/Selector.h"

namespace platform {
class RunLoop;
}

class VRDelegate {
public:
    // Empty: invoking it does nothing.
    VRDelegate() = default;
    // The target must be a VRCallbackable. Its action receives (argument of invoke, user parameter).
    VRDelegate(platform::Object* target, platform::Selector selector);
    VRDelegate(platform::Object* target, platform::Selector selector, platform::Object* userParam);
    // Continuation: the user parameter becomes a VRDelegateChained holding a copy of next.
    VRDelegate(platform::Object* target, platform::Selector selector, const VRDelegate& next);

    VRDelegate(const VRDelegate&) = default;
    VRDelegate& operator=(const VRDelegate&) = default;

    bool isValid() const { return m_pTarget.get() != nullptr && m_pTargetLoop != nullptr; }

    // On the target loop's thread with no delay the action runs before invoke returns;
    // otherwise the call is queued there (after delaySeconds, when positive). Destroying the
    // delegate afterwards does not cancel it.
    void invoke(platform::Object* argument) const { invoke(argument, 0.0); }
    void invoke(platform::Object* argument, double delaySeconds) const;

    platform::Object* getTarget() const { return m_pTarget.get(); }
    platform::Object* getUserParam() const { return m_pUserParam.get(); }
    platform::Selector getSelector() const { return m_selector; }

private:
    VRRetainedPtr<platform::Object> m_pTarget;    // retained
    VRRetainedPtr<platform::Object> m_pUserParam; // retained; may be null
    platform::RunLoop* m_pTargetLoop = nullptr;   // borrowed; the main loop, which lives for the process
    platform::Selector m_selector;
};
