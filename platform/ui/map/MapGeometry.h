// The arithmetic of the map: a region (a centre and a span of degrees), and the Web Mercator
// projection that lays the Earth out as a square world of worldSize points, west to east and
// north to south, from which the 256-point tiles are cut.
#pragma once

#include "location/Location.h"
#include "ui/Geometry.h"

namespace platform::ui {

struct MapSpan {
    double latitudeDelta = 0.0;   // degrees, north to south of the region
    double longitudeDelta = 0.0;  // degrees, west to east of the region
    friend bool operator==(const MapSpan&, const MapSpan&) = default;
};

struct MapRegion {
    Location center;
    MapSpan span;
    friend bool operator==(const MapRegion&, const MapRegion&) = default;
};

namespace mercator {

constexpr double kTileSize = 256.0;                  // points of one tile's side
constexpr double kMaxLatitude = 85.0511287798066;    // the square world's top and bottom, degrees

// The world's size at a zoom level (256 points at level 0, doubling with each level).
double worldSizeAtZoom(double zoom);
// The zoom level of a world size (fractional between levels).
double zoomOfWorldSize(double worldSize);

// A coordinate's place in a world of that size: x from 0 at 180 degrees west, y from 0 at the
// top (latitudes beyond kMaxLatitude are held at the edge).
double xOfLongitude(double longitude, double worldSize);
double yOfLatitude(double latitude, double worldSize);
Point pointOfCoordinate(const Location& coordinate, double worldSize);
// The way back: any x is wrapped into -180..180 degrees; y is held inside the world.
double longitudeOfX(double x, double worldSize);
double latitudeOfY(double y, double worldSize);
Location coordinateOfPoint(Point point, double worldSize);

// A longitude wrapped into -180 (inclusive) .. 180 (exclusive).
double wrapLongitude(double longitude);
// The signed east-west step from one longitude to another the short way round, -180..180.
double longitudeDifference(double from, double to);

} // namespace mercator
} // namespace platform::ui
