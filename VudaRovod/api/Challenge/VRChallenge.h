// A challenge as sent: its text, the hidden text the game attached, the sender's message, where
// its data can be fetched, its definition and its sender.
#pragma once

#include "Challenge/VRChallengeDefinition.h"
#include "Services/Bases/VRResource.h"
#include "USer/VRUser.h"

#include <optional>
#include <string>

class VRChallenge final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRChallenge() = default;

    std::string getResourceName() const override { return "challenge"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_challenge_discovered"; }

    // The data address names data: set, not empty and not "/empty.blob" (the server's address of
    // no data).
    bool usesChallengeData() const;

    std::optional<std::string> m_sChallengeDescription;           // "description"
    std::optional<std::string> m_sHiddenText;                     // "hidden_text"
    std::optional<std::string> m_sUserMessage;                    // "user_message"
    std::optional<std::string> m_sChallengeDataUrl;               // "user_data_url", relative to the API host
    platform::Ref<VRChallengeDefinition> m_pChallengeDefinition;  // "challenge_definition"
    platform::Ref<VRUser> m_pChallenger;                          // "user", the sender
};
