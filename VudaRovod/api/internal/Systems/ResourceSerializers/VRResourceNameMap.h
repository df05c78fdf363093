// Resource names of a reply ("user", "achievement") to the classes that read them.
#pragma once

#include "Common/VRSmartObject.h"

#include "objects/Object.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class VRResourceNameMap : public VRSmartObject {
    VR_DECLARE_RTTI
public:
    VRResourceNameMap() = default;

    // Appends an entry; a name added twice keeps both, and lookups find the first.
    void addResource(std::string name, const platform::ClassInfo& cls);
    // The class of the first entry with that name, or null.
    const platform::ClassInfo* getTypeNamed(std::string_view name) const;
    size_t size() const { return m_resources.size(); }
    const std::vector<std::pair<std::string, const platform::ClassInfo*>>& entries() const { return m_resources; }

private:
    std::vector<std::pair<std::string, const platform::ClassInfo*>> m_resources;  // classes borrowed (static records)
};
