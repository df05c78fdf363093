// The names a service's replies are read with, for tests and fuzz targets that read reply text
// without starting the client.
#pragma once

#include "Services/Bases/VRResource.h"
#include "VRResourceNameMap.h"

#include "Common/VRPointer.h"
#include "Kernel/Xml/VRXmlDocument.h"

#include "objects/Ref.h"

#include <string_view>
#include <vector>

namespace vrtest {

template <class Service>
VRPointer<VRResourceNameMap> knownResourcesOf()
{
    VRPointer<VRResourceNameMap> map(new VRResourceNameMap);
    platform::makeRef<Service>()->populateKnownResources(*map);
    return map;
}

// Reads the text as a reply with each of the maps and hands every series read to the visitor;
// text that is no XML document reads nothing.
template <class Visit>
void readWithEachMap(std::string_view text, const std::vector<VRPointer<VRResourceNameMap>>& maps, Visit&& visit)
{
    for (const VRPointer<VRResourceNameMap>& map : maps) {
        platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(text);
        if (!document)
            return;
        visit(*VRResource::resourcesFromXml(*document, *map));
    }
}

// The same, handing every object of each series read to `touch` before the series goes to
// `visit`.
template <class Touch, class Visit>
void readWithEachMap(std::string_view text, const std::vector<VRPointer<VRResourceNameMap>>& maps, Touch&& touch,
                     Visit&& visit)
{
    readWithEachMap(text, maps, [&](auto& series) {
        for (const platform::Ref<platform::Object>& object : series.objects())
            touch(object.get());
        visit(series);
    });
}

} // namespace vrtest
