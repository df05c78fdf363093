// The values of URL loading: a request, a response's status line and headers, an error, a credential.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// ASCII comparison ignoring case, as header names and schemes are compared.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The text without the spaces and tabs at either end, as header values and cookie parts are read.
std::string_view trimSpaceAndTab(std::string_view text);

// Header lookup ignoring the case of the name; the first match, or null.
const std::string* findHeader(const HeaderList& headers, std::string_view name);

struct UrlRequest {
    std::string m_sMethod = "GET";
    std::string m_sUrl;
    HeaderList m_headers;            // sent in this order
    std::string m_sBody;             // bytes; sent when not empty (or for POST and PUT)
    int64_t m_nTimeoutMicros = 60'000'000;  // idle time-out: the longest wait for any progress
    // The longest the whole request may take, from its start, however steadily bytes come (a
    // server that trickles one byte at a time never lets the idle time-out fire); it then fails
    // with TimedOut. 0: no such bound, except that a synchronous send always has one.
    int64_t m_nDeadlineMicros = 0;

    void setHeader(std::string_view name, std::string value);
    const std::string* header(std::string_view name) const { return findHeader(m_headers, name); }
};

struct UrlResponse {
    int m_nStatus = 0;             // HTTP status code
    std::string m_sStatusLine;     // "HTTP/1.1 200 OK", without the line end
    std::string m_sUrl;            // the URL this response answers
    HeaderList m_headers;          // in arrival order

    const std::string* header(std::string_view name) const { return findHeader(m_headers, name); }
    // The charset parameter of Content-Type, lower-cased ("" when none).
    std::string textEncodingName() const;
    // Content-Length, or -1 when absent or malformed.
    int64_t expectedContentLength() const;
};

// Error codes of URL loading, as the client's screens and retry rules know them.
enum class UrlErrorCode : int {
    Unknown = -1,
    Cancelled = -999,
    BadUrl = -1000,
    TimedOut = -1001,
    UnsupportedUrl = -1002,
    CannotFindHost = -1003,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    NotConnectedToInternet = -1009,
    BadServerResponse = -1011,
    UserCancelledAuthentication = -1012,
    DataLengthExceedsMaximum = -1103,
    SecureConnectionFailed = -1200,
    ServerCertificateUntrusted = -1202,
};

struct UrlError {
    static constexpr const char* kDomain = "URLErrorDomain";

    std::string m_sDomain = kDomain;
    int m_nCode = 0;               // a UrlErrorCode
    std::string m_sDescription;    // for people: "Could not connect to the server."

    static UrlError make(UrlErrorCode code, std::string detail = {});
    UrlErrorCode code() const { return static_cast<UrlErrorCode>(m_nCode); }
};

struct UrlCredential {
    std::string m_sUser;
    std::string m_sPassword;
};

// A server's request for credentials (a 401 with a Basic challenge).
struct AuthChallenge {
    std::string m_sHost;
    std::string m_sRealm;
    std::string m_sScheme;           // "Basic"
    int m_nPreviousFailureCount = 0;
    UrlResponse m_response;          // the 401 itself
};

// What a synchronous send returns: a response and its body, or an error.
struct UrlResult {
    std::optional<UrlResponse> m_response;
    std::string m_sBody;
    std::optional<UrlError> m_error;
};

} // namespace platform
