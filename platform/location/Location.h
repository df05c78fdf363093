// A position on the Earth and the great-circle distance between two, and an object box for it
// so that it can travel as an argument by name.
#pragma once

#include "objects/Object.h"

namespace platform {

struct Location {
    double latitude = 0.0;   // degrees, -90 (south) .. 90 (north)
    double longitude = 0.0;  // degrees, -180 (west) .. 180 (east)

    // Metres along the surface of a sphere of the Earth's mean radius (haversine formula).
    double distanceTo(const Location& other) const;
    static constexpr double kEarthRadiusMetres = 6371008.8;

    friend bool operator==(const Location&, const Location&) = default;
};

class LocationValue final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    LocationValue() = default;
    explicit LocationValue(Location location) : m_location(location) {}
    const Location& location() const { return m_location; }
    std::string description() const override;

private:
    Location m_location;
};

} // namespace platform
