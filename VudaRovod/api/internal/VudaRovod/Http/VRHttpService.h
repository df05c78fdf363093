// Owner of the plain HTTP requests that share one base URL: starts each with the service as its
// observer, keeps a container per running request and routes the outcome to the caller's
// observer. Destroying the service cancels the requests still running.
#pragma once

#include "Http/VRHttpServiceObserver.h"

#include <optional>
#include <string>
#include <vector>

class VRHttpService : public VRSmartObject, public VRHttpRequestObserver {
public:
    static const VRRTTI s_RTTI;
    const VRRTTI* GetRTTI() const override { return &s_RTTI; }

    VRHttpService(std::string baseUrl, bool handleCookies);
    // Cancels every running request: none calls back into a destroyed service.
    ~VRHttpService() override;

    // Starts a request on the base URL; the outcome reaches the observer (may be null) with the
    // container, which carries the user parameter (may be null).
    virtual void startRequest(const std::string& path, const std::string& method, const std::optional<std::string>& body,
                              const std::optional<std::string>& email, const std::optional<std::string>& password,
                              platform::Object* userParam, const std::optional<std::string>& multiPartBoundary,
                              VRHttpServiceObserver* observer);
    virtual void startRequest(const std::string& path, const std::string& method, const std::optional<std::string>& body,
                              VRHttpServiceObserver* observer)
    {
        startRequest(path, method, body, std::nullopt, std::nullopt, nullptr, std::nullopt, observer);
    }
    // Cancels every listed request; no observer hears of them afterwards. Their containers stay
    // listed until the service goes.
    virtual void cancelAllRequests();

    void onFinishedDownloading(VRHttpRequest* request) override;
    void onFailedDownloading(VRHttpRequest* request) override;

    const std::string& getBaseUrl() const { return m_sBaseUrl; }
    bool handlesCookies() const { return m_bHandleCookies; }
    // Containers of the requests started and not yet reported, in start order.
    const std::vector<VRHttpServiceRequestContainer>& getRequests() const { return m_requests; }

private:
    void route(VRHttpRequest* request, bool finished);

    const std::string m_sBaseUrl;
    const bool m_bHandleCookies;
    std::vector<VRHttpServiceRequestContainer> m_requests;
};
