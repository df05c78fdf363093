// Invitations to a game: the game's invite definition (texts, icon, parameters for sender and
// receiver) and an invite as sent or received.
#pragma once

#include "Services/Bases/VRResource.h"
#include "USer/VRUser.h"

#include <optional>
#include <string>

// The texts an invite definition and an invite both carry.
struct VRInviteTexts {
    std::optional<std::string> m_sClientApplicationName;  // "client_application_name"
    std::optional<std::string> m_sClientApplicationID;    // "client_application_id"
    std::optional<std::string> m_sInviteIdentifier;       // "invite_identifier"
    std::optional<std::string> m_sSenderParameter;        // "sender_parameter"
    std::optional<std::string> m_sReceiverParameter;      // "receiver_parameter"
    std::optional<std::string> m_sInviteIconURL;          // "invite_icon_url"
    std::optional<std::string> m_sDeveloperMessage;       // "developer_message"
    std::optional<std::string> m_sReceiverNotification;   // "receiver_notification"
    std::optional<std::string> m_sSenderNotification;     // "sender_notification"
};

class VRInviteDefinition final : public VRResource, public VRInviteTexts {
    PLATFORM_OBJECT_CLASS()
public:
    VRInviteDefinition() = default;

    std::string getResourceName() const override { return "invite_definition"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    std::optional<std::string> m_sSenderIncentiveText;     // "sender_incentive_text"
    std::optional<std::string> m_sSuggestedSenderMessage;  // "suggested_sender_message"
};

class VRInvite final : public VRResource, public VRInviteTexts {
    PLATFORM_OBJECT_CLASS()
public:
    VRInvite() = default;

    std::string getResourceName() const override { return "invite"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    platform::Ref<VRUser> m_pSenderUser;        // "sender"
    platform::Ref<VRUser> m_pReceiverUser;      // "receiver"
    std::optional<std::string> m_sUserMessage;  // "user_message", the sender's own words
    std::optional<std::string> m_sState;        // "state"
};
