// The client's OAuth side: the consumer credentials and the session's tokens, kept in the
// keychain between runs, and the factory of request loaders.
#pragma once

#include "ZROAuthAPIRequestLoader.h"
#include "ZROAuthCredentialConcreteStore.h"

#include "keychain/Keychain.h"
#include "notify/NotificationCenter.h"
#include "runloop/RunLoop.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Launcher;
}

class ZROAuthAPI {
public:
    static constexpr uint32_t kKeychainItemType = 0x6F617574;  // 'oaut'

    // The keychain and the launcher are borrowed (the launcher may be null: nothing is opened).
    // A keychain whose stored consumer key differs from the given one loses its tokens before
    // anything is read. Runs on the main thread; token notifications are heard on the default
    // notification centre.
    ZROAuthAPI(ZROAuthCredentialConcreteStore::Credentials credentials, std::string authenticationURL,
               std::string baseURL, platform::Keychain& keychain = platform::Keychain::shared(),
               platform::Launcher* launcher = nullptr);
    // The same with the base URL as the authentication URL.
    ZROAuthAPI(ZROAuthCredentialConcreteStore::Credentials credentials, const std::string& baseURL,
               platform::Keychain& keychain = platform::Keychain::shared(), platform::Launcher* launcher = nullptr)
        : ZROAuthAPI(std::move(credentials), baseURL, baseURL, keychain, launcher) {}
    ~ZROAuthAPI();
    ZROAuthAPI(const ZROAuthAPI&) = delete;
    ZROAuthAPI& operator=(const ZROAuthAPI&) = delete;

    const std::shared_ptr<ZROAuthCredentialConcreteStore>& credentials() const { return m_pCredentials; }
    const std::string& baseURL() const { return m_sBaseURL; }
    const std::string& authenticationURL() const { return m_sAuthenticationURL; }
    const std::string& oauthRequestTokenURL() const { return m_sRequestTokenURL; }
    const std::string& oauthAuthorizeTokenURL() const { return m_sAuthorizeTokenURL; }
    const std::string& oauthGetAccessTokenURL() const { return m_sAccessTokenURL; }
    void setOAuthRequestTokenURL(std::string url) { m_sRequestTokenURL = std::move(url); }
    void setOAuthAuthorizeTokenURL(std::string url) { m_sAuthorizeTokenURL = std::move(url); }
    void setOAuthGetAccessTokenURL(std::string url) { m_sAccessTokenURL = std::move(url); }
    // 0 plain text, 1 HMAC-SHA1 (from construction on), 2 RSA-SHA1; stored as the method name.
    int signatureScheme() const { return m_nSignatureScheme; }
    void setSignatureScheme(int scheme);
    platform::RunLoop::TimerId refreshTimer() const { return m_nRefreshTimer; }

    // An empty access token is no token: nothing signed with it logs anybody in.
    bool isAuthenticated() const { return !m_pCredentials->accessToken().value_or("").empty(); }
    std::optional<std::string> getAccessToken() const { return m_pCredentials->accessToken(); }
    std::optional<std::string> getRequestToken() const { return m_pCredentials->requestToken(); }
    // Stores both and announces them, which also keeps them in the keychain; an empty token
    // removes the access token, its secret and their keychain items instead. Every access token
    // that arrives records its expiry (now + "oauth_expires_in" seconds, since 2001-01-01 UTC) in
    // the user default "ZROAuthAutomaticTokenRefreshLastExpiryDate" and, when that is above 0 and
    // no refresh timer runs, starts one that asks the access-token URL with the session handle.
    void setAccessTokenAndSecret(const std::string& token, const std::string& secret);
    // Deletes the five token items and clears the tokens and the session handle.
    void removeAllCredentials();

    // A loader that has not started, for method resolved against url (no method: url itself,
    // which must then have a path or a query). Null, with the programming error logged, when
    // neither gives a path.
    platform::Ref<ZROAuthAPIRequestLoader> createLoader(const std::optional<std::string>& method, const std::string& url,
                                                        const std::vector<ZRURLRequestParameter>& parameters,
                                                        const std::string& httpMethod, VRDelegate onSuccess,
                                                        VRDelegate onFailure);
    // The same, started.
    platform::Ref<ZROAuthAPIRequestLoader> performMethod(const std::optional<std::string>& method, const std::string& url,
                                                         const std::vector<ZRURLRequestParameter>& parameters,
                                                         const std::string& httpMethod, VRDelegate onSuccess,
                                                         VRDelegate onFailure);
    // Loaded synchronously; the received bytes.
    std::string dataForURL(const std::string& url, const std::string& method,
                           const std::vector<ZRURLRequestParameter>& parameters);
    std::string dataForMethod(const std::string& method, const std::vector<ZRURLRequestParameter>& parameters = {});

    // Token endpoints (the client's own tokens come from its bootstrap reply instead).
    platform::Ref<ZROAuthAPIRequestLoader> createLoaderForRequestToken();
    platform::Ref<ZROAuthAPIRequestLoader> createLoaderForAccessToken();
    // Opens the authorisation page outside the application.
    void authenticationRequestForUserPermissionsConfirmationAtURL(const std::string& url);

    // The method resolved against the URL as a relative reference.
    static std::string resolve(const std::string& method, const std::string& url);
    static std::string hostOf(const std::string& url);

    // Keychain items of this API (security domain and server from the two URLs).
    std::optional<std::string> findKeychainItem(const std::string& name) const;
    void addKeychainItem(const std::string& name, const std::optional<std::string>& value);
    void deleteKeychainItem(const std::string& name);

private:
    void requestTokenReceived(const platform::Notification& notification);
    void accessTokenReceived(const platform::Notification& notification);
    void refreshAccessToken();

    std::shared_ptr<ZROAuthCredentialConcreteStore> m_pCredentials;  // shared with the loaders
    std::string m_sBaseURL;
    std::string m_sAuthenticationURL;
    std::string m_sRequestTokenURL, m_sAuthorizeTokenURL, m_sAccessTokenURL;
    int m_nSignatureScheme = 1;
    platform::Keychain* m_pKeychain;   // borrowed
    platform::Launcher* m_pLauncher;   // borrowed, may be null
    platform::RunLoop::TimerId m_nRefreshTimer = 0;  // on the main loop; 0 when none
    std::vector<platform::Ref<ZROAuthAPIRequestLoader>> m_refreshLoaders;  // automatic refreshes in flight
};
