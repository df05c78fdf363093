// Request handles.
#include "VRRequestHandle.h"

#include "Provider/VRProvider.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"

// Makes "cancel" callable by name and passes the cancellation on to the session's provider.
const platform::ClassInfo& VRRequestHandle::staticClass()
{
    return platform::defineClassOnce<VRRequestHandle, platform::Object>(
        "VRRequestHandle", [](platform::ClassInfo& cls) {
            cls.action<&VRRequestHandle::cancel>("cancel");
        });
}

void VRRequestHandle::cancel()
{
    // Without a session provider() is null and nothing happens; the request pointer is handed over
    // without being dereferenced here.
    if (VRProvider* provider = VudaRovod::provider())
        provider->cancelRequest(m_pRequest);
}
