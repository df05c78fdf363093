// Signed REST calls and the session proxy's plain request.
#include "FBLink/FBRequest.h"

#include "FBLink/FBSession.h"
#include "FBLink/FBXMLHandler.h"
#include "zroauthconnection/ZRURLEscaping.h"

#include "objects/ClassDefinition.h"
#include "url/CookieStore.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The characters are taken as unsigned because std::tolower is undefined for negative values,
// which a plain char above 0x7f can be.
bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

} // namespace

const platform::ClassInfo& FBRequest::staticClass()
{
    return platform::defineClassOnce<FBRequest, platform::Object>("FBRequest");
}

platform::Ref<FBRequest> FBRequest::requestWithSession(FBSession* session, FBRequestDelegate* delegate)
{
    return platform::makeRef<FBRequest>(session, delegate);
}

platform::Ref<FBRequest> FBRequest::requestWithDelegate(FBRequestDelegate* delegate)
{
    return requestWithSession(FBSession::session(), delegate);
}

FBRequest::FBRequest(FBSession* session, FBRequestDelegate* delegate)
    : m_pSession(session), m_pDelegate(delegate), m_params(platform::Dictionary::make())
{
}

// Cancelling here keeps the connection from calling back into a request that is being destroyed.
FBRequest::~FBRequest()
{
    if (m_connection)
        m_connection->cancel();
}

// Names the calls that work without a session: prepareCall leaves out session_key, call_id and ss
// for them, and generateSig signs them with the API secret.
bool FBRequest::isSpecialMethod(const std::string& method)
{
    return method == "facebook.auth.getSession" || method == "facebook.auth.createToken";
}

std::string FBRequest::description() const
{
    return "<FBRequest " + (m_method ? *m_method : m_sUrl) + ">";
}

std::string FBRequest::valueText(const platform::Object* value)
{
    if (value == nullptr)
        return "";
    if (const auto* text = dynamic_cast<const platform::String*>(value))
        return text->value();
    return value->description();
}

// Without a session nothing is sent and the delegate hears nothing.
void FBRequest::call(const std::string& method, const platform::Dictionary* params, std::optional<FBUpload> upload)
{
    if (prepareCall(method, params, std::move(upload)))
        m_pSession->send(this);
}

// Builds the call in a fixed order: the caller's parameters, then the protocol's own, then the
// signature over them all. Any parameter changed afterwards would no longer match "sig".
bool FBRequest::prepareCall(const std::string& method, const platform::Dictionary* params, std::optional<FBUpload> upload)
{
    if (m_pSession == nullptr)
        return false;
    m_sUrl = method == "facebook.video.upload" ? m_pSession->endpoints().videoURL() : m_pSession->apiURL();
    m_method = method;
    // A fresh dictionary drops the parameters of an earlier call and leaves the caller's
    // dictionary unchanged.
    m_params = platform::Dictionary::make();
    if (params != nullptr) {
        for (const auto& [name, value] : *params)
            m_params->set(name, value);
    }
    m_upload = std::move(upload);

    // These are set after the caller's entries, so a caller's value under the same name does not
    // survive.
    m_params->setString("method", method);
    m_params->setString("api_key", m_pSession->apiKey());
    m_params->setString("v", kAPIVersion);
    m_params->setString("format", kAPIFormat);
    if (!isSpecialMethod(method)) {
        m_params->setString("session_key", m_pSession->sessionKey().value_or(""));
        char callId[32];
        // The call id is the wall clock in whole seconds, rounded: 1700000000600000 microseconds
        // give "1700000001".
        std::snprintf(callId, sizeof callId, "%.0f", static_cast<double>(m_pSession->clock().wallMicros()) / 1e6);
        m_params->setString("call_id", callId);
        // "ss" accompanies the session secret, the same condition by which generateSig picks that
        // secret.
        if (m_pSession->sessionSecret())
            m_params->setString("ss", "1");
    }
    m_params->setString("sig", generateSig());
    return true;
}

// Clearing m_method is what makes the request plain: urlRequest() then chooses GET and puts the
// parameters in the URL. An upload left from an earlier call is dropped too.
void FBRequest::post(const std::string& url, const platform::Dictionary* params)
{
    m_sUrl = url;
    m_method.reset();
    m_params = platform::Dictionary::make();
    if (params != nullptr) {
        for (const auto& [name, value] : *params)
            m_params->set(name, value);
    }
    m_upload.reset();
    if (m_pSession != nullptr)
        m_pSession->send(this);
}

// Pairs are joined with nothing between them: A=1 and b=2 with the secret "s" give "A=1b=2s". The
// order must be reproducible, since the receiver can only check the digest by building the same
// text.
std::string FBRequest::signatureBase(const platform::Dictionary& params, const std::string& secret)
{
    std::vector<std::string> names;
    for (const auto& entry : params)
        names.push_back(entry.first);
    // The stable sort keeps names that differ only in case in the dictionary's order.
    std::stable_sort(names.begin(), names.end(), lessIgnoringCase);
    std::string text;
    for (const std::string& name : names) {
        if (name == "sig")
            continue;
        if (const std::string* value = params.string(name))
            text += name + "=" + *value;
    }
    return text + secret;
}

// The secret follows the kind of call: the API secret for the special methods, otherwise the
// session secret if there is one, else the API secret. With no session the secret is empty.
std::string FBRequest::generateSig() const
{
    std::string secret;
    if (m_pSession != nullptr) {
        if (m_method && isSpecialMethod(*m_method))
            secret = m_pSession->apiSecret().value_or("");
        else if (m_pSession->sessionSecret())
            secret = *m_pSession->sessionSecret();
        else
            secret = m_pSession->apiSecret().value_or("");
    }
    return md5HexDigest(signatureBase(*m_params, secret));
}

// Answers an empty string if any digest step fails, so a result is either all 32 digits or
// nothing.
std::string FBRequest::md5HexDigest(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool bOk = context != nullptr && EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1 &&
                     EVP_DigestUpdate(context, bytes.data(), bytes.size()) == 1 &&
                     EVP_DigestFinal_ex(context, digest, &length) == 1;
    // Freed before the result is looked at, so both paths release it; a null context is accepted.
    EVP_MD_CTX_free(context);
    if (!bOk)
        return "";
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half of the byte first: 0x3f becomes "3f".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string FBRequest::generateGetURL() const
{
    if (m_params->empty())
        return m_sUrl;
    std::string url = m_sUrl + (m_sUrl.find('?') == std::string::npos ? "?" : "&");
    bool bFirst = true;
    for (const auto& [name, value] : *m_params) {
        if (!bFirst)
            url += '&';
        bFirst = false;
        url += ZRAddURIPercentEscapes(name) + "=" + ZRAddURIPercentEscapes(valueText(value.get()));
    }
    return url;
}

std::string FBRequest::multipartBody(const platform::Dictionary& params, const FBUpload* upload)
{
    // The line break before the dashes belongs to the boundary, not to the value, so values arrive
    // without an added newline. Each separator ends one part and starts the next; only the first
    // boundary is written without the break.
    const std::string separator = std::string("\r\n--") + kStringBoundary + "\r\n";
    std::string body = std::string("--") + kStringBoundary + "\r\n";
    for (const auto& [name, value] : params) {
        body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        body += valueText(value.get());
        body += separator;
    }
    if (upload != nullptr) {
        if (upload->m_kind == FBUpload::Kind::Photo)
            body += "Content-Disposition: form-data; filename=\"photo\"\r\nContent-Type: image/png\r\n\r\n";
        else
            body += "Content-Disposition: form-data; filename=\"data\"\r\nContent-Type: content/unknown\r\n\r\n";
        body += upload->m_sBytes;
        body += separator;
    }
    return body;
}

// Derives everything from the current fields and sends nothing. A set m_method decides for a
// multipart POST; otherwise it is a GET without a body.
platform::UrlRequest FBRequest::urlRequest() const
{
    platform::UrlRequest request;
    request.m_sUrl = m_method ? m_sUrl : generateGetURL();
    request.m_nTimeoutMicros = kTimeoutMicros;
    request.setHeader("User-Agent", kUserAgent);
    // Cookies go both ways, as the platform's own connections handle them.
    for (const auto& [name, value] :
         platform::CookieStore::requestHeaderFields(platform::CookieStore::shared().cookiesForUrl(request.m_sUrl)))
        request.setHeader(name, value);
    if (m_method) {
        request.m_sMethod = "POST";
        // The boundary announced here must be the one multipartBody writes, or the server cannot
        // split the parts.
        request.setHeader("Content-Type", std::string("multipart/form-data; boundary=") + kStringBoundary);
        request.m_sBody = multipartBody(*m_params, m_upload ? &*m_upload : nullptr);
    } else {
        request.m_sMethod = "GET";
    }
    return request;
}

void FBRequest::connect()
{
    // Delegate callbacks may drop the last outside reference, so this one keeps the request alive
    // until the method ends. The other callbacks below do the same.
    platform::Ref<FBRequest> keep(this);
    if (m_pDelegate != nullptr)
        m_pDelegate->requestLoading(*this);
    // Taken now because the session may be forgotten before the reply is read; didFinishLoading
    // compares error domains with it.
    m_sErrorDomain = m_pSession != nullptr ? m_pSession->endpoints().apiHost() : std::string();
    m_nTimestampMicros = m_pSession != nullptr ? m_pSession->clock().monotonicMicros() : 0;
    // A request has one connection at a time, so connecting again abandons the earlier one and its
    // partial reply.
    if (m_connection)
        m_connection->cancel();
    m_sResponseText.clear();
    m_connection = platform::UrlLoader::forCurrentThread().start(urlRequest(), *this);
}

// A request is either waiting in the throttle, connected or idle. The first two end with
// requestWasCancelled; an idle one returns silently, so a second cancel() has no effect.
void FBRequest::cancel()
{
    platform::Ref<FBRequest> keep(this);
    if (m_bQueued) {
        if (m_pSession != nullptr)
            m_pSession->dequeue(*this);
        // Cleared before the delegate is told, so that it already finds the request out of the
        // queue.
        m_bQueued = false;
        if (m_pDelegate != nullptr)
            m_pDelegate->requestWasCancelled(*this);
        return;
    }
    if (!m_connection)
        return;
    m_connection->cancel();
    // Released first, so loading() is already false when the delegate is told.
    releaseConnection();
    if (m_pDelegate != nullptr)
        m_pDelegate->requestWasCancelled(*this);
}

// Also asks the string to give its memory back, since a request may be kept long after its reply.
void FBRequest::releaseConnection()
{
    m_connection.reset();
    m_sResponseText.clear();
    m_sResponseText.shrink_to_fit();
}

void FBRequest::didReceiveResponse(platform::UrlConnection& connection, const platform::UrlResponse& response)
{
    platform::Ref<FBRequest> keep(this);
    // Cookies are filed under the URL that was requested, so later calls of urlRequest() for that
    // host can send them.
    platform::CookieStore::shared().storeFromResponse(response.m_headers, connection.request().m_sUrl);
    // The body starts over with each response, so no text from an earlier one is mixed in.
    m_sResponseText.clear();
    m_nStatus = response.m_nStatus;
    if (m_pDelegate != nullptr)
        m_pDelegate->requestDidReceiveResponse(*this, response);
}

void FBRequest::didReceiveData(platform::UrlConnection&, std::string_view bytes)
{
    // Pieces are only collected here; an element may be split between two of them, so parsing
    // waits for didFinishLoading.
    m_sResponseText.append(bytes);
}

// Parses the collected body, lets the HTTP status overrule it where needed, and makes exactly one
// of the two final delegate calls, if there is a delegate.
void FBRequest::didFinishLoading(platform::UrlConnection&)
{
    platform::Ref<FBRequest> keep(this);
    // Moved out first, because releaseConnection() clears the member.
    const std::string text = std::move(m_sResponseText);
    releaseConnection();
    Parsed parsed = parseXMLResponse(text, m_sErrorDomain);
    // A reply that is not 2xx is a failure whatever its body holds; an API error it carries
    // says more than the status.
    if ((m_nStatus < 200 || m_nStatus > 299) && !(parsed.m_error && parsed.m_error->m_sDomain == m_sErrorDomain)) {
        // A 404 with an HTML page ends here with code 404, even if the page failed to parse; a 500
        // carrying an error_response keeps its API error.
        FBError error;
        error.m_sDomain = FBError::kHttpDomain;
        error.m_nCode = m_nStatus;
        error.m_sDescription = "The server answered with HTTP status " + std::to_string(m_nStatus) + ".";
        parsed = Parsed{nullptr, std::move(error)};
    }
    if (m_pDelegate == nullptr)
        return;
    if (parsed.m_error) {
        m_pDelegate->requestDidFailWithError(*this, *parsed.m_error);
    } else {
        // Set before the call, so the delegate can read resultName() while it handles the value.
        m_sResultName = parsed.m_sRootName;
        m_pDelegate->requestDidLoad(*this, parsed.m_result.get());
    }
}

void FBRequest::didFail(platform::UrlConnection&, const platform::UrlError& error)
{
    platform::Ref<FBRequest> keep(this);
    // The connection is gone before the delegate hears of the failure, so it may connect the
    // request again from its callback.
    releaseConnection();
    if (m_pDelegate != nullptr)
        m_pDelegate->requestDidFailWithError(*this, FBError::fromUrlError(error));
}

// Has three outcomes: a parse error, an API error, or a value with its root name. m_result stays
// null for both errors, so callers test m_error first.
FBRequest::Parsed FBRequest::parseXMLResponse(std::string_view bytes, const std::string& errorDomain)
{
    FBXMLHandler handler;
    Parsed parsed;
    if (!handler.parse(bytes)) {
        parsed.m_error = handler.parseError();
        return parsed;
    }
    if (handler.rootName() == "error_response") {
        FBError error;
        error.m_sDomain = errorDomain;
        if (const auto* fields = dynamic_cast<const platform::Dictionary*>(handler.rootObject().get())) {
            // "102" gives 102. Text without leading digits gives 0, and a missing field leaves the
            // default of 0, so code 0 does not mean success.
            if (const std::string* code = fields->string("error_code"))
                error.m_nCode = static_cast<int>(std::strtol(code->c_str(), nullptr, 10));
            if (const std::string* message = fields->string("error_msg"))
                error.m_sDescription = *message;
            // The Ref holds the arguments beyond the life of the local handler; without such a
            // field it stays null.
            error.m_requestArgs = platform::Ref<platform::Object>(fields->get("request_args"));
        }
        parsed.m_error = std::move(error);
        return parsed;
    }
    parsed.m_result = handler.rootObject();
    parsed.m_sRootName = handler.rootName();
    return parsed;
}
