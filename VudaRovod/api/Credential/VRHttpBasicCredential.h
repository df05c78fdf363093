// The server's record of the e-mail credential of an account (what "http_basic_credentials"
// answers): its user, e-mail, the password's hash and salt, the remember-token state, whether it
// is verified and its dates. It can be archived with the keyed coder.
#pragma once

#include "Services/Bases/VRResource.h"

#include "coding/KeyedArchive.h"

#include <optional>
#include <string>

class VRHttpBasicCredential final : public VRResource, public platform::KeyedCoding {
    PLATFORM_OBJECT_CLASS()
public:
    VRHttpBasicCredential() = default;

    std::string getResourceName() const override { return "http_basic_credential"; }
    const VRResourceDataMap& getDataMap() const override;
    // VRUserService registers the class; found by name.
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    // The two truth values as written: "0" or "1".
    std::string getRememberTokenAsString() const { return m_bRememberToken ? "1" : "0"; }
    std::string getVerifiedAsString() const { return m_bVerified ? "1" : "0"; }

    // Keys "resourceId", "userId", "email", "cryptedPassword", "salt", "rememberToken",
    // "verified", "rememberTokenExpiresAt", "createdAt", "updatedAt", "lastLoginAt", in this order.
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(const platform::KeyedUnarchiver& coder) override;

    std::optional<std::string> m_sUserId;                  // "user_id"
    std::optional<std::string> m_sEmail;                   // "email"
    std::optional<std::string> m_sCryptedPassword;         // "crypted_password"
    std::optional<std::string> m_sSalt;                    // "salt"
    bool m_bRememberToken = false;                         // "remember_token"
    bool m_bVerified = false;                              // "verified"
    std::optional<std::string> m_sRememberTokenExpiresAt;  // "remember_token_expires_at"
    std::optional<std::string> m_sCreatedAt;               // "created_at"
    std::optional<std::string> m_sUpdatedAt;               // "updated_at"
    std::optional<std::string> m_sLastLoginAt;             // "last_login_at"
};
