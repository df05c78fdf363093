// Starting plain requests and routing their outcome.
#include "Http/VRHttpService.h"

#include <algorithm>

const VRRTTI VRHttpService::s_RTTI("VRHttpService", &VRSmartObject::s_RTTI, nullptr);

VRHttpService::VRHttpService(std::string baseUrl, bool handleCookies)
    : m_sBaseUrl(std::move(baseUrl)), m_bHandleCookies(handleCookies)
{
}

VRHttpService::~VRHttpService()
{
    // The requests' observer is this service: a request finishing after it went would call a
    // destroyed object. Moved out first, since cancelling releases what the containers hold.
    std::vector<VRHttpServiceRequestContainer> requests = std::move(m_requests);
    m_requests.clear();
    for (const VRHttpServiceRequestContainer& container : requests) {
        if (VRHttpRequest* request = container.getRequest())
            request->cancelImmediately();
    }
}

void VRHttpService::startRequest(const std::string& path, const std::string& method,
                                 const std::optional<std::string>& body, const std::optional<std::string>& email,
                                 const std::optional<std::string>& password, platform::Object* userParam,
                                 const std::optional<std::string>& multiPartBoundary, VRHttpServiceObserver* observer)
{
    const platform::Ref<VRHttpRequest> request = VRHttpRequest::httpRequestWithBase(m_sBaseUrl, this, m_bHandleCookies);
    m_requests.emplace_back(request.get(), userParam, observer);
    request->startRequestWithPath(path, method, body, email, password, multiPartBoundary);
}

void VRHttpService::cancelAllRequests()
{
    // A copy: cancelling calls nobody back, but keep the walk safe from any change of the list.
    const std::vector<VRHttpServiceRequestContainer> requests = m_requests;
    for (const VRHttpServiceRequestContainer& container : requests) {
        if (VRHttpRequest* request = container.getRequest())
            request->cancelImmediately();
    }
}

void VRHttpService::onFinishedDownloading(VRHttpRequest* request)
{
    route(request, true);
}

void VRHttpService::onFailedDownloading(VRHttpRequest* request)
{
    route(request, false);
}

void VRHttpService::route(VRHttpRequest* request, bool finished)
{
    auto found = std::find(m_requests.begin(), m_requests.end(), request);
    if (found == m_requests.end())
        return;
    // A copy holds the request, the user parameter and the observer through the call, which may
    // start other requests and move the list.
    VRHttpServiceRequestContainer container = *found;
    // The observer may drop the last other reference to the service (held ones only: a service
    // that nobody counts is owned elsewhere).
    VRPointer<VRHttpService> self(GetRefCount() > 0 ? this : nullptr);
    if (VRPointer<VRHttpServiceObserver> observer = container.getObserver()) {
        if (finished)
            observer->onFinishedDownloading(&container);
        else
            observer->onFailedDownloading(&container);
    }
    found = std::find(m_requests.begin(), m_requests.end(), request);
    if (found != m_requests.end())
        m_requests.erase(found);
}
