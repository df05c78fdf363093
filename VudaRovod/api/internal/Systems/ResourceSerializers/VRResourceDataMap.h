// One resource class's table from element names to the fields they fill: the setter that takes
// the value, the getter the writer reads (may be absent), and for nested resources their class
// or, for lists of resources, the array flag.
#pragma once

#include "Common/VRPointer.h"
#include "Common/VRSmartObject.h"

#include "objects/Object.h"
#include "objects/Selector.h"

#include <string>
#include <string_view>
#include <vector>

class VRResourceDataMap : public VRSmartObject {
    VR_DECLARE_RTTI
public:
    struct FieldDescription {
        std::string m_sElementName;
        platform::Selector m_setter;                      // takes the value (a String, a resource or an Array)
        platform::Selector m_getter;                      // null selector when the field is not written
        const platform::ClassInfo* m_pResourceClass = nullptr;  // nested resource class, borrowed; null otherwise
        bool m_bIsArray = false;                          // a list of resources of any known class
    };

    VRResourceDataMap() = default;

    // The body of a resource class's getDataMap(): the table build(VRResourceDataMap&) fills,
    // made on the first call and the same one on every later call.
    template <class Build>
    static const VRResourceDataMap& defineOnce(Build build)
    {
        static const VRPointer<VRResourceDataMap> s_pMap = [&] {
            VRPointer<VRResourceDataMap> map(new VRResourceDataMap);
            build(*map);
            return map;
        }();
        return *s_pMap;
    }

    // Selector names, such as "setName:" and "name"; an empty getter is none.
    void addField(std::string name, std::string_view setter, std::string_view getter);
    void addNestedResourceField(std::string name, std::string_view setter, std::string_view getter,
                                const platform::ClassInfo& cls);
    void addNestedResourceArrayField(std::string name, std::string_view setter, std::string_view getter);

    // The first description of that element name, or null.
    const FieldDescription* getFieldDescription(std::string_view name) const;
    const std::vector<FieldDescription>& fields() const { return m_fields; }

private:
    std::vector<FieldDescription> m_fields;  // in the order added
};
