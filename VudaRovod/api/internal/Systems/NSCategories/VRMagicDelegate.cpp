// The delegate proxy.
#include "NSCategories/VRMagicDelegate.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

// Passes a message on to a borrowed delegate if that delegate answers the selector.
const platform::ClassInfo& VRMagicDelegate::staticClass()
{
    return platform::defineClassOnce<VRMagicDelegate, platform::Object>("VRMagicDelegate");
}

platform::Ref<platform::Object> VRMagicDelegate::forward(platform::Selector selector, platform::Object* first,
                                                         platform::Object* second)
{
    m_bJustResponded = false;
    if (m_pActualDelegate == nullptr || !m_pActualDelegate->respondsTo(selector))
        return nullptr;
    // Set before the call, so the delegate's method already reads true; a nested forward on this
    // proxy overwrites it.
    m_bJustResponded = true;
    return m_pActualDelegate->perform(selector, first, second);
}
