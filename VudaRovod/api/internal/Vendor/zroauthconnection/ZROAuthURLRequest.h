// A request to the service's API before it is sent: URL, HTTP method and parameters, and the
// signed platform request made from them (query for GET, PUT and DELETE; form or multipart body
// for POST; the OAuth parameters travel with the others, never in an Authorization header).
#pragma once

#include "ZRURLRequestParameter.h"

#include "url/UrlTypes.h"

#include <optional>
#include <string>
#include <vector>

class ZROAuthURLRequest {
public:
    static constexpr const char* kBoundary = "hhfm9yi5zvd7qmuhc0jg";  // every multipart body's
    static constexpr int kClientVersionNumber = 6102010;              // "info_client_vudarovod_version"

    // Copies the parameters and appends the four client parameters (bundle version, bundle
    // identifier, client version number, device locale) from the settings; method "GET".
    explicit ZROAuthURLRequest(std::string url, std::vector<ZRURLRequestParameter> parameters = {});

    const std::string& url() const { return m_sUrl; }
    const std::string& HTTPMethod() const { return m_sHttpMethod; }
    void setHTTPMethod(std::string method) { m_sHttpMethod = std::move(method); }
    const std::vector<ZRURLRequestParameter>& parameters() const { return m_parameters; }
    // The longest wait for any progress of the signed request, in microseconds (60 s by default).
    void setTimeoutInterval(int64_t micros) { m_nTimeoutMicros = micros; }
    int64_t timeoutInterval() const { return m_nTimeoutMicros; }
    // The longest the whole signed request may take, in microseconds, however steadily its reply
    // comes; 0 (the default): no bound but the time-out, except that a synchronous load always
    // has one (platform::UrlRequest::m_nDeadlineMicros).
    void setDeadlineInterval(int64_t micros) { m_nDeadlineMicros = micros; }
    int64_t deadlineInterval() const { return m_nDeadlineMicros; }
    // Appends for good.
    void addParameters(const std::vector<ZRURLRequestParameter>& parameters);

    // Builds, remembers and returns the signed request. The extra parameters (the OAuth ones) are
    // signed and sent but not kept. A blob is replaced in the signature by name + "_signature",
    // the HMAC-SHA1 of its decimal length; the pairs are signed in the byte order of their
    // escaped forms, and sent in list order.
    platform::UrlRequest urlRequestSignedWithSecret(const std::string& secret, const std::string& signatureMethod,
                                                    const std::vector<ZRURLRequestParameter>& extraParameters = {});
    // The request of the last signing, if any.
    const std::optional<platform::UrlRequest>& urlRequest() const { return m_urlRequest; }

    // The signed parameter string of a list: escaped pairs sorted byte by byte, joined by "&".
    static std::string signedParameterString(const std::vector<ZRURLRequestParameter>& parameters);
    static std::string createMultipartFormContent(const std::vector<ZRURLRequestParameter>& parameters);
    static std::string getBoundaryMarkerStart();  // "--" + boundary + CR LF
    static std::string getBoundaryMarkerEnd();    // "--" + boundary + "--"

private:
    std::string m_sUrl;
    std::string m_sHttpMethod = "GET";
    std::vector<ZRURLRequestParameter> m_parameters;
    std::optional<platform::UrlRequest> m_urlRequest;
    int64_t m_nTimeoutMicros = platform::UrlRequest().m_nTimeoutMicros;
    int64_t m_nDeadlineMicros = 0;
};
