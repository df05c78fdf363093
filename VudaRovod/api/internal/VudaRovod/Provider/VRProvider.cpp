// The request gate.
#include "VRProvider.h"

#include "Http/VRHttpService.h"
#include "Notifications/VRNotificationData.h"
#include "Provider/VRActionRequest.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Common/VRDelegateChained.h"
#include "Kernel/Settings/VRSettings.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "runloop/RunLoop.h"

#include <algorithm>

// Forwards the delegate calls aimed at the provider while it exists.
class VRProviderLink final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    VRProviderLink() = default;
    explicit VRProviderLink(VRProvider* provider) : m_pProvider(provider) {}

    // Once the provider is gone the call ends here, so the chained delegate in next is not invoked
    // either.
    void loaderFinished(platform::Object* loader, platform::Object* next)
    {
        if (m_pProvider != nullptr)
            m_pProvider->_loaderFinished(loader, next);
    }
    void reachabilityChanged(platform::Object* status, platform::Object* userParam)
    {
        if (m_pProvider != nullptr)
            m_pProvider->_onReachabilityStatusChanged(status, userParam);
    }
    bool canReceiveCallbacksNow() const override { return true; }

    VRProvider* m_pProvider = nullptr;  // borrowed; cleared by the provider's destructor
};

// The registered names are the provider's selectors, not this class's method names:
// "_loaderFinished:nextCall:" runs loaderFinished. They must equal the strings the delegates are
// built with.
const platform::ClassInfo& VRProviderLink::staticClass()
{
    return platform::defineClassOnce<VRProviderLink, platform::Object>("VRProviderLink", [](platform::ClassInfo& cls) {
        cls.action<&VRProviderLink::loaderFinished>("_loaderFinished:nextCall:")
            .action<&VRProviderLink::reachabilityChanged>("_onReachabilityStatusChanged:");
    });
}

const platform::ClassInfo& VRProvider::staticClass()
{
    return platform::defineClassOnce<VRProvider, platform::Object>("VRProvider", [](platform::ClassInfo& cls) {
        cls.action<&VRProvider::_loaderFinished>("_loaderFinished:nextCall:")
            .action<&VRProvider::_onReachabilityStatusChanged>("_onReachabilityStatusChanged:");
    });
}

namespace {

// Gives an empty string when there are no settings or they carry no server URL.
std::string serverUrlOfSettings()
{
    const VRSettings* settings = VRSettings::Instance();
    return settings != nullptr && settings->serverUrl ? *settings->serverUrl : std::string();
}

// Built once on first use. C++ guards that initialisation, which matters because performAction may
// be called from several threads.
const platform::Selector& loaderFinished()
{
    static const platform::Selector s_selector = platform::Selector::named("_loaderFinished:nextCall:");
    return s_selector;
}

} // namespace

// Reads the server URL once: loaders made later use this copy even if the settings change, while
// createHttpService reads the settings anew.
VRProvider::VRProvider(const std::string& productKey, const std::string& productSecret, platform::Keychain& keychain)
    : m_sServerUrl(serverUrlOfSettings()), m_pLink(platform::makeRef<VRProviderLink>(this))
{
    ZROAuthCredentialConcreteStore::Credentials credentials{{kZROAuthCredentialConsumerKey, productKey},
                                                            {kZROAuthCredentialConsumerSecret, productSecret}};
    m_pOAuthApi = std::make_unique<ZROAuthAPI>(std::move(credentials), m_sServerUrl, keychain);
    // The built-in server URL ends in "/", so the endpoints are plain appends.
    m_pOAuthApi->setOAuthRequestTokenURL(m_sServerUrl + "oauth/request_token");
    m_pOAuthApi->setOAuthAuthorizeTokenURL(m_sServerUrl + "oauth/authorize");
    m_pOAuthApi->setOAuthGetAccessTokenURL(m_sServerUrl + "oauth/access_token");
    m_pReachabilityObserver = new VRReachabilityObserver(
        VRDelegate(m_pLink.get(), platform::Selector::named("_onReachabilityStatusChanged:")));
    m_pendingRequests.reserve(4);
}

// Takes the provider apart in an order that keeps callbacks out: the link is cut first, so a
// loader that reports during its cancellation finds no provider and reaches no caller's delegate.
VRProvider::~VRProvider()
{
    m_pLink->m_pProvider = nullptr;
    m_pReachabilityObserver = nullptr;
    destroyAllPendingRequests();
}

VRPointer<VRHttpService> VRProvider::createHttpService()
{
    return VRPointer<VRHttpService>(new VRHttpService(serverUrlOfSettings(), false));
}

platform::Ref<ZROAuthAPIRequestLoader> VRProvider::getRequestForAction(const std::string& path,
                                                                       const std::vector<ZRURLRequestParameter>& parameters,
                                                                       const std::string& httpMethod,
                                                                       const VRDelegate& onSuccess,
                                                                       const VRDelegate& onFailure)
{
    // Success and failure both pass through the link with the caller's delegate chained behind, so
    // either outcome takes the loader off the pending list before the caller hears of it.
    return m_pOAuthApi->createLoader(path, m_sServerUrl, parameters, httpMethod,
                                     VRDelegate(m_pLink.get(), loaderFinished(), onSuccess),
                                     VRDelegate(m_pLink.get(), loaderFinished(), onFailure));
}

// Passes the gate, makes the loader, adjusts its signing, and only then queues and dispatches it.
// Null is also returned when no loader could be made.
platform::Ref<VRRequestHandle> VRProvider::performAction(const std::string& path,
                                                         const std::vector<ZRURLRequestParameter>& parameters,
                                                         const std::string& httpMethod, const VRDelegate& onSuccess,
                                                         const VRDelegate& onFailure, int requestType,
                                                         VRNotificationData* notice, bool requiresAuthentication,
                                                         bool signWithConsumerOnly)
{
    if (!VudaRovod::hasUserApprovedVarod() || VudaRovod::isDisabled())
        return nullptr;
    platform::Ref<ZROAuthAPIRequestLoader> loader = getRequestForAction(path, parameters, httpMethod, onSuccess, onFailure);
    if (!loader)
        return nullptr;
    // The credentials have to be swapped before the dispatch, which may start the loader at once.
    // The dispatch looks for the access token in these same credentials, so the swap also affects
    // its login check.
    if (signWithConsumerOnly && loader->credentials())
        loader->setCredentials(loader->credentials()->consumerOnly());
    // Made before the dispatch, because the loader may already have finished by the time
    // actionRequestWithLoader returns.
    platform::Ref<VRRequestHandle> handle = VRRequestHandle::requestHandle(loader.get());
    actionRequestWithLoader(*loader, requestType, notice, requiresAuthentication);
    return handle;
}

void VRProvider::actionRequestWithLoader(ZROAuthAPIRequestLoader& loader, int requestType, VRNotificationData* notice,
                                         bool requiresAuthentication)
{
    {
        // The lock covers the insertion alone. The dispatch below waits for the main thread, where
        // keepPending takes the same mutex, so holding it until then would deadlock.
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        m_pendingRequests.emplace_back(&loader);
    }
    // This puts the request ahead of the link: a failure runs through VRActionRequest::_onFailure,
    // then _loaderFinished, then the caller's delegate.
    platform::Ref<VRActionRequest> request =
        VRActionRequest::actionRequestWithLoader(loader, requestType, notice, requiresAuthentication);
    // The caller may be on any thread; the request is dispatched on the main one, and the
    // references travel with the call so that nothing is shared while it runs.
    platform::RunLoop::main().perform([request] { request->dispatch(); }, true);
}

// A loader that is not listed, such as one already cancelled, skips the erase but still reaches
// its chained delegate.
void VRProvider::_loaderFinished(platform::Object* loader, platform::Object* next)
{
    // The list may hold the last reference, and the chained delegate still needs the loader after
    // the erase.
    platform::Ref<platform::Object> keep(loader);
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        const auto found = std::find_if(m_pendingRequests.begin(), m_pendingRequests.end(),
                                        [loader](const auto& pending) { return pending.get() == loader; });
        if (found != m_pendingRequests.end())
            m_pendingRequests.erase(found);
    }
    // Called with the mutex free, so the delegate may start or cancel other requests, which lock
    // it again.
    if (auto* chained = dynamic_cast<VRDelegateChained*>(next))
        chained->invokeWith(loader);
}

void VRProvider::keepPending(ZROAuthAPIRequestLoader& loader)
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    const auto found = std::find_if(m_pendingRequests.begin(), m_pendingRequests.end(),
                                    [&loader](const auto& pending) { return pending.get() == &loader; });
    // A second entry would outlive the request, since _loaderFinished erases only the first match.
    if (found == m_pendingRequests.end())
        m_pendingRequests.emplace_back(&loader);
}

// The pointer is compared and not followed, so null or a loader that is no longer listed changes
// nothing.
void VRProvider::cancelRequest(const ZROAuthAPIRequestLoader* loader)
{
    platform::Ref<ZROAuthAPIRequestLoader> cancelled;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        const auto found = std::find_if(m_pendingRequests.begin(), m_pendingRequests.end(),
                                        [loader](const auto& pending) { return pending.get() == loader; });
        if (found == m_pendingRequests.end())
            return;
        // Moved out before the erase, so that the loader lives on until cancel has run.
        cancelled = std::move(*found);
        m_pendingRequests.erase(found);
    }
    // Runs outside the lock, because a loader that reports its cancellation would come back
    // through _loaderFinished and lock the mutex again.
    cancelled->cancel();
}

// Swaps the list out under the lock and cancels from the copy, so a loader that reports back can
// take the mutex. A request added meanwhile by another thread stays listed and is not cancelled.
void VRProvider::destroyAllPendingRequests()
{
    std::vector<platform::Ref<ZROAuthAPIRequestLoader>> pending;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        pending.swap(m_pendingRequests);
    }
    for (const platform::Ref<ZROAuthAPIRequestLoader>& loader : pending)
        loader->cancel();
}

size_t VRProvider::pendingRequestCount() const
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    return m_pendingRequests.size();
}

void VRProvider::destroyLocalCredentials()
{
    m_pOAuthApi->removeAllCredentials();
    // Both services are looked up by class name at run time, so a program without them skips their
    // part, as does a class action that returns null.
    const platform::ClassRegistry& registry = platform::ClassRegistry::instance();
    if (const platform::ClassInfo* sessionClass = registry.find("FBSession")) {
        if (platform::Ref<platform::Object> session = sessionClass->performClassAction(platform::Selector::named("session")))
            session->perform("logout");
    }
    if (const platform::ClassInfo* presenceClass = registry.find("VRPresenceService")) {
        if (platform::Ref<platform::Object> presence =
                presenceClass->performClassAction(platform::Selector::named("sharedInstance"))) {
            presence->perform("disconnectAndShutdown:", platform::Number::fromBool(false).get());
        }
    }
    VudaRovod::notifyAddOnsUserLoggedOut();
}

void VRProvider::loginAndBootstrapWithDeviceToken(const std::string& deviceToken, bool forceCreateAccount,
                                                  const std::string& userId, const VRDelegate& onSuccess,
                                                  const VRDelegate& onFailure)
{
    const platform::ClassInfo* bootstrap = platform::ClassRegistry::instance().find("VRBootstrapService");
    // Without the class neither onSuccess nor onFailure is called.
    if (bootstrap == nullptr)
        return;
    platform::Ref<platform::Dictionary> arguments = platform::Dictionary::make();
    arguments->setString("deviceToken", deviceToken);
    arguments->set("forceCreateNewAccount", platform::Number::fromBool(forceCreateAccount));
    arguments->setString("userId", userId);
    arguments->set("onSuccess", VRDelegateChained::delegateWith(onSuccess));
    arguments->set("onFailure", VRDelegateChained::delegateWith(onFailure));
    bootstrap->performClassAction(
        platform::Selector::named("doBootstrapWithDeviceToken:forceCreateNewAccount:userId:onSucceededLoggingIn:onFailedLoggingIn:"),
        arguments.get());
}

// Sends the token request through the same list and dispatch as other requests. When the API makes
// no loader, nothing happens.
void VRProvider::retrieveRequestToken()
{
    if (platform::Ref<ZROAuthAPIRequestLoader> loader = m_pOAuthApi->createLoaderForRequestToken()) {
        // The token replies are read by the API itself; the loader only has to leave the list.
        loader->setOnSuccess(VRDelegate(m_pLink.get(), loaderFinished(), VRDelegate()));
        loader->setOnFailure(VRDelegate(m_pLink.get(), loaderFinished(), VRDelegate()));
        // Authentication is passed as false because true would make dispatch, finding no access
        // token, open the login flow for a request that is itself part of logging in.
        actionRequestWithLoader(*loader, 2, VRNotificationData::dataWithText("Starting Authentication", 2).get(), false);
    }
}

// As in retrieveRequestToken, the delegates are set first: actionRequestWithLoader chains the
// request in front of the failure delegate it finds, and one set later would displace it.
void VRProvider::retrieveAccessToken()
{
    if (platform::Ref<ZROAuthAPIRequestLoader> loader = m_pOAuthApi->createLoaderForAccessToken()) {
        loader->setOnSuccess(VRDelegate(m_pLink.get(), loaderFinished(), VRDelegate()));
        loader->setOnFailure(VRDelegate(m_pLink.get(), loaderFinished(), VRDelegate()));
        actionRequestWithLoader(*loader, 2, VRNotificationData::dataWithText("Finalizing Authentication", 2).get(), false);
    }
}

void VRProvider::_onReachabilityStatusChanged(platform::Object* status, platform::Object*)
{
    // Read and left alone: requests consult the watcher when they are dispatched.
    static_cast<void>(dynamic_cast<platform::Number*>(status));
}
