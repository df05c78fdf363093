// Great-circle distances.
#include "location/Location.h"

#include "objects/ClassDefinition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace platform {

// Haversine formula: h is the squared half chord between the points on a unit sphere, and twice
// its arcsine is the central angle.
double Location::distanceTo(const Location& other) const
{
    const double toRadians = std::numbers::pi / 180.0;
    const double phi1 = latitude * toRadians;
    const double phi2 = other.latitude * toRadians;
    const double dPhi = (other.latitude - latitude) * toRadians;
    // Needs no wrapping at the date line: from 179 to -179 the difference is -358, and sin² of
    // -179 degrees equals sin² of 1.
    const double dLambda = (other.longitude - longitude) * toRadians;
    const double s1 = std::sin(dPhi / 2);
    const double s2 = std::sin(dLambda / 2);
    // Clamped: rounding may push the term of two antipodes a hair above 1.
    const double h = std::clamp(s1 * s1 + std::cos(phi1) * std::cos(phi2) * s2 * s2, 0.0, 1.0);
    return 2 * kEarthRadiusMetres * std::asin(std::sqrt(h));
}

const ClassInfo& LocationValue::staticClass()
{
    return defineClassOnce<LocationValue, Object>("LocationValue");
}

std::string LocationValue::description() const
{
    char text[80];
    // Signs are printed for positives too: 1.5 and -2 give "<+1.500000, -2.000000>"; text beyond
    // 79 characters is cut.
    std::snprintf(text, sizeof text, "<%+.6f, %+.6f>", m_location.latitude, m_location.longitude);
    return text;
}

} // namespace platform
