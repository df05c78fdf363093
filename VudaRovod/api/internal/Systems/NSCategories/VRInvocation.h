// A message kept to be sent later: a target (retained), a selector and up to two arguments.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"

#include <vector>

class VRInvocation final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRInvocation() = default;

    // Null when the target does not answer the selector.
    static platform::Ref<VRInvocation> invocationWithTarget(platform::Object* target, platform::Selector selector);
    // The arguments fill the selector's argument positions in order; extra ones are dropped.
    static platform::Ref<VRInvocation> invocationWithTarget(platform::Object* target, platform::Selector selector,
                                                            std::vector<platform::Ref<platform::Object>> arguments);

    platform::Object* target() const { return m_pTarget.get(); }
    platform::Selector selector() const { return m_selector; }
    void setArgument(platform::Object* argument, int index);
    // Sends the message; its result.
    platform::Ref<platform::Object> invoke();

private:
    platform::Ref<platform::Object> m_pTarget;
    platform::Selector m_selector;
    platform::Ref<platform::Object> m_arguments[2];
};
