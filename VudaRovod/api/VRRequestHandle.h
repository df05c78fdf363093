// What a caller keeps of a started request: a way to cancel it. It does not keep the request
// alive; once the request has ended, cancelling does nothing.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"

class ZROAuthAPIRequestLoader;

class VRRequestHandle final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRRequestHandle() = default;
    explicit VRRequestHandle(ZROAuthAPIRequestLoader* request) : m_pRequest(request) {}

    static platform::Ref<VRRequestHandle> requestHandle(ZROAuthAPIRequestLoader* request)
    {
        return platform::makeRef<VRRequestHandle>(request);
    }

    // Asks the session's provider to cancel the request when it is still pending: no delegate
    // is called afterwards.
    void cancel();
    // The request's loader as an identity; it may be gone, so never dereference it.
    const ZROAuthAPIRequestLoader* request() const { return m_pRequest; }

private:
    ZROAuthAPIRequestLoader* m_pRequest = nullptr;  // not retained; compared by identity only
};
