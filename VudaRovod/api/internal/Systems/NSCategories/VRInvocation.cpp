// Kept messages.
#include "NSCategories/VRInvocation.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

#include <algorithm>

// Keeps a message for later sending. The factories make one only for a target that answers the
// selector, and hold references to the target and its arguments. invoke then sends whatever the
// slots contain at that moment.
const platform::ClassInfo& VRInvocation::staticClass()
{
    return platform::defineClassOnce<VRInvocation, platform::Object>("VRInvocation");
}

platform::Ref<VRInvocation> VRInvocation::invocationWithTarget(platform::Object* target, platform::Selector selector)
{
    return invocationWithTarget(target, selector, {});
}

platform::Ref<VRInvocation> VRInvocation::invocationWithTarget(platform::Object* target, platform::Selector selector,
                                                               std::vector<platform::Ref<platform::Object>> arguments)
{
    if (target == nullptr || !target->respondsTo(selector))
        return nullptr;
    auto invocation = platform::makeRef<VRInvocation>();
    invocation->m_pTarget.reset(target);
    invocation->m_selector = selector;
    // The smallest of three limits wins: three arguments for a one-argument selector give min(3,
    // 1, 2) = 1. A negative count is raised to 0 first, as the cast to size_t would turn it into a
    // huge number.
    const size_t count = std::min<size_t>({arguments.size(), static_cast<size_t>(std::max(selector.argumentCount(), 0)), 2});
    for (size_t i = 0; i < count; ++i)
        invocation->m_arguments[i] = std::move(arguments[i]);
    return invocation;
}

void VRInvocation::setArgument(platform::Object* argument, int index)
{
    if (index >= 0 && index < 2 && index < m_selector.argumentCount())
        m_arguments[index].reset(argument);
}

platform::Ref<platform::Object> VRInvocation::invoke()
{
    if (!m_pTarget)
        return nullptr;
    // Slots are not cleared, so it can be sent again.
    return m_pTarget->perform(m_selector, m_arguments[0].get(), m_arguments[1].get());
}
