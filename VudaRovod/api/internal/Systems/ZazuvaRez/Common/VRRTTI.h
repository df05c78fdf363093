// Run-time type records of the client's own classes, registered by hashed class name.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "VRSdbmHashedString.h"

class VRISerializer;

class VRRTTI {
public:
    using Factory = void* (*)(VRISerializer*);

    // Copies the name and registers the record; the parent is only pointed at, so it may
    // be a record that is not constructed yet.
    VRRTTI(const char* name, const VRRTTI* parent, Factory factory);
    VRRTTI(const VRRTTI&) = delete;
    VRRTTI& operator=(const VRRTTI&) = delete;

    const char* getName() const { return m_sName.c_str(); }
    const VRRTTI* getParent() const { return m_pParent; }
    const VRSdbmHashedString& getHash() const { return m_hash; }
    Factory getFactory() const { return m_pFactory; }

    // True when this record is `type` or descends from it along the parent chain.
    bool isKindOf(const VRRTTI* type) const;

private:
    std::string m_sName;
    const VRRTTI* m_pParent; // borrowed; static record of the parent class, null at the top
    VRSdbmHashedString m_hash;
    Factory m_pFactory;      // null for every class of this system
};

// The map from hashed class names to records.
class VRRTTIRepository {
public:
    static VRRTTIRepository* Instance();

    // A second record with the same hash is ignored: the first one stays.
    void RegisterType(const VRRTTI* type);
    const VRRTTI* getType(const VRSdbmHashedString& hash) const;
    const VRRTTI* getType(const char* name) const;

private:
    std::map<VRSdbmHashedString, const VRRTTI*> m_types; // records are static, borrowed
};

// Declares a class's record and its GetRTTI override.
#define VR_DECLARE_RTTI                                          \
public:                                                          \
    static const VRRTTI s_RTTI;                                  \
    const VRRTTI* GetRTTI() const override { return &s_RTTI; }   \
                                                                 \
private:

#define VR_IMPLEMENT_RTTI(Class, Parent) const VRRTTI Class::s_RTTI(#Class, &Parent::s_RTTI, nullptr);
