// Request handles.
#include "VRRequestHandle.h"

#include "Provider/VRProvider.h"
#include "VudaRovod.h"

const platform::ClassInfo& VRRequestHandle::staticClass()
{
    static const platform::ClassInfo& s_class =
        platform::ClassInfo::define<VRRequestHandle>("VRRequestHandle", platform::Object::staticClass())
            ->action<&VRRequestHandle::cancel>("cancel");
    return s_class;
}

void VRRequestHandle::cancel()
{
    if (VRProvider* provider = VudaRovod::provider())
        provider->cancelRequest(m_pRequest);
}
