// A notice the server puts between the resources of a reply ("server_notification"): shown at
// once over the game, never part of the result.
#pragma once

#include "Services/Bases/VRResource.h"

#include <optional>
#include <string>

class VRServerNotification final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kResourceName = "server_notification";
    static constexpr const char* kDiscoveredNotification = "vudarovod_server_notification_received";

    VRServerNotification() = default;

    std::string getResourceName() const override { return kResourceName; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override { return nullptr; }
    std::string getResourceDiscoveredNotification() const override { return kDiscoveredNotification; }

    // Each from the child element named in the comment; none when absent or empty.
    std::optional<std::string> m_sShowDefaultNotification;  // "showDefaultNotification" (kept, not used)
    std::optional<std::string> m_sText;                     // "text"
    std::optional<std::string> m_sDetail;                   // "detail"
    std::optional<std::string> m_sBackgroundDefaultImage;   // "backDefaultImage": a bundle image name
    std::optional<std::string> m_sBackgroundImage;          // "backImage": a URL
    std::optional<std::string> m_sIconDefaultImage;         // "iconDefaultImage": a bundle image name
    std::optional<std::string> m_sIconImage;                // "iconImage": a URL
    std::optional<std::string> m_sStatusDefaultImage;       // "statusDefaultImage": a bundle image name
    std::optional<std::string> m_sStatusImage;              // "statusImage": a URL
    std::optional<std::string> m_sScore;                    // "score"
    std::optional<std::string> m_sInputTab;                 // "inputTab"
    std::optional<std::string> m_sInputControllerName;      // "inputControllerName"
};
