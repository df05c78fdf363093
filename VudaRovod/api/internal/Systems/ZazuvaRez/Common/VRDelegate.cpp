// Delegate values.
#include "VRDelegate.h"

#include "Common/VRAssert.h"
#include "Common/VRDeferredThreadedCallback.h"
#include "Common/VRDelegateChained.h"

#include "runloop/RunLoop.h"

// Builds callback values bound to the main loop and hands each invocation to a
// VRDeferredThreadedCallback. The shorter constructors delegate to the one with a user parameter,
// so the target's type is checked there for all three.
VRDelegate::VRDelegate(platform::Object* target, platform::Selector selector)
    : VRDelegate(target, selector, static_cast<platform::Object*>(nullptr))
{
}

VRDelegate::VRDelegate(platform::Object* target, platform::Selector selector, platform::Object* userParam)
    : m_pTarget(target), m_pUserParam(userParam), m_pTargetLoop(&platform::RunLoop::main()), m_selector(selector)
{
    VR_ASSERT(target == nullptr || dynamic_cast<VRCallbackable*>(target) != nullptr);
}

// The temporary box lives until the delegated constructor has taken its own hold on it as the user
// parameter.
VRDelegate::VRDelegate(platform::Object* target, platform::Selector selector, const VRDelegate& next)
    : VRDelegate(target, selector, VRDelegateChained::delegateWith(next).get())
{
}

void VRDelegate::invoke(platform::Object* argument, double delaySeconds) const
{
    if (!isValid())
        return;
    VRDeferredThreadedCallback::deferredThreadedCallbackWith(
        m_pTarget.get(), m_selector, argument, m_pUserParam.get(), *m_pTargetLoop, delaySeconds);
}
