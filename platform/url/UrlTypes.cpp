// Header lookup and the descriptions of URL errors.
#include "url/UrlTypes.h"

#include <cctype>
#include <cstdlib>

namespace platform {

// Compares and trims header text, looks headers up, and builds error descriptions. Lookups ignore
// case and go through one comparison, so a header set as "content-type" is found as
// "Content-Type". The response's readers of charset and length build on that lookup and on the
// trimming, and report a missing header as an empty string or -1 rather than as an error.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The result is a view into the caller's text, so it must not outlive that text; a text of blanks
// alone comes back empty.
std::string_view trimSpaceAndTab(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The pointer refers into the list itself and is good only until the list is changed or destroyed.
const std::string* findHeader(const HeaderList& headers, std::string_view name)
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return &value;
    }
    return nullptr;
}

// Replaces the value of the first match in place, keeping its position and the spelling of its
// name; a name not found is appended.
void UrlRequest::setHeader(std::string_view name, std::string value)
{
    for (auto& [key, existing] : m_headers) {
        if (equalsIgnoringCase(key, name)) {
            existing = std::move(value);
            return;
        }
    }
    m_headers.emplace_back(std::string(name), std::move(value));
}

std::string UrlResponse::textEncodingName() const
{
    const std::string* type = header("Content-Type");
    if (type == nullptr)
        return {};
    // Takes one part per round, up to the next semicolon. For text/html; Charset="UTF-8" the first
    // part has no equals sign and is skipped; the second matches, loses its quotes and returns
    // utf-8.
    std::string_view rest(*type);
    while (!rest.empty()) {
        const size_t semicolon = rest.find(';');
        std::string_view part = trimSpaceAndTab(rest.substr(0, semicolon));
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        const size_t equals = part.find('=');
        if (equals == std::string_view::npos || !equalsIgnoringCase(trimSpaceAndTab(part.substr(0, equals)), "charset"))
            continue;
        std::string_view value = trimSpaceAndTab(part.substr(equals + 1));
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::string name(value);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
    return {};
}

int64_t UrlResponse::expectedContentLength() const
{
    const std::string* length = header("Content-Length");
    if (length == nullptr || length->empty())
        return -1;
    char* end = nullptr;
    const long long value = std::strtoll(length->c_str(), &end, 10);
    // Only blanks may follow the digits: after trimming them, the view's start must sit on the
    // string's terminator. So "120 " gives 120, while "12abc", "abc" and "-5" give -1.
    if (end == length->c_str() || *trimSpaceAndTab(end).data() != '\0' || value < 0)
        return -1;
    return value;
}

// A detail is added in parentheses: TimedOut with "connect" reads "The request timed out.
// (connect)".
UrlError UrlError::make(UrlErrorCode code, std::string detail)
{
    const char* text = "The operation could not be completed.";
    switch (code) {
    // Keeps the general text set above, as does a value that matches no case.
    case UrlErrorCode::Unknown: break;
    case UrlErrorCode::Cancelled: text = "The request was cancelled."; break;
    case UrlErrorCode::BadUrl: text = "The address is not valid."; break;
    case UrlErrorCode::TimedOut: text = "The request timed out."; break;
    case UrlErrorCode::UnsupportedUrl: text = "The address is not supported."; break;
    case UrlErrorCode::CannotFindHost: text = "The server could not be found."; break;
    case UrlErrorCode::CannotConnectToHost: text = "Could not connect to the server."; break;
    case UrlErrorCode::NetworkConnectionLost: text = "The network connection was lost."; break;
    case UrlErrorCode::NotConnectedToInternet: text = "The device is not connected to a network."; break;
    case UrlErrorCode::BadServerResponse: text = "The server sent a reply that could not be read."; break;
    case UrlErrorCode::UserCancelledAuthentication: text = "The server asked for credentials that were refused."; break;
    case UrlErrorCode::DataLengthExceedsMaximum: text = "The reply is longer than any this program takes."; break;
    case UrlErrorCode::SecureConnectionFailed: text = "A secure connection to the server could not be made."; break;
    case UrlErrorCode::ServerCertificateUntrusted: text = "The server's certificate is not trusted."; break;
    }
    UrlError error;
    error.m_nCode = static_cast<int>(code);
    error.m_sDescription = text;
    if (!detail.empty())
        error.m_sDescription += " (" + detail + ")";
    return error;
}

} // namespace platform
