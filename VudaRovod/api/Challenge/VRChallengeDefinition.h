// A game's challenge definition as the server lists it: its name, game, icon and whether a
// recipient may try more than once.
#pragma once

#include "Services/Bases/VRResource.h"

#include <optional>
#include <string>

class VRChallengeDefinition final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRChallengeDefinition() = default;

    std::string getResourceName() const override { return "challenge_definition"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_challenge_definition_discovered"; }

    std::optional<std::string> m_sTitle;                // "name"
    std::optional<std::string> m_sClientApplicationId;  // "client_application_id"
    std::optional<std::string> m_sIconUrl;              // "image_url"
    bool m_bMultiAttempt = false;                       // "multi_attempt", written 0 or 1
};
