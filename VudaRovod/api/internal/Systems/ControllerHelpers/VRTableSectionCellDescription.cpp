// Cell descriptions.
#include "ControllerHelpers/VRTableSectionCellDescription.h"

const platform::ClassInfo& VRTableSectionCellDescription::staticClass()
{
    static const platform::ClassInfo& s_class = *platform::ClassInfo::define<VRTableSectionCellDescription>(
        "VRTableSectionCellDescription", platform::Object::staticClass());
    return s_class;
}
