// The request loader.
#include "ZROAuthAPIRequestLoader.h"

#include "ZROAuthSignatureParameter.h"

#include "Common/VRLog.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "runloop/RunLoop.h"

// Carries one signed OAuth request from its start to a reported result. loadSynchronously clears
// the previous result, refuses a request that has no consumer key or cannot be signed, then either
// waits for the reply or starts a connection whose callbacks collect the body. A completed reply
// passes through readTokenReply, which moves the credential store shared with the API from one
// token stage to the next, so a delegate that runs afterwards already sees the new tokens.
// Delegates run only for asynchronous loads, while token notifications are posted for both kinds.
const char* const ZROAuthNotificationRequestTokenReceived = "ZROAuthNotificationRequestTokenReceived";
const char* const ZROAuthNotificationAccessTokenReceived = "ZROAuthNotificationAccessTokenReceived";
const char* const ZROAuthNotificationAccessTokenRefreshed = "ZROAuthNotificationAccessTokenRefreshed";
const char* const ZROAuthNotificationErrorHasOccurred = "ZROAuthNotificationErrorHasOccurred";

namespace {

platform::Ref<platform::Dictionary> dictionaryOf(const std::map<std::string, std::string>& pairs)
{
    platform::Ref<platform::Dictionary> dictionary = platform::Dictionary::make();
    for (const auto& [name, value] : pairs)
        dictionary->setString(name, value);
    return dictionary;
}

void postNotification(const char* name, platform::Ref<platform::Dictionary> userInfo = nullptr)
{
    platform::NotificationCenter::defaultCenter().post(name, nullptr, std::move(userInfo));
}

} // namespace

const platform::ClassInfo& ZROAuthAPIRequestLoader::staticClass()
{
    return platform::defineClassOnce<ZROAuthAPIRequestLoader, platform::Object>("ZROAuthAPIRequestLoader");
}

ZROAuthAPIRequestLoader::ZROAuthAPIRequestLoader(ZROAuthURLRequest request) : m_request(std::move(request)) {}

platform::Ref<ZROAuthAPIRequestLoader> ZROAuthAPIRequestLoader::withURL(const std::string& url)
{
    return platform::makeRef<ZROAuthAPIRequestLoader>(ZROAuthURLRequest(url));
}

// The connection holds this loader as a borrowed delegate, so it has to be stopped before the
// members go.
ZROAuthAPIRequestLoader::~ZROAuthAPIRequestLoader()
{
    cancel();
}

// Only the consumer key is required: having no token is normal before the first token reply. A
// refusal here is logged but leaves m_error empty.
bool ZROAuthAPIRequestLoader::checkCredentials() const
{
    if (!m_pCredentials) {
        VRLog("Unable to load without valid credentials");
        return false;
    }
    if (!m_pCredentials->consumerKey()) {
        VRLog("Unable to load, credentials contain no consumer key");
        return false;
    }
    return true;
}

bool ZROAuthAPIRequestLoader::refuseUnsignable(bool synchronously)
{
    const std::string method = m_pCredentials->signatureMethod().value_or("");
    if (ZROAuthSignatureParameter::isSupportedMethod(method))
        return false;
    // A request that cannot be signed is never sent: it fails with the reason.
    platform::UrlError error;
    error.m_sDomain = kErrorDomain;
    error.m_nCode = static_cast<int>(platform::UrlErrorCode::Unknown);
    error.m_sDescription = ZROAuthSignatureParameter::unsupportedMethodReason(method);
    VRLog("%s", error.m_sDescription.c_str());
    m_error = error;
    if (!synchronously) {
        // The task holds a reference, so the loader survives a caller that lets go of it before
        // the run loop gets there.
        const platform::Ref<ZROAuthAPIRequestLoader> keep(this);
        // Like every failure, it is reported after the call that started the load.
        platform::RunLoop::current().post([keep, error] {
            // The loader may have been loaded again in the meantime. A cleared or different error,
            // or a running connection, means this refusal is out of date and is not reported.
            if (!keep->m_error || keep->m_error->m_sDescription != error.m_sDescription || keep->m_pConnection)
                return;
            const VRDelegate onFailure = keep->m_onFailure;
            postNotification(ZROAuthNotificationErrorHasOccurred);
            onFailure.invoke(keep.get());
        });
    }
    return true;
}

void ZROAuthAPIRequestLoader::loadSynchronously(bool synchronously)
{
    m_sData.clear();
    m_response = ZROAuthURLResponse();
    m_dataAsString.reset();
    m_error.reset();
    // Only the connection is dropped, not the delegates as in cancel, so the same delegates serve
    // the new load.
    m_pConnection.reset();
    // The order matters: refuseUnsignable dereferences m_pCredentials, which checkCredentials has
    // just found to be set.
    if (!checkCredentials() || refuseUnsignable(synchronously))
        return;
    if (synchronously) {
        platform::UrlResult result = ZROAuthConnection::sendSynchronousRequest(m_request, *m_pCredentials);
        m_sData = std::move(result.m_sBody);
        m_response.m_urlResponse = std::move(result.m_response);
        m_error = std::move(result.m_error);
        // Runs after body and response are stored, because the text is decoded by the response's
        // charset. An empty body has no effect.
        readTokenReply();
        return;
    }
    m_pConnection = ZROAuthConnection::start(m_request, *this, *m_pCredentials);
}

platform::UrlRequest ZROAuthAPIRequestLoader::getConfiguredRequest()
{
    if (!checkCredentials())
        return {};
    return ZROAuthConnection::configuredRequest(m_request, *m_pCredentials);
}

void ZROAuthAPIRequestLoader::cancel()
{
    if (m_pConnection) {
        m_pConnection->cancel();
        m_pConnection.reset();
    }
    m_onSuccess = VRDelegate();
    m_onFailure = VRDelegate();
}

// The response is kept, so the new bytes are decoded by the charset of the last reply. The cached
// text must go, or responseString would return the old body.
void ZROAuthAPIRequestLoader::forceSetData(std::string data)
{
    m_sData = std::move(data);
    m_dataAsString.reset();
}

const std::string& ZROAuthAPIRequestLoader::responseString()
{
    if (!m_dataAsString) {
        const std::string charset = m_response.m_urlResponse ? m_response.m_urlResponse->textEncodingName() : std::string();
        m_dataAsString = ZRDecodeResponseBody(m_sData, charset);
    }
    return *m_dataAsString;
}

void ZROAuthAPIRequestLoader::didReceiveResponse(platform::UrlConnection&, const platform::UrlResponse& response)
{
    m_response.m_urlResponse = response;
    // A later response's body replaces an earlier one's.
    m_sData.clear();
    m_dataAsString.reset();
}

void ZROAuthAPIRequestLoader::didReceiveData(platform::UrlConnection&, std::string_view bytes)
{
    m_sData.append(bytes);
    // Text decoded from a partial body would otherwise stay cached and hide the bytes that follow.
    m_dataAsString.reset();
}

void ZROAuthAPIRequestLoader::didFinishLoading(platform::UrlConnection&)
{
    // A delegate may drop the last hold on this loader.
    const platform::Ref<ZROAuthAPIRequestLoader> keep(this);
    readTokenReply();
    const int status = m_response.statusCode();
    // Copied first, because a delegate may cancel or reload this loader and so change the members
    // while it runs.
    const VRDelegate onSuccess = m_onSuccess, onFailure = m_onFailure;
    // Reset before the delegates run, so they find isRunning() false and can start another load on
    // this loader.
    m_pConnection.reset();
    if (status >= 200 && status <= 299) {
        onSuccess.invoke(this);
    } else {
        // A 403 reaches the failure delegate but is not announced as an error. With no response
        // the status is 0, which counts as a failure.
        if (status != 403)
            postNotification(ZROAuthNotificationErrorHasOccurred);
        onFailure.invoke(this);
    }
}

// Unlike didFinishLoading, this does not read the body for tokens, since it may be incomplete.
void ZROAuthAPIRequestLoader::didFail(platform::UrlConnection&, const platform::UrlError& error)
{
    const platform::Ref<ZROAuthAPIRequestLoader> keep(this);
    m_error = error;
    const VRDelegate onFailure = m_onFailure;
    m_pConnection.reset();
    postNotification(ZROAuthNotificationErrorHasOccurred);
    onFailure.invoke(this);
}

// Works out what a token reply means from the tokens already in the store, not from the URL that
// was asked. The HTTP status is not consulted either.
void ZROAuthAPIRequestLoader::readTokenReply()
{
    const std::string& body = responseString();
    if (body.size() <= 5 || body.compare(0, 5, "oauth") != 0)
        return;
    const std::map<std::string, std::string> pairs = ZRURLRequestParameter::parameterDictionaryFromString(body);
    m_response.m_oauthParameters = pairs;
    // The pairs of a problem reply stay in m_response for the delegate, but the stored tokens are
    // left alone.
    if (body.size() > 13 && body.compare(0, 13, "oauth_problem") == 0) {
        postNotification(ZROAuthNotificationErrorHasOccurred, dictionaryOf(pairs));
        return;
    }
    if (body.size() <= 11 || body.compare(0, 11, "oauth_token") != 0 || pairs.empty() || !m_pCredentials)
        return;
    // The prefix test also lets through a body that begins with "oauth_token_secret=", so the
    // token itself still has to be looked up.
    auto token = pairs.find("oauth_token");
    if (token == pairs.end())
        return;
    auto secret = pairs.find("oauth_token_secret");
    const std::optional<std::string> tokenSecret =
        secret != pairs.end() ? std::optional<std::string>(secret->second) : std::nullopt;
    ZROAuthCredentialConcreteStore& credentials = *m_pCredentials;
    const bool request = credentials.requestToken().has_value();
    const bool access = credentials.accessToken().has_value();
    // Take three replies in a row, starting from an empty store. The first is kept as the request
    // token, the second replaces it as the access token, and the third renews the access token. If
    // the store holds both kinds, nothing changes. Each notification is posted after the store is
    // updated, so its listeners read the new values.
    if (!request && !access) {
        credentials.setRequestToken(token->second);
        credentials.setRequestTokenSecret(tokenSecret);
        postNotification(ZROAuthNotificationRequestTokenReceived, dictionaryOf(pairs));
    } else if (request && !access) {
        credentials.setRequestToken(std::nullopt);
        credentials.setRequestTokenSecret(std::nullopt);
        credentials.setAccessToken(token->second);
        credentials.setAccessTokenSecret(tokenSecret);
        postNotification(ZROAuthNotificationAccessTokenReceived, dictionaryOf(pairs));
    } else if (access && !request) {
        credentials.setAccessToken(token->second);
        credentials.setAccessTokenSecret(tokenSecret);
        postNotification(ZROAuthNotificationAccessTokenRefreshed, dictionaryOf(pairs));
    }
}
