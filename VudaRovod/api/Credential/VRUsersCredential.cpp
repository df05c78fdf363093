// The linked credential's reply table and the display names of the credential types.
#include "Credential/VRUsersCredential.h"

#include "Credential/VRUsersCredentialService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;

constexpr VRKnownCredentialDisplayName kKnownCredentialDisplayNames[] = {
    {"twitter", "Twitter"},
    {"fbconnect", "Facebook"},
    {"http_basic", "Email & Password"},
};

} // namespace

const platform::ClassInfo& VRUsersCredential::staticClass()
{
    return platform::defineClassOnce<VRUsersCredential, VRResource>("VRUsersCredential", [](platform::ClassInfo& cls) {
        F::text<&VRUsersCredential::m_sCredentialType>(cls, "setCredentialType:");
        F::text<&VRUsersCredential::m_sCredentialProfilePictureUrl>(cls, "setCredentialProfilePictureUrl:");
        F::text<&VRUsersCredential::m_sProfilePictureUpdatedAt>(cls, "setProfilePictureUpdatedAt:");
        // Not the general truth value: the server writes "true" when the permission is granted.
        F::addSetter<&VRUsersCredential::m_bHasGlobalPermissions>(cls, "setHasGlobalPermissions:", [](bool& field, platform::Object* value) {
            const std::string* text = F::textOf(value);
            field = text != nullptr && *text == "true";
        });
        F::boolean<&VRUsersCredential::m_bIsLinked>(cls, "setIsLinked:");
    });
}

const VRResourceDataMap& VRUsersCredential::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("credential_type", "setCredentialType:", "");
        map.addField("profile_picture_url", "setCredentialProfilePictureUrl:", "");
        map.addField("profile_picture_updated_at", "setProfilePictureUpdatedAt:", "");
        map.addField("has_global_permissions", "setHasGlobalPermissions:", "");
        map.addField("is_linked", "setIsLinked:", "");
    });
}

const platform::ClassInfo* VRUsersCredential::getService() const
{
    return &VRUsersCredentialService::staticClass();
}

std::optional<std::string> VRUsersCredential::getDisplayNameForCredentialType(std::string_view credentialType)
{
    for (const VRKnownCredentialDisplayName& row : kKnownCredentialDisplayNames) {
        if (credentialType == row.m_sCredentialType)
            return std::string(row.m_sDisplayName);
    }
    return std::nullopt;
}
