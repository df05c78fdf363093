// The queue the service assigns to this client for its presence session: the reply to a queue
// request holds one, and its name is what the session subscribes to.
#pragma once

#include "Services/Bases/VRResource.h"

#include <optional>
#include <string>

class VRPresenceQueue final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRPresenceQueue() = default;

    std::string getResourceName() const override { return "presence_queue"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    // Never announced: a queue only answers the service's own request.
    std::string getResourceDiscoveredNotification() const override { return ""; }

    const std::optional<std::string>& name() const { return m_sName; }
    void setName(std::optional<std::string> name) { m_sName = std::move(name); }

private:
    std::optional<std::string> m_sName;  // the destination to subscribe to; none when the reply had none
};
