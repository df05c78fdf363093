// Asks the server at a fixed interval what happened since it last asked, for the registered
// resource classes, and announces each class's new resources by its discovery notification
// (user information: the list under VRPollerNotificationKeyForResources).
#pragma once

#include "Poller/VRPollerResourceType.h"

#include "Common/VRCallbackable.h"
#include "VRResourceNameMap.h"
#include "VRTimerHeartbeat.h"

#include "objects/Object.h"
#include "objects/Ref.h"

#include <map>
#include <string>

class VRProvider;

extern const char* const VRPollerNotificationKeyForResources;  // "VRPollerNotificationKeyResources"

class VRPoller final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    VRPoller() = default;
    // The provider is retained; the path is relative to the server URL.
    VRPoller(VRProvider* provider, std::string sourceUrl);
    // Stops the timer.
    ~VRPoller() override;

    // A resource class: its name, and a fresh per-class state replacing an earlier one. Any other
    // class is a programming error, reported and refused (false).
    bool registerResourceClass(const platform::ClassInfo& cls);
    const platform::ClassInfo* getRegisteredResourceClassWithName(const std::string& name) const;
    VRPollerResourceType* resourceTypeOf(const platform::ClassInfo& cls) const;

    // Polls now, unless nobody is logged in (nothing happens) or a poll is outstanding (one more
    // poll is queued to follow it, however often this is asked meanwhile).
    void pollNow();
    // Stops polling; an interval above 0 (seconds) then polls at every tick of a repeating timer.
    void changePollingFrequency(double seconds);
    void resetToDefaultPollingFrequency();
    void stopPolling();
    // The timer's interval in seconds, 0 while stopped.
    double getPollingFrequency() const;
    bool isPolling() const { return m_bInPoll; }
    bool isPollQueued() const { return m_bQueuedPoll; }

    void clearCacheForResourceClass(const platform::ClassInfo& cls);
    void clearCacheAndForceLastSeenId(int64_t id, const platform::ClassInfo& cls);

    void _onSucceededDownloading(platform::Object* loader, platform::Object* userParam);
    void _onFailedDownloading(platform::Object* loader, platform::Object* userParam);
    void _onPollComplete();

    bool canReceiveCallbacksNow() const override { return true; }

private:
    platform::Ref<VRProvider> m_pProvider;
    VRResourceNameMap m_registeredResources;  // resource name to class
    std::map<const platform::ClassInfo*, platform::Ref<VRPollerResourceType>> m_chronologicalResourceTypes;
    platform::Ref<VRTimer> m_pHeartbeat;      // null while stopped
    bool m_bInPoll = false;                   // a poll request is outstanding
    bool m_bQueuedPoll = false;               // another poll was asked for meanwhile
    std::string m_sSourceUrl;
};
