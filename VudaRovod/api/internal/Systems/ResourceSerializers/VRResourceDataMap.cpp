// The per-class field table.
#include "VRResourceDataMap.h"

// Turns element names into accessor records for one resource class. The add methods differ in the
// class pointer and array flag they store, and the initialisers follow FieldDescription's member
// order, setter before getter.
VR_IMPLEMENT_RTTI(VRResourceDataMap, VRSmartObject)

void VRResourceDataMap::addField(std::string name, std::string_view setter, std::string_view getter)
{
    m_fields.push_back({std::move(name), platform::Selector::named(setter), platform::Selector::named(getter), nullptr, false});
}

void VRResourceDataMap::addNestedResourceField(std::string name, std::string_view setter, std::string_view getter,
                                               const platform::ClassInfo& cls)
{
    m_fields.push_back({std::move(name), platform::Selector::named(setter), platform::Selector::named(getter), &cls, false});
}

void VRResourceDataMap::addNestedResourceArrayField(std::string name, std::string_view setter, std::string_view getter)
{
    m_fields.push_back({std::move(name), platform::Selector::named(setter), platform::Selector::named(getter), nullptr, true});
}

// Linear scan, first match wins. The pointer aims into m_fields, so a later add can leave it
// dangling; finish adding before looking up.
const VRResourceDataMap::FieldDescription* VRResourceDataMap::getFieldDescription(std::string_view name) const
{
    for (const FieldDescription& field : m_fields) {
        if (field.m_sElementName == name)
            return &field;
    }
    return nullptr;
}
