// Type records and their repository.
#include "VRRTTI.h"

#include "VRAssert.h"

// Builds class records that point at a parent record and enter themselves, by hashed name, in one
// process-wide map. Kind tests follow the parent pointers, while a lookup by name hashes the text
// and searches the map. Records must outlive every use, since links and map hold plain pointers.
VRRTTI::VRRTTI(const char* name, const VRRTTI* parent, Factory factory)
    : m_sName(name), m_pParent(parent), m_hash(name), m_pFactory(factory)
{
    VR_ASSERT(parent != this);
    // Comes after the members are set, because registration reads the hash from this record.
    VRRTTIRepository::Instance()->RegisterType(this);
}

bool VRRTTI::isKindOf(const VRRTTI* type) const
{
    for (const VRRTTI* record = this; record; record = record->m_pParent)
        if (record == type)
            return true;
    return false;
}

VRRTTIRepository* VRRTTIRepository::Instance()
{
    // Created on first use so that records register whatever order static initialisers run in.
    static std::unique_ptr<VRRTTIRepository> sInstance(new VRRTTIRepository);
    return sInstance.get();
}

void VRRTTIRepository::RegisterType(const VRRTTI* type)
{
    m_types.emplace(type->getHash(), type);
}

const VRRTTI* VRRTTIRepository::getType(const VRSdbmHashedString& hash) const
{
    const auto it = m_types.find(hash);
    return it == m_types.end() ? nullptr : it->second;
}

const VRRTTI* VRRTTIRepository::getType(const char* name) const
{
    return getType(VRSdbmHashedString(name));
}
