// Cell descriptions.
#include "ControllerHelpers/VRTableSectionCellDescription.h"

#include "objects/ClassDefinition.h"

// Gives the cell description its runtime class record, with platform Object as the parent class.
const platform::ClassInfo& VRTableSectionCellDescription::staticClass()
{
    return platform::defineClassOnce<VRTableSectionCellDescription, platform::Object>("VRTableSectionCellDescription");
}
