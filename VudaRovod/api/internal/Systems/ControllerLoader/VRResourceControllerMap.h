// Which cell a paged list shows for each resource class: rows of (resource class, short cell
// name) in the order added; the first row of exactly the class wins (a subclass of a listed
// class is not listed).
#pragma once

#include "Common/VRPointer.h"
#include "Common/VRSmartObject.h"
#include "objects/Object.h"

#include <optional>
#include <string>
#include <vector>

class VRResourceControllerMap : public VRSmartObject {
    VR_DECLARE_RTTI
public:
    struct ResourceDescription {
        const platform::ClassInfo* resourceClass = nullptr;  // a resource class record (lives until exit)
        std::string controllerName;                           // short cell name
    };

    void addResource(const platform::ClassInfo& resourceClass, std::string controllerName)
    {
        m_resources.push_back({&resourceClass, std::move(controllerName)});
    }
    // The first row's name for exactly this class, or nothing.
    std::optional<std::string> getControllerName(const platform::ClassInfo& resourceClass) const;
    const std::vector<ResourceDescription>& resources() const { return m_resources; }

private:
    std::vector<ResourceDescription> m_resources;
};
