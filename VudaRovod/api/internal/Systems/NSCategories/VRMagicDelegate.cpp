// The delegate proxy.
#include "NSCategories/VRMagicDelegate.h"

#include "objects/ClassRegistry.h"

const platform::ClassInfo& VRMagicDelegate::staticClass()
{
    static const platform::ClassInfo& s_class = *platform::ClassInfo::define<VRMagicDelegate>("VRMagicDelegate",
                                                                                           platform::Object::staticClass());
    return s_class;
}

platform::Ref<platform::Object> VRMagicDelegate::forward(platform::Selector selector, platform::Object* first,
                                                         platform::Object* second)
{
    m_bJustResponded = false;
    if (m_pActualDelegate == nullptr || !m_pActualDelegate->respondsTo(selector))
        return nullptr;
    m_bJustResponded = true;
    return m_pActualDelegate->perform(selector, first, second);
}
