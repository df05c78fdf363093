// Service actions and their replies.
#include "VRService.h"

#include "Notifications/VRNotification.h"
#include "Notifications/VRNotificationData.h"
#include "Provider/VRProvider.h"
#include "Services/Bases/VRResource.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Common/VRLog.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "Kernel/Xml/VRXmlDocument.h"
#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

// Sends actions through the provider and turns each reply into a result list for the caller. The
// four verb methods all end in _performAction, which boxes the caller's two delegates and gives
// the provider a pair pointing back at this object; _onActionSucceeded and _onActionFailed unbox
// them and answer the caller. init has to run before a reply with a body arrives, since parsing
// reads the name map made there. Separately, requestIndex and requestShow reach a service through
// its class record alone, using actions registered by addIndexRequest and addShowRequest.
const platform::ClassInfo& VRService::staticClass()
{
    return platform::defineClassOnce<VRService, platform::Object>("VRService", [](platform::ClassInfo& cls) {
        // Both names must match the strings in _performAction letter for letter, because the
        // delegates find these methods by selector. The methods are virtual, so a subclass
        // override is reached through the same registration.
        cls.action<&VRService::_onActionSucceeded>("_onActionSucceeded:nextCall:")
            .action<&VRService::_onActionFailed>("_onActionFailed:nextCall:");
    });
}

const platform::ClassInfo& VRServiceCallbacks::staticClass()
{
    return platform::defineClassOnce<VRServiceCallbacks, platform::Object>("VRServiceCallbacks");
}

void VRService::init()
{
    m_pKnownResources = new VRResourceNameMap;
    // The map is filled here and not in the constructor because a virtual call made while the base
    // is being constructed would not reach the subclass's override.
    populateKnownResources(*m_pKnownResources);
}

void VRService::reportMissingOverride(const char* operation) const
{
    VRLog("Controller '%s' forgot to override '%s'", classInfo().name().c_str(), operation);
}

namespace {

// Holding the listener in a function-local static means it is constructed on first use, whatever
// the order in which other globals are initialised.
VRService::SentActionListener& sentActionListener()
{
    static VRService::SentActionListener s_listener;
    return s_listener;
}

// Registration and lookup share these two selectors, so the name an action is stored under cannot
// drift from the name it is called by.
const platform::Selector kIndexRequest = platform::Selector::named("getIndexOnSuccess:onFailure:");
const platform::Selector kShowRequest = platform::Selector::named("getShowWithId:onSuccess:onFailure:");

} // namespace

bool VRService::requestIndex(const platform::ClassInfo& serviceClass, const VRDelegate& onSuccess,
                             const VRDelegate& onFailure)
{
    // Checked before anything is boxed: on false, neither delegate is invoked, so the caller has
    // to act on the return value.
    if (!serviceClass.respondsToClassAction(kIndexRequest)) {
        VRLog("Controller '%s' forgot to override '%s'", serviceClass.name().c_str(), kIndexRequest.name());
        return false;
    }
    // The action receives a bare pointer, so this local reference keeps the box alive until
    // performClassAction returns.
    platform::Ref<VRServiceCallbacks> callbacks = platform::makeRef<VRServiceCallbacks>(onSuccess, onFailure);
    serviceClass.performClassAction(kIndexRequest, callbacks.get());
    return true;
}

bool VRService::requestShow(const platform::ClassInfo& serviceClass, const std::string& resourceId,
                            const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    if (!serviceClass.respondsToClassAction(kShowRequest)) {
        VRLog("Controller '%s' forgot to override '%s'", serviceClass.name().c_str(), kShowRequest.name());
        return false;
    }
    platform::Ref<platform::String> id = platform::String::make(resourceId);
    platform::Ref<VRServiceCallbacks> callbacks = platform::makeRef<VRServiceCallbacks>(onSuccess, onFailure);
    serviceClass.performClassAction(kShowRequest, id.get(), callbacks.get());
    return true;
}

void VRService::addIndexRequest(platform::ClassInfo& serviceClass, IndexRequest request)
{
    // The request is a plain function pointer captured by value. A first argument that is null or
    // not a VRServiceCallbacks makes the action do nothing, and the empty reference only satisfies
    // the action signature.
    serviceClass.addClassAction(kIndexRequest, [request](const platform::ClassInfo&, platform::Object* first, platform::Object*) {
        if (auto* callbacks = dynamic_cast<VRServiceCallbacks*>(first))
            request(callbacks->m_onSuccess, callbacks->m_onFailure);
        return platform::Ref<platform::Object>();
    });
}

void VRService::addShowRequest(platform::ClassInfo& serviceClass, ShowRequest request)
{
    serviceClass.addClassAction(kShowRequest, [request](const platform::ClassInfo&, platform::Object* first, platform::Object* second) {
        auto* id = dynamic_cast<platform::String*>(first);
        // The two arguments are treated differently: without callbacks the request is dropped,
        // while a null or non-String id still sends it with an empty id.
        if (auto* callbacks = dynamic_cast<VRServiceCallbacks*>(second))
            request(id != nullptr ? id->value() : std::string(), callbacks->m_onSuccess, callbacks->m_onFailure);
        return platform::Ref<platform::Object>();
    });
}

void VRService::setSentActionListener(SentActionListener listener)
{
    sentActionListener() = std::move(listener);
}

void VRService::populateKnownResources(VRResourceNameMap&)
{
    reportMissingOverride("populateKnownResources:");
}

platform::Ref<VRRequestHandle> VRService::getAction(const std::string& path, VRHttpNestedQueryStringWriter* parameters,
                                                    const VRDelegate& onSuccess, const VRDelegate& onFailure,
                                                    int requestType, VRNotificationData* notice)
{
    // The two trailing flags keep their declared defaults here, as in the other verb methods:
    // authentication is required and signing is not consumer-only. Code needing other values calls
    // _performAction directly.
    return _performAction(path, parameters, "GET", onSuccess, onFailure, requestType, notice);
}

platform::Ref<VRRequestHandle> VRService::postAction(const std::string& path, VRHttpNestedQueryStringWriter* parameters,
                                                     const VRDelegate& onSuccess, const VRDelegate& onFailure,
                                                     int requestType, VRNotificationData* notice)
{
    return _performAction(path, parameters, "POST", onSuccess, onFailure, requestType, notice);
}

platform::Ref<VRRequestHandle> VRService::putAction(const std::string& path, VRHttpNestedQueryStringWriter* parameters,
                                                    const VRDelegate& onSuccess, const VRDelegate& onFailure,
                                                    int requestType, VRNotificationData* notice)
{
    VRHttpNestedQueryStringWriter empty;
    return _performAction(path, parameters != nullptr ? parameters : &empty, "PUT", onSuccess, onFailure, requestType,
                          notice);
}

platform::Ref<VRRequestHandle> VRService::deleteAction(const std::string& path, VRHttpNestedQueryStringWriter* parameters,
                                                       const VRDelegate& onSuccess, const VRDelegate& onFailure,
                                                       int requestType, VRNotificationData* notice)
{
    VRHttpNestedQueryStringWriter empty;
    return _performAction(path, parameters != nullptr ? parameters : &empty, "DELETE", onSuccess, onFailure,
                          requestType, notice);
}

platform::Ref<VRRequestHandle> VRService::_performAction(const std::string& path, VRHttpNestedQueryStringWriter* parameters,
                                                         const std::string& httpMethod, const VRDelegate& onSuccess,
                                                         const VRDelegate& onFailure, int requestType,
                                                         VRNotificationData* notice, bool requiresAuthentication,
                                                         bool signWithConsumerOnly)
{
    // Tested first so that, with no provider, the listener is not told of an action that could
    // never be handed on.
    VRProvider* provider = VudaRovod::provider();
    if (provider == nullptr)
        return nullptr;
    std::vector<ZRURLRequestParameter> list;
    if (parameters != nullptr)
        list = parameters->getQueryParametersAsZRURLRequestParameters();
    // An empty std::function tests false, which is how setting null switches reporting off. The
    // listener runs before the provider decides, so an action it sees may still be refused.
    if (const SentActionListener& listener = sentActionListener())
        listener(SentAction{httpMethod, path, requestType, notice, requiresAuthentication});
    const platform::Ref<VRServiceCallbacks> callbacks = platform::makeRef<VRServiceCallbacks>(onSuccess, onFailure);
    // Resolved by name on the first call only, then shared by all services in the process.
    static const platform::Selector s_succeeded = platform::Selector::named("_onActionSucceeded:nextCall:");
    static const platform::Selector s_failed = platform::Selector::named("_onActionFailed:nextCall:");
    return provider->performAction(path, list, httpMethod, VRDelegate(this, s_succeeded, callbacks.get()),
                                   VRDelegate(this, s_failed, callbacks.get()), requestType, notice,
                                   requiresAuthentication, signWithConsumerOnly);
}

void VRService::_onActionSucceeded(platform::Object* loaderObject, platform::Object* next)
{
    auto* loader = dynamic_cast<ZROAuthAPIRequestLoader*>(loaderObject);
    auto* callbacks = dynamic_cast<VRServiceCallbacks*>(next);
    // With either argument missing or of another type, the method returns without invoking a
    // delegate.
    if (loader == nullptr || callbacks == nullptr)
        return;
    // A reply with no body at all (a 204, say) holds no resources; any other body must be a
    // well-formed document, never a success with part of a series.
    const std::string& body = loader->data();
    platform::Ref<VRPaginatedSeries> series;
    // An empty body and one of only blanks both give npos, so a body of "\r\n" yields an empty
    // series and counts as success. A body starting with one space and then an element gives 1 and
    // goes to the parser.
    if (body.find_first_not_of(" \t\r\n") == std::string::npos) {
        series = VRPaginatedSeries::paginatedSeries();
    } else {
        platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(body);
        if (!document) {
            // Returning here skips the default notice as well as the success delegate, so an
            // unreadable reply looks to the caller just like a failed request.
            callbacks->m_onFailure.invoke(nullptr);
            return;
        }
        series = VRResource::resourcesFromXml(*document, *m_pKnownResources);
    }
    // The status code is copied only when a URL response exists; otherwise the series keeps the
    // value it was made with.
    if (loader->oauthResponse().m_urlResponse)
        series->setHttpResponseStatusCode(loader->oauthResponse().statusCode());
    // Runs before the caller's delegate, so anything the delegate displays comes after the default
    // notice.
    VRNotification::sharedInstance().showDefaultNotice();
    callbacks->m_onSuccess.invoke(series.get());
}

// The loader is ignored and null is passed on, so the caller learns that the action failed but not
// why.
void VRService::_onActionFailed(platform::Object*, platform::Object* next)
{
    if (auto* callbacks = dynamic_cast<VRServiceCallbacks*>(next))
        callbacks->m_onFailure.invoke(nullptr);
}
