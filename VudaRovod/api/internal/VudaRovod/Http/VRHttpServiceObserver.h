// What a plain HTTP service hands its callers: the container of one running request (the
// request, the caller's user parameter and observer) and the observer interface it calls.
#pragma once

#include "Http/VRHttpRequest.h"

#include "Common/VRPointer.h"
#include "Common/VRRetainedPtr.h"
#include "Common/VRSmartObject.h"

class VRHttpServiceRequestContainer;

class VRHttpServiceObserver : public VRSmartObject {
public:
    static const VRRTTI s_RTTI;
    const VRRTTI* GetRTTI() const override { return &s_RTTI; }

    virtual void onFinishedDownloading(VRHttpServiceRequestContainer* container) = 0;
    virtual void onFailedDownloading(VRHttpServiceRequestContainer* container) = 0;
};

// Held by value in the service's list; copies share the three references.
class VRHttpServiceRequestContainer : public VRSmartObject {
public:
    static const VRRTTI s_RTTI;
    const VRRTTI* GetRTTI() const override { return &s_RTTI; }

    VRHttpServiceRequestContainer() = default;
    VRHttpServiceRequestContainer(VRHttpRequest* request, platform::Object* userParam, VRHttpServiceObserver* observer)
        : m_pRequest(request), m_pUserParam(userParam), m_pObserver(observer) {}

    VRHttpRequest* getRequest() const { return m_pRequest.get(); }
    platform::Object* getUserParam() const { return m_pUserParam.get(); }
    VRHttpServiceObserver* getObserver() const { return m_pObserver.get(); }

    bool operator==(const VRHttpRequest* request) const { return m_pRequest.get() == request; }

private:
    VRRetainedPtr<VRHttpRequest> m_pRequest;
    VRRetainedPtr<platform::Object> m_pUserParam;  // may be null
    VRPointer<VRHttpServiceObserver> m_pObserver;  // may be null
};
