// Type records of the plain HTTP service's observer and request container.
#include "Http/VRHttpServiceObserver.h"

const VRRTTI VRHttpServiceObserver::s_RTTI("VRHttpServiceObserver", &VRSmartObject::s_RTTI, nullptr);
const VRRTTI VRHttpServiceRequestContainer::s_RTTI("VRHttpServiceRequestContainer", &VRSmartObject::s_RTTI, nullptr);
