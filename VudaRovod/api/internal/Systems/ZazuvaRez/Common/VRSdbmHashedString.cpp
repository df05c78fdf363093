// The shared null hash.
#include "VRSdbmHashedString.h"

const VRSdbmHashedString VRSdbmHashedString::sNullHash;
