// One cell of a section described by its short cell name and the resource it shows: the rows of a
// single-resource screen's sections.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"

#include <string>

class VRTableSectionCellDescription final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRTableSectionCellDescription() = default;
    VRTableSectionCellDescription(std::string controllerName, platform::Ref<platform::Object> resource)
        : m_sControllerName(std::move(controllerName)), m_pResource(std::move(resource)) {}

    static platform::Ref<VRTableSectionCellDescription> cellController(std::string controllerName,
                                                                       platform::Ref<platform::Object> resource)
    {
        return platform::makeRef<VRTableSectionCellDescription>(std::move(controllerName), std::move(resource));
    }

    const std::string& controllerName() const { return m_sControllerName; }
    platform::Object* resource() const { return m_pResource.get(); }

private:
    std::string m_sControllerName;         // short cell name
    platform::Ref<platform::Object> m_pResource;  // usually a VRResource; may be null
};
