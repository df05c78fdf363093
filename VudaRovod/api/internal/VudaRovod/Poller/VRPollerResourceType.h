// What a poller remembers of one registered resource class: the highest id seen and the
// resources the current poll brought.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"
#include "objects/Values.h"

#include <cstdint>
#include <string>

class VRPollerResourceType final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRPollerResourceType() = default;
    VRPollerResourceType(std::string name, std::string discoveryNotification);

    const std::string& name() const { return m_sName; }
    // "last_seen_<name>_id"
    const std::string& idParameterName() const { return m_sIdParameterName; }
    int64_t lastSeenId() const { return m_nLastSeenId; }
    void setLastSeenId(int64_t id) { m_nLastSeenId = id; }
    platform::Array& newResources() const { return *m_pNewResources; }
    const std::string& discoveryNotification() const { return m_sDiscoveryNotification; }

    // Appends the resource to the new list and raises the last seen id to its id (read as a
    // signed 64-bit number; text that is not one counts as 0) when that is higher.
    void addResource(platform::Ref<platform::Object> resource);
    // Starts a new list (the old one may still be held by a notification's receivers).
    void markNewResourcesOld();
    void clearLastSeenId() { m_nLastSeenId = 0; }
    void forceLastSeenId(int64_t id) { m_nLastSeenId = id; }

    // The id text as a signed 64-bit number: optional blanks and sign, then decimal digits; text
    // that is not such a number, or is out of range, gives 0.
    static int64_t parseId(const std::string& text);

private:
    std::string m_sName;
    std::string m_sIdParameterName;
    int64_t m_nLastSeenId = 0;  // highest id seen, 0 at start
    platform::Ref<platform::Array> m_pNewResources = platform::Array::make();
    std::string m_sDiscoveryNotification;
};
