// Web Mercator and the wrapping of longitudes.
#include "ui/map/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::ui::mercator {

namespace {
// Converts between degrees and points of a square world by plain formulas without any state. The
// same worldSize must be used both ways, and it must be above zero because the way back divides by
// it.
constexpr double kPi = std::numbers::pi;
constexpr double kDegrees = kPi / 180.0;
} // namespace

double worldSizeAtZoom(double zoom)
{
    return kTileSize * std::exp2(zoom);
}

double zoomOfWorldSize(double worldSize)
{
    return std::log2(worldSize / kTileSize);
}

// Not wrapped: 190 degrees lands just beyond the right edge, and longitudeOfX turns that x into
// -170.
double xOfLongitude(double longitude, double worldSize)
{
    return (longitude + 180.0) / 360.0 * worldSize;
}

double yOfLatitude(double latitude, double worldSize)
{
    const double held = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * kDegrees;
    // The equator gives tan(45 degrees) = 1 and a logarithm of 0, so half the world's size; at
    // kMaxLatitude the logarithm reaches pi and y is 0.
    return (0.5 - std::log(std::tan(kPi / 4.0 + held / 2.0)) / (2.0 * kPi)) * worldSize;
}

Point pointOfCoordinate(const Location& coordinate, double worldSize)
{
    return {xOfLongitude(coordinate.longitude, worldSize), yOfLatitude(coordinate.latitude, worldSize)};
}

double longitudeOfX(double x, double worldSize)
{
    return wrapLongitude(x / worldSize * 360.0 - 180.0);
}

double latitudeOfY(double y, double worldSize)
{
    const double share = std::clamp(y / worldSize, 0.0, 1.0);
    return std::atan(std::sinh(kPi * (1.0 - 2.0 * share))) / kDegrees;
}

Location coordinateOfPoint(Point point, double worldSize)
{
    return {latitudeOfY(point.y, worldSize), longitudeOfX(point.x, worldSize)};
}

double wrapLongitude(double longitude)
{
    double wrapped = std::fmod(longitude + 180.0, 360.0);
    // fmod keeps the sign of its input. From 170 to -170 the step is -340: fmod(-160, 360) stays
    // -160, becomes 200, and the result is 20 degrees east.
    if (wrapped < 0.0)
        wrapped += 360.0;
    return wrapped - 180.0;
}

double longitudeDifference(double from, double to)
{
    return wrapLongitude(to - from);
}

} // namespace platform::ui::mercator
