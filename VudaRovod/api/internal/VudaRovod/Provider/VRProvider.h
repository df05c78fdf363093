// The single gate of signed requests: refuses them until the user has approved the service and
// while it is disabled, makes a loader for each accepted one, keeps it pending until it ends and
// dispatches it on the main thread, where it may wait for a login or an in-game notice.
#pragma once

#include "Provider/VRReachabilityObserver.h"

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"
#include "Common/VRPointer.h"
#include "zroauthconnection/ZROAuthAPI.h"

#include "objects/Object.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class VRHttpService;
class VRNotificationData;
class VRProviderLink;
class VRRequestHandle;

class VRProvider final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    // Signs with the product key and secret against the settings' serverUrl (settings must be
    // initialised), keeping tokens in the keychain (borrowed). Make it on the main thread.
    VRProvider(const std::string& productKey, const std::string& productSecret,
               platform::Keychain& keychain = platform::Keychain::shared());
    // Cancels every pending request: none of their delegates is called afterwards.
    ~VRProvider() override;

    static platform::Ref<VRProvider> providerWithProductKey(const std::string& productKey, const std::string& productSecret)
    {
        return platform::makeRef<VRProvider>(productKey, productSecret);
    }

    // Sends the action (a path relative to the server URL) from any thread: null, with nothing
    // sent and neither delegate ever called, before the user approved the service or while it is
    // disabled. Otherwise the request is pending and dispatched on the main thread before this
    // returns. Request types: 0 at once; 1 and 2 behind the notice unless the dashboard shows;
    // 3 at once with no error handling; any other value never starts. With signWithConsumerOnly
    // the request is signed without the session's token, by the consumer's credentials alone.
    platform::Ref<VRRequestHandle> performAction(const std::string& path, const std::vector<ZRURLRequestParameter>& parameters,
                                                 const std::string& httpMethod, const VRDelegate& onSuccess,
                                                 const VRDelegate& onFailure, int requestType, VRNotificationData* notice,
                                                 bool requiresAuthentication = true, bool signWithConsumerOnly = false);
    // A plain HTTP service on the settings' serverUrl, cookie handling off.
    static VRPointer<VRHttpService> createHttpService();

    // The loader performAction would make, not started and not pending (no gate applies).
    platform::Ref<ZROAuthAPIRequestLoader> getRequestForAction(const std::string& path,
                                                               const std::vector<ZRURLRequestParameter>& parameters,
                                                               const std::string& httpMethod, const VRDelegate& onSuccess,
                                                               const VRDelegate& onFailure);
    // Adds the loader to the pending list and dispatches its action request on the main thread,
    // waiting until that returns.
    void actionRequestWithLoader(ZROAuthAPIRequestLoader& loader, int requestType, VRNotificationData* notice,
                                 bool requiresAuthentication);

    // The loaders' first delegate: off the pending list, then the chained delegate (next).
    void _loaderFinished(platform::Object* loader, platform::Object* next);
    // Puts the loader on the pending list unless it is there (a request sent again after a 430:
    // the list keeps the loader alive while it runs).
    void keepPending(ZROAuthAPIRequestLoader& loader);
    // Cancels the loader when it is pending (compared by identity); else nothing.
    void cancelRequest(const ZROAuthAPIRequestLoader* loader);
    void destroyAllPendingRequests();
    size_t pendingRequestCount() const;

    bool isAuthenticated() const { return m_pOAuthApi->isAuthenticated(); }
    std::optional<std::string> getAccessToken() const { return m_pOAuthApi->getAccessToken(); }
    std::optional<std::string> getRequestToken() const { return m_pOAuthApi->getRequestToken(); }
    void setAccessToken(const std::string& token, const std::string& secret) { m_pOAuthApi->setAccessTokenAndSecret(token, secret); }
    ZROAuthAPI& api() { return *m_pOAuthApi; }

    // Removes the tokens, logs the social network session out and shuts the presence connection
    // down (each when its class exists), and tells the add-ons.
    void destroyLocalCredentials();
    // Hands everything to the bootstrap service's class action
    // "doBootstrapWithDeviceToken:forceCreateNewAccount:userId:onSucceededLoggingIn:onFailedLoggingIn:"
    // as one dictionary: "deviceToken", "forceCreateNewAccount" (a Number), "userId", and the two
    // delegates boxed as VRDelegateChained under "onSuccess" and "onFailure". Nothing without it.
    void loginAndBootstrapWithDeviceToken(const std::string& deviceToken, bool forceCreateAccount,
                                          const std::string& userId, const VRDelegate& onSuccess,
                                          const VRDelegate& onFailure);
    // The token loaders as requests of type 2 without authentication, behind their notices.
    void retrieveRequestToken();
    void retrieveAccessToken();

    void _onReachabilityStatusChanged(platform::Object* status, platform::Object* userParam);
    bool canReceiveCallbacksNow() const override { return true; }

private:
    std::string m_sServerUrl;
    // The target of the loaders' and the observer's delegates, which would otherwise keep the
    // provider alive; it forgets the provider when the provider goes.
    platform::Ref<VRProviderLink> m_pLink;
    std::unique_ptr<ZROAuthAPI> m_pOAuthApi;
    VRPointer<VRReachabilityObserver> m_pReachabilityObserver;
    mutable std::mutex m_pendingMutex;  // the list grows on callers' threads, shrinks on the main one
    std::vector<platform::Ref<ZROAuthAPIRequestLoader>> m_pendingRequests;
};
