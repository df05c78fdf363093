// The fields of a form: request parameter names (which may carry nested-name brackets) and the
// tags of the views that hold their values, in the order they are sent. Filled once by the
// form's populateViewDataMap: hook; duplicates are kept.
#pragma once

#include "Common/VRPointer.h"
#include "Common/VRSmartObject.h"

#include <string>
#include <vector>

class VRViewDataMap : public VRSmartObject {
    VR_DECLARE_RTTI
public:
    struct FieldReference {
        std::string name;  // request parameter name
        int tag = 0;       // tag of the view in the screen's view tree
    };

    void addFieldReference(std::string name, int tag) { m_fields.push_back({std::move(name), tag}); }
    const std::vector<FieldReference>& fields() const { return m_fields; }

private:
    std::vector<FieldReference> m_fields;
};
