// The map of nearby scores: its arithmetic as tables against formulas written independently
// (the zoom's spans, the query radius, the distance units, the box across the 180th meridian and
// the border distance), the pins and their badges and texts, the zoom to the player (and none to
// 0, 0 without a place), the refresh button's rules, its query, and pin views reused while panning.
#include "GameProfileTestSupport.h"

#include "PageControllers/HighScore/Map/VRHighScoreAnnotation.h"
#include "PageControllers/HighScore/Map/VRHighScoreAnnotationView.h"
#include "PageControllers/HighScore/Map/VRHighScoreMapViewController.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "USer/VRUser.h"
#include "VRLocation.h"
#include "VRPaginatedSeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>

using platform::Location;
using platform::Ref;
using platform::makeRef;
using platform::ui::MapSpan;

namespace vrtest {
namespace {

// Great-circle metres on the sphere of the Earth's mean radius, by the spherical law of cosines
// (the code under test uses the haversine form).
double cosineLawMetres(const Location& a, const Location& b)
{
    const double k = std::numbers::pi / 180.0;
    const double c = std::sin(a.latitude * k) * std::sin(b.latitude * k) +
                     std::cos(a.latitude * k) * std::cos(b.latitude * k) * std::cos((b.longitude - a.longitude) * k);
    return 6371008.8 * std::acos(std::clamp(c, -1.0, 1.0));
}

class HighScoreMapTest : public SentActionsTest {
protected:
    void SetUp() override
    {
        SentActionsTest::SetUp();
        m_pWindow->setFrame({0, 0, 320, 480});
    }
    void TearDown() override
    {
        VudaRovod::setUserLocation(nullptr);
        SentActionsTest::TearDown();
    }

    static void placePlayer(Location where)
    {
        Ref<VRLocation> tracker = makeRef<VRLocation>();
        tracker->didUpdateToLocation(where);
        VudaRovod::setUserLocation(tracker.get());
    }

    Ref<VRHighScoreMapViewController> page()
    {
        Ref<platform::ui::ViewController> loaded = VRControllerLoader::load("Mapping", nullptr);
        Ref<VRHighScoreMapViewController> made(dynamic_cast<VRHighScoreMapViewController*>(loaded.get()));
        EXPECT_NE(made, nullptr);
        if (!made)
            return made;
        made->setLeaderboard("5");
        made->view()->setFrame({0, 0, 320, 416});
        m_pWindow->addSubview(made->view());
        m_pWindow->layoutIfNeeded();
        return made;
    }

    static Ref<VRHighScore> score(const char* user, int rank, int64_t points, Location where)
    {
        Ref<VRHighScore> made = makeRef<VRHighScore>();
        made->setResourceId(std::string("5-") + user);
        made->m_nRank = rank;
        made->m_nScore = points;
        made->m_fLatitude = where.latitude;
        made->m_fLongitude = where.longitude;
        made->m_pUser = makeRef<VRUser>();
        made->m_pUser->setResourceId(user);
        made->m_pUser->setName(std::string(user == std::string("42") ? "Aster" : "Ann"));
        return made;
    }

    static Ref<VRPaginatedSeries> reply(const std::vector<Ref<VRHighScore>>& scores)
    {
        Ref<VRPaginatedSeries> series = makeRef<VRPaginatedSeries>();
        for (const Ref<VRHighScore>& each : scores)
            series->addObject(each);
        return series;
    }

    // The page's map moved so that its centre lies where it is asked to, told as a drag.
    static void panTo(VRHighScoreMapViewController& shown, Location where)
    {
        platform::ui::MapView& map = *shown.mapView();
        const platform::ui::Point at = map.convertCoordinateToPoint(where, &map);
        map.panBy(map.bounds().midX() - at.x, map.bounds().midY() - at.y);
        shown.regionDidChangeAnimated(map, false);
    }
};

TEST_F(HighScoreMapTest, TheZoomSpansEveryScoreFromTheCentreEvenAcrossTheEquatorAndTheMeridians)
{
    struct Row {
        const char* what;
        Location centre;
        std::vector<Location> places;
    };
    const Row rows[] = {
        {"all at the centre", {52.5, 13.4}, {{52.5, 13.4}, {52.5, 13.4}}},
        {"north and east", {52.5, 13.4}, {{53.0, 13.4}, {52.5, 14.9}}},
        {"across the equator", {1.0, 20.0}, {{-1.0, 20.0}, {0.5, 20.0}}},
        {"across the prime meridian", {51.5, 0.3}, {{51.5, -0.4}}},
        {"across the 180th meridian", {-17.0, 179.5}, {{-17.0, -179.25}}},
        {"south and west", {-33.9, 151.2}, {{-34.9, 150.0}, {-33.0, 151.3}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        double north = 0, east = 0;
        for (const Location& place : row.places) {
            north = std::max(north, std::fabs(place.latitude - row.centre.latitude));
            double step = std::fmod(std::fabs(place.longitude - row.centre.longitude), 360.0);
            east = std::max(east, std::min(step, 360.0 - step));
        }
        const MapSpan span = VRHighScoreMapViewController::spansAround(row.centre, row.places);
        EXPECT_NEAR(span.latitudeDelta, north > 1e-12 ? 2 * north + 0.001 : 0.5, 1e-9);
        EXPECT_NEAR(span.longitudeDelta, east > 1e-12 ? 2 * east + 0.001 : 0.5, 1e-9);
        // Every place lies inside the region about the centre.
        for (const Location& place : row.places) {
            EXPECT_LE(std::fabs(place.latitude - row.centre.latitude), span.latitudeDelta / 2);
            EXPECT_LE(std::fabs(platform::ui::mercator::longitudeDifference(row.centre.longitude, place.longitude)),
                      span.longitudeDelta / 2);
        }
    }
}

TEST_F(HighScoreMapTest, TheZoomGrowsOnlyWhereAPinWouldNotShowWhole)
{
    const platform::ui::Size map{320, 416};
    struct Row {
        const char* what;
        MapSpan reach;  // the farthest score from the centre, degrees
        bool grows;     // in latitude and in longitude
    };
    const Row rows[] = {
        {"every score at the centre", {0.0, 0.0}, false},
        {"spread about both ways", {0.4, 0.7}, true},
        {"spread north only", {0.4, 0.0}, true},
        {"a few metres apart: the margin leaves room", {0.0005, 0.0002}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto spanOf = [](double d) { return d == 0.0 ? 0.5 : 2 * d + 0.001; };
        const MapSpan asked{spanOf(row.reach.latitudeDelta), spanOf(row.reach.longitudeDelta)};
        const MapSpan shown = VRHighScoreMapViewController::withRoomForPins(asked, row.reach, map);
        // The farthest pin's place stands this many points inside the map's edge.
        const auto inside = [](double span, double d, double points) { return (span / 2 - d) / span * points; };
        const double north = inside(shown.latitudeDelta, row.reach.latitudeDelta, map.height);
        const double east = inside(shown.longitudeDelta, row.reach.longitudeDelta, map.width);
        EXPECT_GE(north, 34 - 1e-9);
        EXPECT_GE(east, 34 - 1e-9);
        if (row.grows) {
            // Just enough: the pin stands exactly 34 points in where its axis grew.
            EXPECT_NEAR(row.reach.latitudeDelta > 0 ? north : 34.0, 34.0, 1e-9);
            EXPECT_NEAR(row.reach.longitudeDelta > 0 ? east : 34.0, 34.0, 1e-9);
        } else {
            EXPECT_EQ(shown, asked);
        }
    }
    // Along an axis without spread the span stays, whatever the other does.
    EXPECT_EQ(VRHighScoreMapViewController::withRoomForPins({0.801, 0.5}, {0.4, 0.0}, map).longitudeDelta, 0.5);
    // A map too small for the room keeps the spans.
    EXPECT_EQ(VRHighScoreMapViewController::withRoomForPins({0.801, 1.401}, {0.4, 0.7}, {60, 416}).longitudeDelta, 1.401);
}

TEST_F(HighScoreMapTest, EveryScoreAtThePlayersPlaceZoomsToHalfADegree)
{
    placePlayer({52.5, 13.4});
    Ref<VRHighScoreMapViewController> shown = page();
    ASSERT_NE(shown, nullptr);
    shown->getScores();
    shown->loadAnnotationsFromHighScores(reply({score("101", 1, 1500, {52.5, 13.4}), score("42", 2, 1200, {52.5, 13.4})}).get());
    m_loop.run(0.5);
    // What the same map shows when asked for half a degree each way about the player.
    platform::Ref<platform::ui::MapView> same = platform::ui::View::make<platform::ui::MapView>(shown->mapView()->frame());
    same->setRegion({{52.5, 13.4}, {0.5, 0.5}}, false);
    const platform::ui::MapRegion expected = same->region();
    const platform::ui::MapRegion region = shown->mapView()->region();
    EXPECT_NEAR(region.center.latitude, 52.5, 1e-9);
    EXPECT_NEAR(region.center.longitude, 13.4, 1e-9);
    EXPECT_NEAR(region.span.latitudeDelta, expected.span.latitudeDelta, 1e-9);
    EXPECT_NEAR(region.span.longitudeDelta, expected.span.longitudeDelta, 1e-9);
    EXPECT_NEAR(std::min(region.span.latitudeDelta, region.span.longitudeDelta), 0.5, 1e-4) << "the tighter side is half a degree";
}

TEST_F(HighScoreMapTest, TheQueryRadiusIsAQuarterMoreThanTheBorderDistanceAndAtLeastOneMile)
{
    for (double miles : {0.0, 0.1, 0.39, 0.4, 0.79, 0.81, 1.0, 1.19, 1.21, 7.5, 10.0, 80.4, 99.99, 1234.5}) {
        const double quarterMore = miles + miles / 4;
        const int expected = std::max(1, static_cast<int>(std::floor(quarterMore + 0.5)));
        EXPECT_EQ(VRHighScoreMapViewController::radiusForBorderDistance(miles), expected) << miles;
    }
}

TEST_F(HighScoreMapTest, DistancesShowInKilometresOrMilesWithOneDecimal)
{
    for (double metres : {0.0, 149.0, 1609.344, 12345.0, 99'950.0, 2'500'000.0}) {
        char kms[64], miles[64];
        std::snprintf(kms, sizeof kms, " [%.1f kms]", metres / 1000);
        std::snprintf(miles, sizeof miles, " [%.1f miles]", metres * 0.000621371);
        EXPECT_EQ(VRHighScoreAnnotation::distanceText(metres, 0), kms);
        EXPECT_EQ(VRHighScoreAnnotation::distanceText(metres, 1), kms);
        EXPECT_EQ(VRHighScoreAnnotation::distanceText(metres, 2), miles);
    }
    EXPECT_EQ(VRHighScoreAnnotation::distanceText(12345, 0), " [12.3 kms]");
    EXPECT_EQ(VRHighScoreAnnotation::distanceText(1609.344, 2), " [1.0 miles]");
}

TEST_F(HighScoreMapTest, TheBoxTestHoldsAcrossThe180thMeridian)
{
    struct Row {
        Location southWest, northEast, point;
        bool inside;
    };
    const Row rows[] = {
        {{50, 10}, {55, 15}, {52, 12}, true},
        {{50, 10}, {55, 15}, {52, 15}, false},       // on an edge: outside
        {{50, 10}, {55, 15}, {55, 12}, false},
        {{50, 10}, {55, 15}, {52, 16}, false},
        {{-20, 178}, {-15, -178}, {-17, 179.9}, true},  // across the meridian, west of it
        {{-20, 178}, {-15, -178}, {-17, -179.9}, true}, // just east of it
        {{-20, 178}, {-15, -178}, {-17, 178.01}, true}, // just east of the western edge
        {{-20, 178}, {-15, -178}, {-17, 0}, false},
        {{-20, 178}, {-15, -178}, {-14, 179}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(VRHighScoreMapViewController::boxContains(row.southWest, row.northEast, row.point), row.inside)
            << row.point.latitude << "," << row.point.longitude;
    // The corners of a region over the meridian are named in -180..180.
    const platform::ui::MapRegion over{{-17, 179.5}, {2, 3}};
    EXPECT_NEAR(VRHighScoreMapViewController::northEastOf(over).longitude, -179.0, 1e-9);
    EXPECT_NEAR(VRHighScoreMapViewController::southWestOf(over).longitude, 178.0, 1e-9);
}

TEST_F(HighScoreMapTest, TheBorderDistanceIsTheNearerOfTheNorthAndEastEdgesInMiles)
{
    Ref<VRHighScoreMapViewController> shown = page();
    ASSERT_NE(shown, nullptr);
    for (const Location& centre : {Location{52.5, 13.4}, Location{0, 0}, Location{-60, 179.9}}) {
        shown->mapView()->setRegion({centre, {0.4, 0.4}}, false);
        shown->setBoundaryCoordinates();
        const platform::ui::MapRegion region = shown->mapView()->region();
        const Location north{centre.latitude + region.span.latitudeDelta / 2, centre.longitude};
        const Location east{centre.latitude, centre.longitude + region.span.longitudeDelta / 2};
        const double miles = std::min(cosineLawMetres(centre, north), cosineLawMetres(centre, east)) * 0.000621371;
        EXPECT_NEAR(shown->smallestBoarderDistance(), miles, miles * 1e-6);
        EXPECT_NEAR(shown->locationOfCenter()->latitude, centre.latitude, 1e-9);
        EXPECT_NEAR(shown->boundaryCoordNE().latitude, centre.latitude + region.span.latitudeDelta / 2, 1e-9);
    }
}

TEST_F(HighScoreMapTest, TheFirstReplyPinsTheScoresAndZoomsToThePlayer)
{
    placePlayer({52.5, 13.4});
    Ref<VRHighScoreMapViewController> shown = page();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title(), "Near Me");
    ASSERT_NE(shown->findMeButton(), nullptr);
    EXPECT_EQ(shown->findMeButton()->titleForState(0), "Find Me");
    ASSERT_NE(shown->refreshButton(), nullptr);
    EXPECT_TRUE(shown->refreshButton()->isHidden());
    EXPECT_EQ(shown->refreshButton()->superview(), shown->mapView());
    m_sent.clear();
    shown->getScores();
    EXPECT_EQ(m_sent, std::vector<std::string>{"GET client_applications/@me/high_scores.xml"});
    EXPECT_FALSE(shown->receivedScores());

    shown->loadAnnotationsFromHighScores(reply({score("101", 1, 1500, {52.6, 13.5}), score("42", 2, 1200, {52.5, 13.4}),
                                                score("102", 12, 900, {52.1, 13.0})})
                                             .get());
    EXPECT_TRUE(shown->receivedScores());
    ASSERT_EQ(shown->annotations().size(), 3u);
    EXPECT_EQ(shown->annotations()[1].get(), shown->annotationForUser());
    // Badges: the rank 1 to 9, else "-".
    EXPECT_EQ(shown->annotations()[0]->rankBadge()->valueLabel()->text(), "1");
    EXPECT_EQ(shown->annotationForUser()->rankBadge()->valueLabel()->text(), "2");
    EXPECT_EQ(shown->annotations()[2]->rankBadge()->valueLabel()->text(), "-");
    EXPECT_TRUE(shown->annotationForUser()->isPlayersPin());
    EXPECT_FALSE(shown->annotations()[0]->isPlayersPin());
    // Texts, in kilometres.
    VudaRovod::setUserDistanceUnit(0);
    char ann[64];
    std::snprintf(ann, sizeof ann, "Ann [%.1f kms]", platform::Location{52.5, 13.4}.distanceTo({52.6, 13.5}) / 1000);
    EXPECT_EQ(shown->annotations()[0]->title(), ann);
    EXPECT_EQ(shown->annotations()[0]->subtitle(), "Rank in area 1. 1500");
    // Zoomed to the player's pin, spanning every score.
    const platform::ui::MapRegion region = shown->mapView()->region();
    EXPECT_NEAR(region.center.latitude, 52.5, 1e-9);
    EXPECT_NEAR(region.center.longitude, 13.4, 1e-9);
    EXPECT_GE(region.span.latitudeDelta, 2 * 0.4 + 0.001 - 1e-9);
    EXPECT_GE(region.span.longitudeDelta, 2 * 0.4 + 0.001 - 1e-9);
    EXPECT_EQ(shown->dontShowit(), 3);
    EXPECT_FALSE(shown->zoomToLocation());
    m_loop.run(0.5);
    for (const Ref<VRHighScoreAnnotation>& pin : shown->annotations()) {
        const platform::ui::Point at = shown->mapView()->convertCoordinateToPoint(pin->coordinate(), shown->mapView());
        // Whole: the picture and the badge too.
        EXPECT_TRUE(shown->mapView()->bounds().insetBy(30, 30).contains(at)) << pin->title();
        EXPECT_NE(shown->mapView()->viewForAnnotation(pin.get()), nullptr);
    }
}

TEST_F(HighScoreMapTest, ScoresAcrossTheEquatorAndThePrimeMeridianStayInView)
{
    placePlayer({0.2, -0.3});
    Ref<VRHighScoreMapViewController> shown = page();
    ASSERT_NE(shown, nullptr);
    shown->getScores();
    // The first score sets the query's centre far from the player: the spans are measured from
    // the player's pin, where the map centres.
    shown->loadAnnotationsFromHighScores(reply({score("101", 1, 1500, {-0.4, 0.5}), score("102", 2, 1400, {0.3, -0.2})}).get());
    m_loop.run(0.5);
    for (const Ref<VRHighScoreAnnotation>& pin : shown->annotations()) {
        const platform::ui::Point at = shown->mapView()->convertCoordinateToPoint(pin->coordinate(), shown->mapView());
        EXPECT_TRUE(shown->mapView()->bounds().contains(at)) << pin->coordinate().latitude << "," << pin->coordinate().longitude;
    }
}

TEST_F(HighScoreMapTest, WithoutAPlaceOrAScoreTheMapDoesNotZoomToTheOrigin)
{
    Ref<VRHighScoreMapViewController> shown = page();
    ASSERT_NE(shown, nullptr);
    shown->mapView()->setRegion({{52.5, 13.4}, {5, 5}}, false);
    const platform::ui::MapRegion before = shown->mapView()->region();
    shown->getScores();
    shown->loadAnnotationsFromHighScores(reply({}).get());
    m_loop.run(0.5);
    EXPECT_EQ(shown->mapView()->region(), before);
    EXPECT_TRUE(shown->zoomToLocation());  // the next reply with a place zooms
    // The player's pin has no place of its own: it is not put at 0, 0.
    EXPECT_FALSE(shown->annotationForUser()->hasCoordinate());
    EXPECT_TRUE(shown->mapView()->annotations().empty());
    EXPECT_EQ(shown->annotationForUser()->title(), VudaRovod::lastLoggedInUserName().value_or(""));
    EXPECT_EQ(shown->annotationForUser()->subtitle(), "No Score");
    EXPECT_EQ(shown->annotationForUser()->rankBadge()->valueLabel()->text(), "-");
    // Without a place, a score's pin has no distance to tell either; the map centres on the
    // first score, the query's centre.
    shown->getScores();
    shown->loadAnnotationsFromHighScores(reply({score("101", 3, 1500, {48.85, 2.35})}).get());
    EXPECT_EQ(shown->annotations()[0]->title(), "Ann");
    EXPECT_NEAR(shown->mapView()->region().center.latitude, 48.85, 1e-9);
}

TEST_F(HighScoreMapTest, TheRefreshButtonWaitsOutTheZoomAndSmallMovesThenAsksForThePartInView)
{
    placePlayer({52.5, 13.4});
    Ref<VRHighScoreMapViewController> shown = page();
    ASSERT_NE(shown, nullptr);
    shown->getScores();
    shown->loadAnnotationsFromHighScores(reply({score("42", 1, 1500, {52.5, 13.4}), score("101", 2, 1400, {52.7, 13.6})}).get());
    m_loop.run(0.5);  // the zoom's end is the first of the three changes kept quiet
    EXPECT_EQ(shown->dontShowit(), 2);
    EXPECT_TRUE(shown->refreshButton()->isHidden());
    // Far moves right after the zoom still keep it hidden, twice.
    panTo(*shown, {40.0, 13.4});
    panTo(*shown, {30.0, 13.4});
    EXPECT_TRUE(shown->refreshButton()->isHidden());
    EXPECT_EQ(shown->dontShowit(), 0);
    // Back near the last query's centre, a small move keeps it hidden ...
    shown->setBoundaryCoordinates();
    const Location centre = *shown->locationOfCenter();
    panTo(*shown, {centre.latitude + 0.01, centre.longitude});
    EXPECT_TRUE(shown->refreshButton()->isHidden());
    EXPECT_EQ(shown->dontShowit(), -1);
    // ... and a move out of the stored box shows it.
    panTo(*shown, {centre.latitude + 3, centre.longitude});
    EXPECT_FALSE(shown->refreshButton()->isHidden());
    EXPECT_TRUE(shown->refreshButton()->isEnabled());
    // Zoomed out by more than half again: shown too, even at the same centre.
    panTo(*shown, centre);
    shown->mapView()->zoomBy(0.5, {160, 208});
    shown->regionDidChangeAnimated(*shown->mapView(), false);
    EXPECT_FALSE(shown->refreshButton()->isHidden());

    // Refreshed far from the player: the player's pin is out of view, so "no".
    panTo(*shown, {centre.latitude + 3, centre.longitude});
    EXPECT_EQ(shown->refreshMapMode(), "no");
    m_sent.clear();
    shown->_clickedRefresh();
    EXPECT_EQ(m_sent, std::vector<std::string>{"GET client_applications/@me/high_scores.xml"});
    EXPECT_TRUE(shown->refreshButton()->isHidden());
    EXPECT_FALSE(shown->receivedScores());
    EXPECT_NEAR(shown->locationOfCenter()->latitude, centre.latitude + 3, 1e-6);
    // Back over the player, whose pin stands at the player's place: "location".
    panTo(*shown, {52.5, 13.4});
    EXPECT_EQ(shown->refreshMapMode(), "location");
}

TEST_F(HighScoreMapTest, APlayerScoreAwayFromThePlayersPlaceAsksWithModeScore)
{
    placePlayer({52.5, 13.4});
    Ref<VRHighScoreMapViewController> shown = page();
    ASSERT_NE(shown, nullptr);
    shown->getScores();
    shown->loadAnnotationsFromHighScores(reply({score("42", 1, 1500, {52.45, 13.35})}).get());
    m_loop.run(0.5);
    EXPECT_EQ(shown->refreshMapMode(), "score");
}

TEST_F(HighScoreMapTest, PinViewsAreReusedWhilePanningAndTheCalloutOpensTheProfile)
{
    placePlayer({0, 0});
    Ref<VRHighScoreMapViewController> shown = page();
    ASSERT_NE(shown, nullptr);
    shown->getScores();
    std::vector<Ref<VRHighScore>> scores = {score("42", 1, 2000, {0, 0})};
    for (int i = 1; i <= 8; ++i) {
        Ref<VRHighScore> other = score("101", i + 1, 2000 - i, {0, i * 0.05});
        other->setResourceId("s" + std::to_string(i));
        scores.push_back(other);
    }
    shown->loadAnnotationsFromHighScores(reply(scores).get());
    m_loop.run(0.5);
    platform::ui::MapView& map = *shown->mapView();
    // Zoomed in so that only a few pins show at once, then along the row and back.
    map.setRegion({{0, 0}, {0.02, 0.02}}, false);
    std::set<const platform::ui::MapAnnotationView*> views;
    for (int step = 0; step < 24; ++step) {
        map.panBy(step < 12 ? -80 : 80, 0);
        for (const Ref<VRHighScoreAnnotation>& pin : shown->annotations())
            if (const platform::ui::MapAnnotationView* view = map.viewForAnnotation(pin.get())) {
                views.insert(view);
                EXPECT_NE(dynamic_cast<const VRHighScoreAnnotationView*>(view), nullptr);
                EXPECT_EQ(view->reuseIdentifier(), "HighScoreAnnotationView");
                // One badge, its own pin's, whichever pins the view showed before.
                int badges = 0;
                for (const Ref<platform::ui::View>& part : view->subviews())
                    badges += dynamic_cast<VRBadgeView*>(part.get()) != nullptr ? 1 : 0;
                EXPECT_EQ(badges, 1);
                EXPECT_EQ(pin->rankBadge()->superview(), view);
            }
    }
    EXPECT_LE(views.size(), 4u);  // nine pins, a few views
    // The player's pin again: its callout's right accessory opens the profile (no page here to
    // push onto, so only the callout's texts are checked).
    map.setRegion({{0, 0}, {0.02, 0.02}}, false);
    map.selectAnnotation(shown->annotationForUser(), false);
    ASSERT_NE(map.calloutView(), nullptr);
    EXPECT_EQ(map.calloutView()->subtitleLabel()->text(), "Rank in area 1. 2000");
    auto* pinView = dynamic_cast<VRHighScoreAnnotationView*>(map.viewForAnnotation(shown->annotationForUser()));
    ASSERT_NE(pinView, nullptr);
    EXPECT_EQ(map.calloutView()->leftAccessory(), pinView->profilePictureView());
    EXPECT_EQ(pinView->mapImageView()->frame(), (platform::ui::Rect{-15, -15, 30, 30}));
    EXPECT_EQ(shown->annotationForUser()->rankBadge()->superview(), pinView);
}

} // namespace
} // namespace vrtest
