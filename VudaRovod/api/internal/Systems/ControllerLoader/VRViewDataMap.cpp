// Form field tables.
#include "ControllerLoader/VRViewDataMap.h"

VR_IMPLEMENT_RTTI(VRViewDataMap, VRSmartObject)
