// The activity poller.
#include "VRPoller.h"

#include "Provider/VRProvider.h"
#include "Services/Bases/VRResource.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Common/VRLog.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "Kernel/Xml/VRXmlDocument.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"

#include <algorithm>
#include <vector>

// Asks the provider for new resources at each heartbeat, sending the last seen id of every
// registered class, and announces what arrives through the notification center, one notification
// per class received. Classes have to be registered first, since the reply is parsed and sorted by
// that registration. One poll runs at a time: a call made meanwhile is remembered and run when the
// current one ends. Success, failure and a refused request all finish in _onPollComplete, which
// frees the poller for the next.
const char* const VRPollerNotificationKeyForResources = "VRPollerNotificationKeyResources";

const platform::ClassInfo& VRPoller::staticClass()
{
    return platform::defineClassOnce<VRPoller, platform::Object>("VRPoller", [](platform::ClassInfo& cls) {
        cls.action<&VRPoller::pollNow>("pollNow")
            .action<&VRPoller::_onSucceededDownloading>("_onSucceededDownloading:")
            .action<&VRPoller::_onFailedDownloading>("_onFailedDownloading");
    });
}

VRPoller::VRPoller(VRProvider* provider, std::string sourceUrl) : m_pProvider(provider), m_sSourceUrl(std::move(sourceUrl))
{
}

VRPoller::~VRPoller()
{
    stopPolling();
}

// Fills two tables: name to class, used to parse replies, and class to its record of new resources
// and last seen id. Registering a class again puts a fresh record in place of the old one.
bool VRPoller::registerResourceClass(const platform::ClassInfo& cls)
{
    if (!VRResource::isResourceClass(cls)) {
        VRLog("'%s' must derive from VRResource to be work with the Polling system.", cls.name().c_str());
        return false;
    }
    const std::string name = VRResource::resourceNameOfClass(cls);
    m_registeredResources.addResource(name, cls);
    m_chronologicalResourceTypes[&cls] =
        platform::makeRef<VRPollerResourceType>(name, VRResource::discoveredNotificationOfClass(cls));
    return true;
}

const platform::ClassInfo* VRPoller::getRegisteredResourceClassWithName(const std::string& name) const
{
    return m_registeredResources.getTypeNamed(name);
}

// Looks up the exact class, so a subclass of a registered class is not found through its base.
VRPollerResourceType* VRPoller::resourceTypeOf(const platform::ClassInfo& cls) const
{
    const auto found = m_chronologicalResourceTypes.find(&cls);
    return found != m_chronologicalResourceTypes.end() ? found->second.get() : nullptr;
}

void VRPoller::pollNow()
{
    // Leaves before touching the flags, so a tick without an authenticated user is dropped, not
    // queued.
    if (!m_pProvider || !m_pProvider->isAuthenticated())
        return;
    // The queue is a flag, not a count: three calls during one poll lead to a single poll after
    // it.
    if (m_bInPoll) {
        m_bQueuedPoll = true;
        return;
    }
    m_bQueuedPoll = false;
    m_bInPoll = true;
    VRHttpNestedQueryStringWriter writer;
    for (const auto& [cls, type] : m_chronologicalResourceTypes)
        writer.addAsciiParameter(type->idParameterName(), std::to_string(type->lastSeenId()));
    const platform::Ref<VRRequestHandle> handle = m_pProvider->performAction(
        m_sSourceUrl, writer.getQueryParametersAsZRURLRequestParameters(), "GET",
        VRDelegate(this, platform::Selector::named("_onSucceededDownloading:")),
        VRDelegate(this, platform::Selector::named("_onFailedDownloading")), 0, nullptr, true);
    // A refused poll (the service not approved, or disabled) would never complete and would
    // leave every later tick queueing behind it: complete it now, with nothing announced.
    if (!handle)
        _onPollComplete();
}

void VRPoller::_onSucceededDownloading(platform::Object* loaderObject, platform::Object*)
{
    // Observers run inside this method and could release the last outside reference; this one
    // keeps the poller alive until _onPollComplete is done with its members.
    const platform::Ref<VRPoller> keep(this);
    auto* loader = dynamic_cast<ZROAuthAPIRequestLoader*>(loaderObject);
    platform::Ref<VRXmlDocument> document = loader ? VRXmlDocument::xmlDocumentWithString(loader->data()) : nullptr;
    if (document) {
        platform::Ref<VRPaginatedSeries> series = VRResource::resourcesFromXml(*document, m_registeredResources);
        std::vector<VRPollerResourceType*> received;
        for (const platform::Ref<platform::Object>& resource : *series) {
            VRPollerResourceType* type = resourceTypeOf(resource->classInfo());
            if (type == nullptr)
                continue;
            type->addResource(resource);
            // Lists each type once, in order of first arrival: resources of classes A, B, A give
            // A, B, so A is announced once with both of its resources.
            if (std::find(received.begin(), received.end(), type) == received.end())
                received.push_back(type);
        }
        for (VRPollerResourceType* type : received) {
            platform::Ref<platform::Dictionary> userInfo = platform::Dictionary::make();
            userInfo->set(VRPollerNotificationKeyForResources, platform::Ref<platform::Object>(&type->newResources()));
            platform::NotificationCenter::defaultCenter().post(type->discoveryNotification(), nullptr, userInfo);
            // Follows the post because the notification carries the type's own list, which must
            // still hold the new resources when it is sent.
            type->markNewResourcesOld();
        }
    }
    _onPollComplete();
}

void VRPoller::_onFailedDownloading(platform::Object*, platform::Object*)
{
    const platform::Ref<VRPoller> keep(this);
    _onPollComplete();
}

void VRPoller::_onPollComplete()
{
    // Cleared before the queued poll starts; otherwise pollNow would see a poll still running and
    // only queue itself again.
    m_bInPoll = false;
    if (m_bQueuedPoll) {
        m_bQueuedPoll = false;
        pollNow();
    }
}

void VRPoller::changePollingFrequency(double seconds)
{
    // The old heartbeat goes first, so two never run side by side. Zero seconds then simply leaves
    // polling stopped.
    stopPolling();
    if (seconds != 0)
        m_pHeartbeat = VRTimerHeartbeat::scheduledTimerWithInterval(seconds, this, platform::Selector::named("pollNow"));
}

void VRPoller::resetToDefaultPollingFrequency()
{
    changePollingFrequency(static_cast<double>(VudaRovod::getPollingFrequencyDefault()));
}

// May be called repeatedly. It ends only the heartbeat: a request already under way still
// completes, and a queued poll still follows it.
void VRPoller::stopPolling()
{
    if (m_pHeartbeat) {
        m_pHeartbeat->invalidate();
        m_pHeartbeat = nullptr;
    }
}

double VRPoller::getPollingFrequency() const
{
    return m_pHeartbeat ? m_pHeartbeat->timeInterval() : 0.0;
}

void VRPoller::clearCacheForResourceClass(const platform::ClassInfo& cls)
{
    if (VRPollerResourceType* type = resourceTypeOf(cls)) {
        // Marking comes first so that the id set after it is the one the next poll sends. A class
        // that was never registered is ignored.
        type->markNewResourcesOld();
        type->clearLastSeenId();
    }
}

void VRPoller::clearCacheAndForceLastSeenId(int64_t id, const platform::ClassInfo& cls)
{
    if (VRPollerResourceType* type = resourceTypeOf(cls)) {
        type->markNewResourcesOld();
        type->forceLastSeenId(id);
    }
}
