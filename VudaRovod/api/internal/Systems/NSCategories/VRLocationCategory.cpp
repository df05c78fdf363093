// The distance between two locations.
#include "NSCategories/VRLocationCategory.h"

namespace VRLocationCategory {

double VRdistanceFromLocation(const platform::Location& from, const platform::Location& to)
{
    return from.distanceTo(to);
}

} // namespace VRLocationCategory
