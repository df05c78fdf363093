// A delegate boxed as an object, so it can travel as another delegate's user parameter:
// "call me, then call this".
#pragma once

#include "Common/VRDelegate.h"

#include "objects/Ref.h"

class VRDelegateChained : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRDelegateChained() = default;
    explicit VRDelegateChained(const VRDelegate& chained) : m_chainedDelegate(chained) {}

    static platform::Ref<VRDelegateChained> delegateWith(const VRDelegate& chained);

    void invokeWith(platform::Object* argument) const { m_chainedDelegate.invoke(argument); }
    void invoke() const { m_chainedDelegate.invoke(nullptr); }
    void invokeWith(platform::Object* argument, double delaySeconds) const
    {
        m_chainedDelegate.invoke(argument, delaySeconds);
    }

    const VRDelegate& getChainedDelegate() const { return m_chainedDelegate; }

    // Runs `next` with `argument` when it is a chained delegate; any other object, or none, is
    // left alone.
    static void invokeIfChained(platform::Object* next, platform::Object* argument)
    {
        if (const auto* chained = dynamic_cast<const VRDelegateChained*>(next))
            chained->invokeWith(argument);
    }

private:
    VRDelegate m_chainedDelegate;
};
