// Serializer keys.
#include "VRISerializerKey.h"

#include <cstdio>
#include <cstring>

// Orders and compares keys by value. Plain keys compare their text with strcmp, while hashed keys
// compare hashes and first hash the text of a key of another kind.
bool VRStringSerializerKey::equals(const VRISerializerKey* other) const
{
    return std::strcmp(m_sName.c_str(), other->getAsString()) == 0;
}

bool VRStringSerializerKey::lessthan(const VRISerializerKey* other) const
{
    return std::strcmp(m_sName.c_str(), other->getAsString()) < 0;
}

bool VRSdbmSerializerKey::equals(const VRISerializerKey* other) const
{
    const auto* sdbm = dynamic_cast<const VRSdbmSerializerKey*>(other);
    return sdbm ? m_hash == sdbm->m_hash : m_hash == VRSdbmHashedString(other->getAsString());
}

bool VRSdbmSerializerKey::lessthan(const VRISerializerKey* other) const
{
    const auto* sdbm = dynamic_cast<const VRSdbmSerializerKey*>(other);
    return sdbm ? m_hash < sdbm->m_hash : m_hash < VRSdbmHashedString(other->getAsString());
}

const char* VRSdbmSerializerKey::getAsString() const
{
    if (m_sText.empty()) {
        // Eight hexadecimal digits and the terminator are the most a 32-bit hash needs. Leading
        // zeros are not written, so 0x1f gives "1f".
        char text[9];
        std::snprintf(text, sizeof(text), "%x", m_hash.getHash());
        m_sText = text;
    }
    return m_sText.c_str();
}
