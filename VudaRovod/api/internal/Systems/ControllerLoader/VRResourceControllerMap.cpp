// Resource classes to cell names.
#include "ControllerLoader/VRResourceControllerMap.h"

// Compares class records by address and stops at the first match, so a later row for the same
// class is never reached.
VR_IMPLEMENT_RTTI(VRResourceControllerMap, VRSmartObject)

std::optional<std::string> VRResourceControllerMap::getControllerName(const platform::ClassInfo& resourceClass) const
{
    for (const ResourceDescription& row : m_resources)
        if (row.resourceClass == &resourceClass)
            return row.controllerName;
    return std::nullopt;
}
