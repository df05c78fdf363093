// Web Mercator, longitudes and tile names, each against a formula written another way.
#include "ui/map/MapGeometry.h"
#include "ui/map/MapGestures.h"
#include "ui/map/MapTiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace platform::ui {
namespace {

constexpr double kPi = std::numbers::pi;

// The slippy-map tile of a coordinate in its usual textbook form (asinh of the tangent).
std::pair<int, int> textbookTile(double latitude, double longitude, int zoom)
{
    const double n = std::exp2(zoom);
    const double phi = latitude * kPi / 180.0;
    return {static_cast<int>(std::floor((longitude + 180.0) / 360.0 * n)),
            static_cast<int>(std::floor((1.0 - std::asinh(std::tan(phi)) / kPi) / 2.0 * n))};
}

TEST(MapMercator, TilesOfCoordinatesMatchTheTextbookFormula)
{
    struct Place {
        double latitude, longitude;
    };
    const Place places[] = {{52.5, 13.4},  {-33.87, 151.21}, {0.0001, -0.0001}, {-0.0001, 0.0001}, {64.1, -21.9},
                            {-54.8, -68.3}, {85.0, 179.99},  {-85.0, -179.99}, {37.77, -122.42},  {1.29, 103.85}};
    for (const Place& place : places)
        for (int zoom : {0, 1, 3, 7, 12, 17}) {
            SCOPED_TRACE(testing::Message() << place.latitude << "," << place.longitude << " z" << zoom);
            const double world = mercator::worldSizeAtZoom(zoom);
            const Point at = mercator::pointOfCoordinate({place.latitude, place.longitude}, world);
            const auto [column, row] = textbookTile(place.latitude, place.longitude, zoom);
            EXPECT_EQ(static_cast<int>(std::floor(at.x / mercator::kTileSize)), column);
            EXPECT_EQ(static_cast<int>(std::floor(at.y / mercator::kTileSize)), row);
        }
}

TEST(MapMercator, PointsGoBackToTheirCoordinates)
{
    for (double latitude = -85.0; latitude <= 85.0; latitude += 8.5)
        for (double longitude = -179.5; longitude < 180.0; longitude += 29.5) {
            const double world = mercator::worldSizeAtZoom(11.3);
            const Location back = mercator::coordinateOfPoint(mercator::pointOfCoordinate({latitude, longitude}, world), world);
            EXPECT_NEAR(back.latitude, latitude, 1e-9);
            EXPECT_NEAR(back.longitude, longitude, 1e-9);
        }
    // The equator and the prime meridian cross in the world's middle; the poles are held at its edges.
    EXPECT_DOUBLE_EQ(mercator::yOfLatitude(0, 512), 256);
    EXPECT_DOUBLE_EQ(mercator::xOfLongitude(0, 512), 256);
    EXPECT_NEAR(mercator::yOfLatitude(90, 512), 0, 1e-9);
    EXPECT_NEAR(mercator::yOfLatitude(-90, 512), 512, 1e-9);
    EXPECT_NEAR(mercator::latitudeOfY(0, 512), mercator::kMaxLatitude, 1e-9);
}

TEST(MapMercator, LongitudesWrapAndDifferTheShortWayRound)
{
    struct Row {
        double from, to, difference;
    };
    const Row rows[] = {{0, 10, 10},     {10, 0, -10},     {179, -179, 2},  {-179, 179, -2},
                        {0.5, -0.5, -1}, {-170, 170, -20}, {90, -90, -180}, {0, 360, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to);
        EXPECT_NEAR(mercator::longitudeDifference(row.from, row.to), row.difference, 1e-12);
    }
    EXPECT_DOUBLE_EQ(mercator::wrapLongitude(180), -180);
    EXPECT_DOUBLE_EQ(mercator::wrapLongitude(-180), -180);
    EXPECT_DOUBLE_EQ(mercator::wrapLongitude(190), -170);
    EXPECT_DOUBLE_EQ(mercator::wrapLongitude(-540.5), 179.5);
}

TEST(MapTiles, TheTemplateNamesEachTile)
{
    EXPECT_EQ(mapTileUrl("http://127.0.0.1:8/tiles/{z}/{x}/{y}.png", {3, 4, 2}), "http://127.0.0.1:8/tiles/3/4/2.png");
    EXPECT_EQ(mapTileUrl("{x}-{y}-{z}/{z}", {12, 0, 4095}), "0-4095-12/12");
    EXPECT_EQ(mapTileUrl("plain", {1, 1, 1}), "plain");
}

TEST(MapTiles, TheCacheLetsTheLeastRecentlyUsedGo)
{
    MapTileCache& cache = MapTileCache::shared();
    cache.clear();
    const uint8_t rgba[4] = {1, 2, 3, 255};
    const Ref<Image> image = Image::fromRgba(1, 1, rgba);
    for (size_t i = 0; i < MapTileCache::kCapacity; ++i)
        cache.insert("t" + std::to_string(i), image);
    EXPECT_TRUE(cache.find("t0"));  // used again: the oldest is now t1
    cache.insert("new", image);
    EXPECT_EQ(cache.size(), MapTileCache::kCapacity);
    EXPECT_TRUE(cache.find("t0"));
    EXPECT_FALSE(cache.find("t1"));
    EXPECT_TRUE(cache.find("new"));
    cache.clear();
}

TEST(MapGesturesTest, OneFingerDragsAfterItsSlopAndKeepsTheMapUnderIt)
{
    MapGestures gestures;
    gestures.begin(1, {100, 100});
    EXPECT_EQ(gestures.move(1, {104, 100}).drag, (Point{0, 0}));  // within the slop: maybe a tap
    const MapGestures::Step first = gestures.move(1, {130, 90});
    EXPECT_EQ(first.drag, (Point{30, -10}));  // from where it went down
    EXPECT_EQ(gestures.move(1, {140, 95}).drag, (Point{10, 5}));
    const MapGestures::Step last = gestures.end(1, {140, 95});
    EXPECT_TRUE(last.bEnded);
    EXPECT_FALSE(last.bTap);
}

TEST(MapGesturesTest, AStillFingerTapsAndAPinchScalesAboutItsMidpointWhichDragsTheMap)
{
    MapGestures gestures;
    gestures.begin(7, {50, 60});
    const MapGestures::Step tap = gestures.end(7, {53, 62});
    EXPECT_TRUE(tap.bTap);
    EXPECT_FALSE(tap.bEnded);
    EXPECT_EQ(tap.about, (Point{53, 62}));

    // The first finger is down; the window measures the pinch (40 points apart, then 80).
    gestures.begin(1, {100, 100});
    const MapGestures::Step spread = gestures.pinch(2.0, {140, 100});
    EXPECT_DOUBLE_EQ(spread.scale, 2.0);
    EXPECT_EQ(spread.about, (Point{140, 100}));
    EXPECT_EQ(spread.drag, (Point{0, 0}));
    const MapGestures::Step along = gestures.pinch(1.0, {160, 90});  // the midpoint moves
    EXPECT_EQ(along.drag, (Point{20, -10}));
    EXPECT_FALSE(along.bEnded);
    const MapGestures::Step after = gestures.end(1, {100, 100});
    EXPECT_FALSE(after.bTap);  // a pinch never ends in a tap
    EXPECT_TRUE(after.bEnded);

    // A second finger down makes no tap either, even without a pinch.
    gestures.begin(1, {100, 100});
    gestures.begin(2, {140, 100});
    gestures.end(2, {140, 100});
    EXPECT_FALSE(gestures.end(1, {100, 100}).bTap);

    // A pinch with no finger down (the mouse wheel's) ends at once and drags nothing.
    const MapGestures::Step wheel = gestures.pinch(0.8, {10, 20});
    EXPECT_DOUBLE_EQ(wheel.scale, 0.8);
    EXPECT_EQ(wheel.drag, (Point{0, 0}));
    EXPECT_TRUE(wheel.bEnded);
    EXPECT_FALSE(wheel.bTap);
}

} // namespace
} // namespace platform::ui
