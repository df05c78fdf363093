// The names a service's replies are read with, for tests and fuzz targets that read reply text
// without starting the client.
#pragma once

#include "VRResourceNameMap.h"

#include "Common/VRPointer.h"

#include "objects/Ref.h"

namespace vrtest {

template <class Service>
VRPointer<VRResourceNameMap> knownResourcesOf()
{
    VRPointer<VRResourceNameMap> map(new VRResourceNameMap);
    platform::makeRef<Service>()->populateKnownResources(*map);
    return map;
}

} // namespace vrtest
