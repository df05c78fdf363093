// One plain, unsigned HTTP request on the platform's URL loading: the method rewrite, the URL
// joined from a base and a path, an optional multipart boundary, cookies when asked, one answer
// to a Basic challenge, redirects not followed, and the body of the last response kept. Results
// go to an observer; the request may be started again from inside the observer's call.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"
#include "url/CookieStore.h"
#include "url/UrlLoader.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class VRHttpRequest;

class VRHttpRequestObserver {
public:
    virtual ~VRHttpRequestObserver() = default;
    virtual void onFinishedDownloading(VRHttpRequest* request) = 0;
    virtual void onFailedDownloading(VRHttpRequest* request) = 0;
};

class VRHttpRequest final : public platform::Object, public platform::UrlConnectionDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    // The time-out of every plain request, in microseconds.
    static constexpr int64_t kTimeoutMicros = 10'000'000;

    // Not in progress; the observer is borrowed (may be null) and must outlive the request or be
    // changed first.
    VRHttpRequest(std::string baseUrl, VRHttpRequestObserver* observer, bool handleCookies = false);
    ~VRHttpRequest() override;  // cancels a running connection

    static platform::Ref<VRHttpRequest> httpRequestWithBase(std::string baseUrl, VRHttpRequestObserver* observer,
                                                            bool handleCookies = false)
    {
        return platform::makeRef<VRHttpRequest>(std::move(baseUrl), observer, handleCookies);
    }

    // Starts the request (any earlier one of this object is released first). "PUT" and "DELETE"
    // go as "POST" with "?_method=put" or "?_method=delete" appended to the path verbatim. The URL
    // is the base followed by the path, with one slash where both have one; an empty base takes
    // the path as the whole URL. Email, password and boundary may be absent. When no connection
    // can be made (the URL is not an absolute http or https URL) the observer hears
    // onFailedDownloading before this returns.
    void startRequestWithPath(const std::string& path, const std::string& method, const std::optional<std::string>& body,
                              const std::optional<std::string>& email, const std::optional<std::string>& password,
                              const std::optional<std::string>& multiPartBoundary);
    void startRequestWithPath(const std::string& path, const std::string& method, const std::optional<std::string>& body)
    {
        startRequestWithPath(path, method, body, std::nullopt, std::nullopt, std::nullopt);
    }

    // Forgets the observer; a running request is cancelled and its resources released.
    void cancelImmediately();
    void changeObserver(VRHttpRequestObserver* observer) { m_pObserver = observer; }

    bool isRequestInProgress() const { return m_bIsRequestInProgress; }
    // The last response received, or null.
    const platform::UrlResponse* getResponse() const { return m_httpResponse ? &*m_httpResponse : nullptr; }
    // Why the last request failed without ending (no connection, a broken or oversized reply, a
    // time-out), or null; kept until the next start.
    const platform::UrlError* getError() const { return m_error ? &*m_error : nullptr; }
    // The body of the last response (empty once the resources are released).
    const std::string& data() const { return m_sReceivedData; }
    // The running connection, or null.
    const platform::UrlConnection* url() const { return m_pURLConnection.get(); }
    const std::string& urlPath() const { return m_sRequestPath; }
    const std::string& httpMethod() const { return m_sRequestMethod; }
    const std::string& baseUrl() const { return m_sBaseUrl; }
    // The response's header values, or "" without a response or header.
    std::string contentType() const;
    std::string contentDisposition() const;

    // Each of "<", ">", "[", "]" and "&" replaced by one space.
    static std::string sanitizeString(std::string_view text);
    // The URL a path on a base reaches (the joining rule above).
    static std::string joinUrl(const std::string& baseUrl, const std::string& path);

    // The shared cookie store for a base URL.
    static void addCookies(const std::vector<platform::Cookie>& cookies, const std::string& baseUrl);
    static std::vector<platform::Cookie> getCookies(const std::string& baseUrl);
    static size_t countCookies(const std::string& baseUrl);
    static bool hasCookies(const std::string& baseUrl) { return countCookies(baseUrl) > 0; }
    void addCookies(const std::vector<platform::Cookie>& cookies) { addCookies(cookies, m_sBaseUrl); }
    std::vector<platform::Cookie> getCookies() const { return getCookies(m_sBaseUrl); }
    size_t countCookies() const { return countCookies(m_sBaseUrl); }
    bool hasCookies() const { return hasCookies(m_sBaseUrl); }

    void didReceiveResponse(platform::UrlConnection& connection, const platform::UrlResponse& response) override;
    void didReceiveData(platform::UrlConnection& connection, std::string_view bytes) override;
    void didFinishLoading(platform::UrlConnection& connection) override;
    void didFail(platform::UrlConnection& connection, const platform::UrlError& error) override;
    std::optional<platform::UrlCredential> credentialForChallenge(platform::UrlConnection& connection,
                                                                  const platform::AuthChallenge& challenge) override;

private:
    void releaseConnectionResources();

    std::string m_sRequestPath;            // after the method rewrite
    std::string m_sRequestMethod;          // after the method rewrite
    std::optional<platform::UrlResponse> m_httpResponse;  // the last response header
    std::string m_sReceivedData;           // body of the current response
    std::optional<platform::UrlError> m_error;  // why the last request failed, when it did
    std::unique_ptr<platform::UrlConnection> m_pURLConnection;  // the running connection
    const std::string m_sBaseUrl;
    std::optional<std::string> m_password;  // for a Basic challenge
    std::optional<std::string> m_email;     // the user name of the same challenge
    bool m_bIsRequestInProgress = false;
    VRHttpRequestObserver* m_pObserver;     // borrowed; may be null
    const bool m_bHandleCookies;
    uint64_t m_nStartCount = 0;             // starts so far: tells a restart from inside the observer
};
