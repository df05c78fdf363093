// Reference counting and the root type record.
#include "VRSmartObject.h"

#include "VRAssert.h"

const VRRTTI VRSmartObject::s_RTTI("VRSmartObject", nullptr, nullptr);

void VRSmartObject::Release()
{
    VR_ASSERT(m_iRefCount > 0);
    if (--m_iRefCount == 0)
        delete this;
}
