// The OAuth API object.
#include "ZROAuthAPI.h"

#include "Common/VRLog.h"

#include "clock/Clock.h"
#include "defaults/UserDefaults.h"
#include "launcher/Launcher.h"
#include "objects/Values.h"

namespace {

// Keeps OAuth tokens in two places, a credential store in memory and the keychain, and builds the
// loaders that send requests with them. Construction fills the store from the keychain and
// subscribes to the token notifications. Their handlers write new tokens to the keychain, and an
// access token with a lifetime also sets a timer that requests a refresh. Requests are built in
// createLoader, which hands each loader the shared store.
const char* const kItemConsumerKey = "kZROAuthCredentialConsumerKey";
const char* const kItemRequestToken = "oauth_token_request";
const char* const kItemRequestTokenSecret = "oauth_token_request_secret";
const char* const kItemAccessToken = "oauth_token_access";
const char* const kItemAccessTokenSecret = "oauth_token_access_secret";
const char* const kItemSessionHandle = "oauth_session_handle";
const char* const kExpiryDefault = "ZROAuthAutomaticTokenRefreshLastExpiryDate";

// A missing dictionary and a missing key both give nullopt, which addKeychainItem turns into a
// deletion.
std::optional<std::string> stringIn(const platform::Notification& notification, const char* key)
{
    if (notification.userInfo() == nullptr)
        return std::nullopt;
    const std::string* value = notification.userInfo()->string(key);
    return value != nullptr ? std::optional<std::string>(*value) : std::nullopt;
}

} // namespace

// Reduces a URL to its bare host for use in keychain keys: the authority user@host:8080 becomes
// host. Text without a scheme is read from its start.
std::string ZROAuthAPI::hostOf(const std::string& url)
{
    const size_t scheme = url.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The last '@' ends the user part, so an earlier one inside it does not end up in the host.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    // A bracketed IPv6 address contains colons itself, so it is cut at the bracket and not at the
    // first colon: [::1]:80 gives ::1.
    if (!authority.empty() && authority.front() == '[')
        return authority.substr(1, authority.find(']') - 1);
    return authority.substr(0, authority.find(':'));
}

// A method that is a full URL is returned unchanged. With a URL path of /v1/users, the method
// "list" gives /v1/list, while "/list" replaces the whole path.
std::string ZROAuthAPI::resolve(const std::string& method, const std::string& url)
{
    if (method.find("://") != std::string::npos)
        return method;
    const size_t scheme = url.find("://");
    const size_t pathStart = url.find_first_of("/?#", scheme == std::string::npos ? 0 : scheme + 3);
    const std::string origin = url.substr(0, pathStart);
    if (!method.empty() && method.front() == '/')
        return origin + method;
    // Relative to the folder of the URL's path.
    std::string path = pathStart == std::string::npos ? std::string("/") : url.substr(pathStart);
    // Query and fragment go first, so that a slash inside them is not taken for the end of the
    // folder.
    path = path.substr(0, path.find_first_of("?#"));
    // A URL whose query follows the host directly leaves an empty path here, and the folder search
    // below needs a leading slash.
    if (path.empty() || path.front() != '/')
        path = "/" + path;
    return origin + path.substr(0, path.rfind('/') + 1) + method;
}

ZROAuthAPI::ZROAuthAPI(ZROAuthCredentialConcreteStore::Credentials credentials, std::string authenticationURL,
                       std::string baseURL, platform::Keychain& keychain, platform::Launcher* launcher)
    : m_sBaseURL(std::move(baseURL)), m_sAuthenticationURL(std::move(authenticationURL)), m_pKeychain(&keychain),
      m_pLauncher(launcher)
{
    // Tokens belong to one product key: another key's tokens go before anything is read.
    const auto given = credentials.find(kZROAuthCredentialConsumerKey);
    // Copied out here because the map is moved into the store further down.
    const std::optional<std::string> consumerKey =
        given != credentials.end() ? std::optional<std::string>(given->second) : std::nullopt;
    // Two absent keys compare equal, so the second test is needed to drop stored tokens when no
    // key is given.
    if (findKeychainItem(kItemConsumerKey) != consumerKey || !consumerKey)
        removeAllCredentials();
    addKeychainItem(kItemConsumerKey, consumerKey);

    const std::optional<std::string> requestToken = findKeychainItem(kItemRequestToken);
    const std::optional<std::string> requestTokenSecret = findKeychainItem(kItemRequestTokenSecret);
    std::optional<std::string> accessToken = findKeychainItem(kItemAccessToken);
    std::optional<std::string> accessTokenSecret = findKeychainItem(kItemAccessTokenSecret);
    if (accessToken && accessToken->empty()) {
        // An empty token kept by an earlier run is no login: sent as "oauth_token=" it would get
        // even the bootstrap refused.
        deleteKeychainItem(kItemAccessToken);
        deleteKeychainItem(kItemAccessTokenSecret);
        accessToken.reset();
        accessTokenSecret.reset();
    }
    const std::optional<std::string> sessionHandle = findKeychainItem(kItemSessionHandle);
    m_pCredentials = std::make_shared<ZROAuthCredentialConcreteStore>(std::move(credentials));
    m_pCredentials->setRequestToken(requestToken);
    m_pCredentials->setRequestTokenSecret(requestTokenSecret);
    m_pCredentials->setAccessToken(accessToken);
    m_pCredentials->setAccessTokenSecret(accessTokenSecret);
    m_pCredentials->setSessionHandle(sessionHandle);
    // Must come after the store is created, since it writes the signature method into it.
    setSignatureScheme(1);

    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, ZROAuthNotificationRequestTokenReceived, nullptr,
                       [this](const platform::Notification& notification) { requestTokenReceived(notification); });
    center.addObserver(this, ZROAuthNotificationAccessTokenReceived, nullptr,
                       [this](const platform::Notification& notification) { accessTokenReceived(notification); });
}

ZROAuthAPI::~ZROAuthAPI()
{
    // The observer callbacks capture this object, so they must be gone before its members are.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_nRefreshTimer != 0)
        platform::RunLoop::main().cancelTimer(m_nRefreshTimer);
    // Only loaders started by refreshAccessToken are listed here; those returned to callers are
    // not cancelled.
    for (const platform::Ref<ZROAuthAPIRequestLoader>& loader : m_refreshLoaders)
        loader->cancel();
}

// 0 selects PLAINTEXT and 2 selects RSA-SHA1; any other value falls back to HMAC-SHA1.
void ZROAuthAPI::setSignatureScheme(int scheme)
{
    m_nSignatureScheme = scheme;
    m_pCredentials->setSignatureMethod(std::string(scheme == 0 ? "PLAINTEXT" : scheme == 2 ? "RSA-SHA1" : "HMAC-SHA1"));
}

// An item is identified by both hosts and its name, so servers keep separate tokens, while URLs
// that differ only in path or port share them.
std::optional<std::string> ZROAuthAPI::findKeychainItem(const std::string& name) const
{
    return m_pKeychain->find({hostOf(m_sAuthenticationURL), hostOf(m_sBaseURL), name});
}

void ZROAuthAPI::deleteKeychainItem(const std::string& name)
{
    m_pKeychain->remove({hostOf(m_sAuthenticationURL), hostOf(m_sBaseURL), name});
}

// Replaces by deleting and then adding; no value means deletion alone. If the add fails, the old
// value is already gone and only a log line tells of it.
void ZROAuthAPI::addKeychainItem(const std::string& name, const std::optional<std::string>& value)
{
    deleteKeychainItem(name);
    if (!value)
        return;
    const platform::KeychainStatus status =
        m_pKeychain->add({hostOf(m_sAuthenticationURL), hostOf(m_sBaseURL), name}, *value, kKeychainItemType);
    if (status != platform::KeychainStatus::Ok)
        VRLog("Failed adding to keychain: %d", static_cast<int>(status));
}

// The store is set directly, but the keychain is written by accessTokenReceived in answer to the
// notification. As no session handle is passed along, that handler also deletes the stored one.
void ZROAuthAPI::setAccessTokenAndSecret(const std::string& token, const std::string& secret)
{
    // An empty token means logged out: the access pair leaves both places, while request token and
    // session handle stay.
    if (token.empty()) {
        deleteKeychainItem(kItemAccessToken);
        deleteKeychainItem(kItemAccessTokenSecret);
        m_pCredentials->setAccessToken(std::nullopt);
        m_pCredentials->setAccessTokenSecret(std::nullopt);
        return;
    }
    m_pCredentials->setAccessToken(token);
    m_pCredentials->setAccessTokenSecret(secret);
    platform::Ref<platform::Dictionary> userInfo = platform::Dictionary::make();
    userInfo->setString("oauth_token", token);
    userInfo->setString("oauth_token_secret", secret);
    platform::NotificationCenter::defaultCenter().post(ZROAuthNotificationAccessTokenReceived, nullptr, userInfo);
}

// The consumer key item is left alone; the constructor rewrites it itself after calling this.
void ZROAuthAPI::removeAllCredentials()
{
    for (const char* item : {kItemRequestToken, kItemRequestTokenSecret, kItemAccessToken, kItemAccessTokenSecret,
                             kItemSessionHandle})
        deleteKeychainItem(item);
    if (!m_pCredentials)
        return;  // during construction, before the store exists
    m_pCredentials->setRequestToken(std::nullopt);
    m_pCredentials->setRequestTokenSecret(std::nullopt);
    m_pCredentials->setAccessToken(std::nullopt);
    m_pCredentials->setAccessTokenSecret(std::nullopt);
    m_pCredentials->setSessionHandle(std::nullopt);
}

// Updates the keychain only, not the store in memory. A field absent from the notification removes
// its item.
void ZROAuthAPI::requestTokenReceived(const platform::Notification& notification)
{
    addKeychainItem(kItemRequestToken, stringIn(notification, "oauth_token"));
    addKeychainItem(kItemRequestTokenSecret, stringIn(notification, "oauth_token_secret"));
}

void ZROAuthAPI::accessTokenReceived(const platform::Notification& notification)
{
    // The access token supersedes the request token it was exchanged for, so the old pair is not
    // kept for the next run.
    deleteKeychainItem(kItemRequestToken);
    deleteKeychainItem(kItemRequestTokenSecret);
    addKeychainItem(kItemAccessToken, stringIn(notification, "oauth_token"));
    addKeychainItem(kItemAccessTokenSecret, stringIn(notification, "oauth_token_secret"));
    addKeychainItem(kItemSessionHandle, stringIn(notification, "oauth_session_handle"));
    // Stays 0 when the field is absent, and atoll also gives 0 for text without a number; no timer
    // is set then, and the recorded expiry is the current moment.
    long long expiresIn = 0;
    if (std::optional<std::string> text = stringIn(notification, "oauth_expires_in"))
        expiresIn = std::atoll(text->c_str());
    // The expiry moment in seconds since 2001-01-01 UTC (978307200 s after 1970).
    const double now = static_cast<double>(platform::SystemClock::instance().wallMicros()) / 1e6 - 978'307'200.0;
    platform::UserDefaults::standard().setDouble(kExpiryDefault, now + static_cast<double>(expiresIn));
    // The upper bound keeps the multiplication by a million from overflowing. A non-zero id means
    // a timer was already set, and no second one is added.
    if (m_nRefreshTimer == 0 && expiresIn > 0 && expiresIn < INT64_MAX / 1'000'000)
        m_nRefreshTimer = platform::RunLoop::main().addTimer(expiresIn * 1'000'000, [this] { refreshAccessToken(); }, this);
}

void ZROAuthAPI::refreshAccessToken()
{
    // Finished loaders are dropped here, so the list does not grow with each refresh.
    std::erase_if(m_refreshLoaders, [](const platform::Ref<ZROAuthAPIRequestLoader>& loader) { return !loader->isRunning(); });
    platform::Ref<ZROAuthAPIRequestLoader> loader =
        createLoader(std::nullopt, m_sAccessTokenURL, {{"oauth_session_handle", m_pCredentials->sessionHandle()}}, "GET",
                     VRDelegate(), VRDelegate());
    // Reached when the access token URL is empty or has nothing after its host, because
    // createLoader then refuses it.
    if (!loader)
        return;
    loader->loadSynchronously(false);
    // The reference is kept so that the destructor can cancel a refresh still running.
    m_refreshLoaders.push_back(loader);
}

// Builds a loader without starting it. Returns null only when no method is given and the URL names
// nothing beyond its host, so callers that pass no method must check.
platform::Ref<ZROAuthAPIRequestLoader> ZROAuthAPI::createLoader(const std::optional<std::string>& method,
                                                                const std::string& url,
                                                                const std::vector<ZRURLRequestParameter>& parameters,
                                                                const std::string& httpMethod, VRDelegate onSuccess,
                                                                VRDelegate onFailure)
{
    std::string requestUrl = url;
    if (method) {
        requestUrl = resolve(*method, url);
    } else {
        const size_t scheme = url.find("://");
        const size_t pathStart = url.find_first_of("/?", scheme == std::string::npos ? 0 : scheme + 3);
        // A lone slash at the end does not count as a path: the URL must go on after it.
        const bool hasPathOrQuery = pathStart != std::string::npos && pathStart + 1 < url.size();
        if (!hasPathOrQuery) {
            VRLog("ZROAuthNilMethodRequestException: Nil was passed as the method to be performed on %s", url.c_str());
            return nullptr;
        }
    }
    ZROAuthURLRequest request(requestUrl, parameters);
    request.setHTTPMethod(httpMethod);
    platform::Ref<ZROAuthAPIRequestLoader> loader = platform::makeRef<ZROAuthAPIRequestLoader>(std::move(request));
    loader->setCredentials(m_pCredentials);
    loader->setOnSuccess(std::move(onSuccess));
    loader->setOnFailure(std::move(onFailure));
    return loader;
}

// Starts the loader before returning it, so both delegates have to be supplied up front. The
// result is null if createLoader refused the URL.
platform::Ref<ZROAuthAPIRequestLoader> ZROAuthAPI::performMethod(const std::optional<std::string>& method,
                                                                 const std::string& url,
                                                                 const std::vector<ZRURLRequestParameter>& parameters,
                                                                 const std::string& httpMethod, VRDelegate onSuccess,
                                                                 VRDelegate onFailure)
{
    platform::Ref<ZROAuthAPIRequestLoader> loader =
        createLoader(method, url, parameters, httpMethod, std::move(onSuccess), std::move(onFailure));
    if (loader)
        loader->loadSynchronously(false);
    return loader;
}

// Passes true to the load, unlike the other callers, and reads the data right after it returns.
// Even an empty method is resolved, giving the folder of the URL.
std::string ZROAuthAPI::dataForURL(const std::string& url, const std::string& method,
                                   const std::vector<ZRURLRequestParameter>& parameters)
{
    platform::Ref<ZROAuthAPIRequestLoader> loader = createLoader(method, url, parameters, "GET", VRDelegate(), VRDelegate());
    if (!loader)
        return {};
    loader->loadSynchronously(true);
    return loader->data();
}

std::string ZROAuthAPI::dataForMethod(const std::string& method, const std::vector<ZRURLRequestParameter>& parameters)
{
    return dataForURL(m_sBaseURL, method, parameters);
}

// An old request token is cleared from the store so that it does not accompany the request for a
// new one; the keychain copy stays until requestTokenReceived replaces it. The caller has to start
// the loader.
platform::Ref<ZROAuthAPIRequestLoader> ZROAuthAPI::createLoaderForRequestToken()
{
    m_pCredentials->setRequestToken(std::nullopt);
    m_pCredentials->setRequestTokenSecret(std::nullopt);
    return createLoader(std::nullopt, m_sRequestTokenURL, {}, "GET", VRDelegate(), VRDelegate());
}

// The request token stays in the store here, because OAuth exchanges it for the access token. The
// loader is returned unstarted.
platform::Ref<ZROAuthAPIRequestLoader> ZROAuthAPI::createLoaderForAccessToken()
{
    return createLoader(std::nullopt, m_sAccessTokenURL, {}, "GET", VRDelegate(), VRDelegate());
}

// Without a launcher the call does nothing, and the caller is not told.
void ZROAuthAPI::authenticationRequestForUserPermissionsConfirmationAtURL(const std::string& url)
{
    if (m_pLauncher != nullptr)
        m_pLauncher->openUrl(url);
}
