// Keys of the keyed serializers: a plain name, or the name's 32-bit sdbm hash.
#pragma once

#include <string>

#include "Common/VRPointer.h"
#include "Common/VRSdbmHashedString.h"

class VRISerializerKey : public VRSmartObject {
public:
    virtual bool equals(const VRISerializerKey* other) const = 0;
    virtual bool lessthan(const VRISerializerKey* other) const = 0;
    // Valid while the key lives.
    virtual const char* getAsString() const = 0;
};

// A key by name. The name is copied: scopes are opened under names made on the spot (a
// resource's name, a settings environment) that are gone before the scope closes.
class VRStringSerializerKey : public VRISerializerKey {
public:
    explicit VRStringSerializerKey(const char* name) : m_sName(name) {}

    bool equals(const VRISerializerKey* other) const override;
    bool lessthan(const VRISerializerKey* other) const override;
    const char* getAsString() const override { return m_sName.c_str(); }

private:
    std::string m_sName;
};

// A key by sdbm hash; its text is the hash in lowercase hexadecimal.
class VRSdbmSerializerKey : public VRISerializerKey {
public:
    explicit VRSdbmSerializerKey(const char* name) : m_hash(name) {}

    bool equals(const VRISerializerKey* other) const override;
    bool lessthan(const VRISerializerKey* other) const override;
    const char* getAsString() const override;
    const VRSdbmHashedString& getHash() const { return m_hash; }

private:
    VRSdbmHashedString m_hash;
    mutable std::string m_sText; // hexadecimal text, made on first request
};
