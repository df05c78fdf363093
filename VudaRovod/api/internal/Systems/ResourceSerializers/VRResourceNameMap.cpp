// The resource-name table.
#include "VRResourceNameMap.h"

// Appends name and class pairs and scans them in order for an exact match; it stores the address
// of cls, not a copy.
VR_IMPLEMENT_RTTI(VRResourceNameMap, VRSmartObject)

void VRResourceNameMap::addResource(std::string name, const platform::ClassInfo& cls)
{
    m_resources.emplace_back(std::move(name), &cls);
}

const platform::ClassInfo* VRResourceNameMap::getTypeNamed(std::string_view name) const
{
    for (const auto& [entryName, cls] : m_resources) {
        if (entryName == name)
            return cls;
    }
    return nullptr;
}
