// A plain HTTP request carried from start to finish.
#include "Http/VRHttpRequest.h"

#include "objects/ClassDefinition.h"
#include "url/NetworkActivity.h"

namespace {

// Only absolute http and https URLs with a host make a connection.
bool canMakeConnection(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return false;
    const std::string name = url.substr(0, scheme);
    if (!platform::equalsIgnoringCase(name, "http") && !platform::equalsIgnoringCase(name, "https"))
        return false;
    const size_t hostEnd = url.find_first_of("/?#", scheme + 3);
    const std::string authority = url.substr(scheme + 3, hostEnd == std::string::npos ? std::string::npos : hostEnd - scheme - 3);
    // A leading ":" is a port with no host before it.
    if (authority.empty() || authority.front() == ':' || authority.front() == '@')
        return false;
    for (char c : url) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed, which
        // would refuse them as control characters.
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;  // a URL holds no blanks or control characters
    }
    return true;
}

} // namespace

const platform::ClassInfo& VRHttpRequest::staticClass()
{
    return platform::defineClassOnce<VRHttpRequest, platform::Object>("VRHttpRequest");
}

VRHttpRequest::VRHttpRequest(std::string baseUrl, VRHttpRequestObserver* observer, bool handleCookies)
    : m_sBaseUrl(std::move(baseUrl)), m_pObserver(observer), m_bHandleCookies(handleCookies)
{
}

VRHttpRequest::~VRHttpRequest()
{
    // The connection was started with this object as its delegate, so it must not outlive it.
    if (m_pURLConnection)
        m_pURLConnection->cancel();
}

std::string VRHttpRequest::joinUrl(const std::string& baseUrl, const std::string& path)
{
    if (!baseUrl.empty() && baseUrl.back() == '/' && !path.empty() && path.front() == '/')
        return baseUrl + path.substr(1);
    return baseUrl + path;
}

void VRHttpRequest::startRequestWithPath(const std::string& path, const std::string& method,
                                         const std::optional<std::string>& body, const std::optional<std::string>& email,
                                         const std::optional<std::string>& password,
                                         const std::optional<std::string>& multiPartBoundary)
{
    m_bIsRequestInProgress = true;
    // Lets didFinishLoading and didFail see that their observer started the request again.
    ++m_nStartCount;
    // Copied before the release below, because a caller may pass urlPath(), which returns the very
    // member that the release clears.
    std::string sentPath = path;
    std::string sentMethod = method;
    // The match is exact, so "put" in lower case is sent unchanged. A "PUT" to "/scores/1" goes as
    // a "POST" to "/scores/1?_method=put".
    if (method == "PUT") {
        sentMethod = "POST";
        sentPath += "?_method=put";
    } else if (method == "DELETE") {
        sentMethod = "POST";
        sentPath += "?_method=delete";
    }

    platform::UrlRequest request;
    request.m_sUrl = joinUrl(m_sBaseUrl, sentPath);
    request.m_sMethod = sentMethod;
    request.m_nTimeoutMicros = kTimeoutMicros;
    if (body)
        request.m_sBody = *body;
    if (multiPartBoundary)
        request.setHeader("Content-Type", "multipart/form-data;boundary=" + *multiPartBoundary);
    if (m_bHandleCookies) {
        for (auto& [name, value] : platform::CookieStore::requestHeaderFields(getCookies(request.m_sUrl)))
            request.setHeader(name, value);
    }

    // Must come before the new path, method, email and password are stored, since it clears those
    // members. It also turns the activity indicator off, which is why that is turned on
    // afterwards.
    releaseConnectionResources();
    m_error.reset();
    m_sRequestPath = sentPath;
    m_sRequestMethod = sentMethod;
    platform::setNetworkActivityIndicatorVisible(true);
    m_password = password;
    m_email = email;

    if (!canMakeConnection(request.m_sUrl)) {
        m_error = platform::UrlError::make(platform::UrlErrorCode::UnsupportedUrl, request.m_sUrl);
        if (m_pObserver != nullptr) {
            // The observer may drop the last reference to this request during the call. The flag
            // is cleared first, so the observer finds the request idle and may start it again.
            const platform::Ref<VRHttpRequest> keep(this);
            m_bIsRequestInProgress = false;
            m_pObserver->onFailedDownloading(this);
        }
        return;
    }
    m_pURLConnection = platform::UrlLoader::forCurrentThread().start(request, *this);
    m_sReceivedData.clear();
}

void VRHttpRequest::cancelImmediately()
{
    // Forgotten first, so nothing during the cancelling can reach it. A request that isn't running
    // loses only its observer.
    m_pObserver = nullptr;
    if (m_bIsRequestInProgress) {
        if (m_pURLConnection)
            m_pURLConnection->cancel();
        m_bIsRequestInProgress = false;
        releaseConnectionResources();
    }
}

void VRHttpRequest::releaseConnectionResources()
{
    // m_error is left alone here, so getError() still answers after the rest is gone.
    platform::setNetworkActivityIndicatorVisible(false);
    m_sRequestPath.clear();
    m_sRequestMethod.clear();
    m_sReceivedData.clear();
    // clear() alone keeps the capacity; this asks for the memory of a large body to be given back.
    m_sReceivedData.shrink_to_fit();
    if (m_pURLConnection) {
        m_pURLConnection->cancel();
        m_pURLConnection.reset();
    }
    m_httpResponse.reset();
    m_email.reset();
    m_password.reset();
}

std::string VRHttpRequest::contentType() const
{
    const std::string* value = m_httpResponse ? m_httpResponse->header("Content-Type") : nullptr;
    return value != nullptr ? *value : std::string();
}

std::string VRHttpRequest::contentDisposition() const
{
    const std::string* value = m_httpResponse ? m_httpResponse->header("Content-Disposition") : nullptr;
    return value != nullptr ? *value : std::string();
}

std::string VRHttpRequest::sanitizeString(std::string_view text)
{
    std::string out(text);
    for (char special : {'<', '>', '[', ']', '&'}) {
        // Characters are replaced in place and the length stays the same: "a<b>&c" becomes "a b",
        // two spaces and "c".
        for (char& c : out) {
            if (c == special)
                c = ' ';
        }
    }
    return out;
}

void VRHttpRequest::addCookies(const std::vector<platform::Cookie>& cookies, const std::string&)
{
    platform::CookieStore::shared().setCookies(cookies);
}

std::vector<platform::Cookie> VRHttpRequest::getCookies(const std::string& baseUrl)
{
    return platform::CookieStore::shared().cookiesForUrl(baseUrl);
}

size_t VRHttpRequest::countCookies(const std::string& baseUrl)
{
    return platform::CookieStore::shared().countCookies(baseUrl);
}

void VRHttpRequest::didReceiveResponse(platform::UrlConnection&, const platform::UrlResponse& response)
{
    if (m_bHandleCookies)
        platform::CookieStore::shared().storeFromResponse(response.m_headers, m_sBaseUrl);
    m_httpResponse = response;
    // A new response header starts a new body, so bytes gathered under an earlier one don't mix
    // with it.
    m_sReceivedData.clear();
}

void VRHttpRequest::didReceiveData(platform::UrlConnection&, std::string_view bytes)
{
    m_sReceivedData.append(bytes);
}

void VRHttpRequest::didFinishLoading(platform::UrlConnection&)
{
    const platform::Ref<VRHttpRequest> keep(this);  // the observer may let go of the request
    // Remembered to spot a restart from inside the observer. If it was 3 and the observer starts
    // again, it becomes 4 and the release below is skipped, which would otherwise tear down the
    // new connection. The flag alone isn't enough: a restart that fails at once on its URL leaves
    // it false, but the count has still moved.
    const uint64_t start = m_nStartCount;
    m_bIsRequestInProgress = false;
    if (m_pObserver != nullptr) {
        // A reply such as 404 also ends here, not in didFail, so the observer hears a failure
        // while getError() is null. No response counts as 0 and fails too.
        const int status = m_httpResponse ? m_httpResponse->m_nStatus : 0;
        if (status >= 200 && status <= 299)
            m_pObserver->onFinishedDownloading(this);
        else
            m_pObserver->onFailedDownloading(this);
    }
    // Runs after the observer, so the body and the response can be read during its call but are
    // gone afterwards unless it restarted the request.
    if (!m_bIsRequestInProgress && start == m_nStartCount)
        releaseConnectionResources();
}

void VRHttpRequest::didFail(platform::UrlConnection&, const platform::UrlError& error)
{
    const platform::Ref<VRHttpRequest> keep(this);
    // Stored before the observer is called, so that it can read the reason through getError().
    m_error = error;
    const uint64_t start = m_nStartCount;
    m_bIsRequestInProgress = false;
    if (m_pObserver != nullptr)
        m_pObserver->onFailedDownloading(this);
    // The same restart test as in didFinishLoading.
    if (!m_bIsRequestInProgress && start == m_nStartCount)
        releaseConnectionResources();
}

std::optional<platform::UrlCredential> VRHttpRequest::credentialForChallenge(platform::UrlConnection&,
                                                                             const platform::AuthChallenge& challenge)
{
    // Answered once, for this connection only; without a credential, or after a failed one, the
    // 401 arrives as the response and ends the request in failure.
    if (m_email && m_password && challenge.m_nPreviousFailureCount == 0)
        return platform::UrlCredential{*m_email, *m_password};
    return std::nullopt;
}
