// The e-mail credential record's reply table (every field written back) and archive form.
#include "Credential/VRHttpBasicCredential.h"

#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Registers a setter and a getter for each field under names that getDataMap() repeats. The
// strings are the only link between the two lists, so they have to be changed together.
const platform::ClassInfo& VRHttpBasicCredential::staticClass()
{
    return platform::defineClassOnce<VRHttpBasicCredential, VRResource>("VRHttpBasicCredential", [](platform::ClassInfo& cls) {
        F::text<&VRHttpBasicCredential::m_sUserId>(cls, "setUserId:", "userId");
        F::text<&VRHttpBasicCredential::m_sEmail>(cls, "setEmail:", "email");
        F::text<&VRHttpBasicCredential::m_sCryptedPassword>(cls, "setCryptedPassword:", "cryptedPassword");
        F::text<&VRHttpBasicCredential::m_sSalt>(cls, "setSalt:", "salt");
        // The two flags use setter and getter names marked "AsString", because the table exchanges
        // text while the members are bools. The getters also start with "get", unlike those of the
        // text fields, and the rows below must spell them that way.
        F::boolean<&VRHttpBasicCredential::m_bRememberToken>(cls, "setRememberTokenAsString:", "getRememberTokenAsString");
        F::boolean<&VRHttpBasicCredential::m_bVerified>(cls, "setVerifiedAsString:", "getVerifiedAsString");
        // The four times are kept as the text received, with no conversion to a date, unlike the
        // last message time in VRConversation.
        F::text<&VRHttpBasicCredential::m_sRememberTokenExpiresAt>(cls, "setRememberTokenExpiresAt:", "rememberTokenExpiresAt");
        F::text<&VRHttpBasicCredential::m_sCreatedAt>(cls, "setCreatedAt:", "createdAt");
        F::text<&VRHttpBasicCredential::m_sUpdatedAt>(cls, "setUpdatedAt:", "updatedAt");
        F::text<&VRHttpBasicCredential::m_sLastLoginAt>(cls, "setLastLoginAt:", "lastLoginAt");
    });
}

// Each row names a getter as well as a setter, so a field can be written out under the element
// name it was read from. A row with an empty last column would lose that second direction.
const VRResourceDataMap& VRHttpBasicCredential::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("user_id", "setUserId:", "userId");
        map.addField("email", "setEmail:", "email");
        map.addField("crypted_password", "setCryptedPassword:", "cryptedPassword");
        map.addField("salt", "setSalt:", "salt");
        map.addField("remember_token", "setRememberTokenAsString:", "getRememberTokenAsString");
        map.addField("verified", "setVerifiedAsString:", "getVerifiedAsString");
        map.addField("remember_token_expires_at", "setRememberTokenExpiresAt:", "rememberTokenExpiresAt");
        map.addField("created_at", "setCreatedAt:", "createdAt");
        map.addField("updated_at", "setUpdatedAt:", "updatedAt");
        map.addField("last_login_at", "setLastLoginAt:", "lastLoginAt");
    });
}

// The user service is found by name in the registry, so this file needs none of its headers; the
// result is null while that class is not registered.
const platform::ClassInfo* VRHttpBasicCredential::getService() const
{
    return platform::ClassRegistry::instance().find("VRUserService");
}

// Archive keys follow the getter style, "userId", and not the element names, "user_id", so the
// stored form does not depend on the reply's. Each key has to match the one in initWithCoder().
void VRHttpBasicCredential::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject("resourceId", platform::String::make(resourceId()).get());
    coder.encodeObject("userId", F::boxedText(m_sUserId).get());
    coder.encodeObject("email", F::boxedText(m_sEmail).get());
    coder.encodeObject("cryptedPassword", F::boxedText(m_sCryptedPassword).get());
    coder.encodeObject("salt", F::boxedText(m_sSalt).get());
    // Flags are stored as real booleans here, not through the text form that the reply table uses.
    coder.encodeBool("rememberToken", m_bRememberToken);
    coder.encodeBool("verified", m_bVerified);
    coder.encodeObject("rememberTokenExpiresAt", F::boxedText(m_sRememberTokenExpiresAt).get());
    coder.encodeObject("createdAt", F::boxedText(m_sCreatedAt).get());
    coder.encodeObject("updatedAt", F::boxedText(m_sUpdatedAt).get());
    coder.encodeObject("lastLoginAt", F::boxedText(m_sLastLoginAt).get());
}

// Reads by key what encodeWithCoder() wrote and replaces every field. A new field has to be added
// in both methods, and also in staticClass() and getDataMap() if the server sends it.
bool VRHttpBasicCredential::initWithCoder(const platform::KeyedUnarchiver& coder)
{
    // The resource id belongs to the base class and is set through its setter; a missing one
    // becomes an empty string.
    setResourceId(coder.decodeString("resourceId").value_or(""));
    m_sUserId = coder.decodeString("userId");
    m_sEmail = coder.decodeString("email");
    m_sCryptedPassword = coder.decodeString("cryptedPassword");
    m_sSalt = coder.decodeString("salt");
    m_bRememberToken = coder.decodeBool("rememberToken");
    m_bVerified = coder.decodeBool("verified");
    m_sRememberTokenExpiresAt = coder.decodeString("rememberTokenExpiresAt");
    m_sCreatedAt = coder.decodeString("createdAt");
    m_sUpdatedAt = coder.decodeString("updatedAt");
    m_sLastLoginAt = coder.decodeString("lastLoginAt");
    // The result is true whatever was found, so callers that need a particular field must test it
    // themselves.
    return true;
}
