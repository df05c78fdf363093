// A credential of the account (e-mail and password "http_basic", "twitter", "fbconnect") as the
// server describes it: the picture it would supply, whether it is linked and whether the player
// granted the network's broad permission; and the display names of the known types.
#pragma once

#include "Services/Bases/VRResource.h"

#include <optional>
#include <string>
#include <string_view>

class VRUsersCredential final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kHttpBasic = "http_basic";
    static constexpr const char* kTwitter = "twitter";
    static constexpr const char* kFacebook = "fbconnect";

    VRUsersCredential() = default;

    std::string getResourceName() const override { return "users_credential"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_users_credential_discovered"; }

    bool isHttpBasic() const { return m_sCredentialType == kHttpBasic; }
    bool isTwitter() const { return m_sCredentialType == kTwitter; }
    bool isFacebook() const { return m_sCredentialType == kFacebook; }

    // "Twitter", "Facebook" or "Email & Password" for "twitter", "fbconnect" and "http_basic";
    // none for any other type.
    static std::optional<std::string> getDisplayNameForCredentialType(std::string_view credentialType);

    std::optional<std::string> m_sCredentialType;              // "credential_type"
    std::optional<std::string> m_sCredentialProfilePictureUrl;  // "profile_picture_url"
    std::optional<std::string> m_sProfilePictureUpdatedAt;     // "profile_picture_updated_at"
    bool m_bHasGlobalPermissions = false;                      // "has_global_permissions": YES only for "true"
    bool m_bIsLinked = false;                                  // "is_linked"
};

// One row of the display-name table.
struct VRKnownCredentialDisplayName {
    const char* m_sCredentialType;
    const char* m_sDisplayName;
};
