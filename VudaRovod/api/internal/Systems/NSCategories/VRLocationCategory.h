// The distance between two locations. The platform has one distance call on every system
// version, so the newer and the older call give the same answer here.
#pragma once

#include "location/Location.h"

namespace VRLocationCategory {

// Metres along the Earth's surface from one location to the other.
double VRdistanceFromLocation(const platform::Location& from, const platform::Location& to);

} // namespace VRLocationCategory
