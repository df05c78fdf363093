// The map view on a fake clock in a window: regions and their animation, conversions, drags,
// double taps and pinches, annotation views (made, put aside and reused while panning), the
// callout and its accessory, tiles through the scripted URL loader, and the grid.
#include "ui/map/MapView.h"

#include "FakeUiLoop.h"
#include "UiTestSupport.h"

#include "events/HostEvent.h"
#include "location/Location.h"
#include "objects/ClassDefinition.h"
#include "ui/Button.h"
#include "ui/Window.h"
#include "url/FakeUrlLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace platform::ui {
namespace {

class Place final : public MapAnnotation {
    PLATFORM_OBJECT_CLASS()
public:
    Place() = default;
    Place(Location where, std::string title, std::string subtitle = {})
        : m_where(where), m_sTitle(std::move(title)), m_sSubtitle(std::move(subtitle)) {}
    Location coordinate() const override { return m_where; }
    std::string title() const override { return m_sTitle; }
    std::string subtitle() const override { return m_sSubtitle; }

private:
    Location m_where;
    std::string m_sTitle;
    std::string m_sSubtitle;
};

const ClassInfo& Place::staticClass()
{
    return platform::defineClassOnce<Place, MapAnnotation>("MapTestPlace");
}

// Makes pins of one identifier, reusing what the map put aside; writes the calls down.
class Recorder final : public MapViewDelegate {
public:
    Ref<MapAnnotationView> viewForAnnotation(MapView& map, MapAnnotation& annotation) override
    {
        Ref<MapAnnotationView> view = map.dequeueReusableAnnotationView("pin");
        if (view) {
            ++reused;
        } else {
            ++made;
            view = MapAnnotationView::make(&annotation, "pin");
            const uint8_t rgba[4 * 4] = {200, 0, 0, 255, 200, 0, 0, 255, 200, 0, 0, 255, 200, 0, 0, 255};
            view->setImage(Image::fromRgba(2, 2, rgba));
            view->setCanShowCallout(true);
            view->setRightCalloutAccessoryView(Button::withType(ButtonType::DetailDisclosure).get());
        }
        return view;
    }
    void regionDidChangeAnimated(MapView&, bool bAnimated) override { changes.push_back(bAnimated); }
    void didFinishLoadingMap(MapView&) override { ++loaded; }
    void calloutAccessoryControlTapped(MapView&, MapAnnotationView& view, Control&) override
    {
        tapped.push_back(view.annotation() != nullptr ? view.annotation()->title() : "?");
    }

    int made = 0;
    int reused = 0;
    int loaded = 0;
    std::vector<bool> changes;
    std::vector<std::string> tapped;
};

class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pMap->setFrame({0, 0, 300, 200});
        m_pMap->setDelegate(&m_delegate);
        m_pWindow->addSubview(m_pMap.get());
        m_pWindow->layoutIfNeeded();
    }
    void TearDown() override
    {
        m_pMap->setDelegate(nullptr);
        m_pMap->removeFromSuperview();
        MapTileCache::shared().clear();
    }
    void tap(Point at, int count = 1)
    {
        m_pWindow->touchDown(at, count);
        m_pWindow->touchUp(at);
    }
    void drag(Point from, Point to)
    {
        m_pWindow->touchDown(from);
        for (int i = 1; i <= 5; ++i)
            m_pWindow->touchMove({from.x + (to.x - from.x) * i / 5.0, from.y + (to.y - from.y) * i / 5.0});
        m_pWindow->touchUp(to);
    }

    vrtest::FakeUiLoop m_loop;
    Recorder m_delegate;
    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<MapView> m_pMap = makeRef<MapView>();
};

TEST_F(MapViewTest, ARegionIsShownWholeAndAsLargeAsTheBoundsAllow)
{
    struct Row {
        Location centre;
        MapSpan span;
    };
    const Row rows[] = {{{52.5, 13.4}, {0.5, 0.5}}, {{0.0, 0.0}, {4.001, 1.0}}, {{-33.9, 151.2}, {0.02, 3.0}},
                        {{10, 179.9}, {1.0, 2.0}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.centre.latitude << "," << row.centre.longitude);
        m_pMap->setRegion({row.centre, row.span}, false);
        const MapRegion shown = m_pMap->region();
        EXPECT_NEAR(shown.center.latitude, row.centre.latitude, 1e-9);
        EXPECT_NEAR(shown.center.longitude, row.centre.longitude, 1e-9);
        EXPECT_GE(shown.span.latitudeDelta, row.span.latitudeDelta - 1e-9);
        EXPECT_GE(shown.span.longitudeDelta, row.span.longitudeDelta - 1e-9);
        // One side fits exactly: no larger than needed.
        // (The latitudes' span about the centre is a touch larger: the projection stretches
        // northward, and the span is measured in degrees.)
        const bool bLatitudeFits = std::fabs(shown.span.latitudeDelta / row.span.latitudeDelta - 1) < 1e-4;
        const bool bLongitudeFits = std::fabs(shown.span.longitudeDelta / row.span.longitudeDelta - 1) < 1e-9;
        EXPECT_TRUE(bLatitudeFits || bLongitudeFits) << shown.span.latitudeDelta << " x " << shown.span.longitudeDelta;
        // The longitude span is the bounds' width in the world's share of 360 degrees.
        EXPECT_NEAR(shown.span.longitudeDelta, 300.0 / m_pMap->worldSize() * 360.0, 1e-9);
    }
    EXPECT_EQ(m_delegate.changes, (std::vector<bool>{false, false, false, false}));
}

TEST_F(MapViewTest, CoordinatesAndPointsConvertBothWaysAndAcrossTheDateLine)
{
    m_pMap->setRegion({{10, 179.9}, {1.0, 2.0}}, false);
    const Point middle = m_pMap->convertCoordinateToPoint({10, 179.9}, m_pMap.get());
    EXPECT_NEAR(middle.x, 150, 1e-6);
    EXPECT_NEAR(middle.y, 100, 1e-6);
    // Just east of the 180th meridian lies right of the centre, west of it left.
    EXPECT_GT(m_pMap->convertCoordinateToPoint({10, -179.8}, m_pMap.get()).x, 150);
    EXPECT_LT(m_pMap->convertCoordinateToPoint({10, 179.5}, m_pMap.get()).x, 150);
    // North is up.
    EXPECT_LT(m_pMap->convertCoordinateToPoint({10.2, 179.9}, m_pMap.get()).y, 100);
    for (Point point : {Point{0, 0}, Point{299, 199}, Point{17, 180}, Point{250, 3}}) {
        const Location there = m_pMap->convertPointToCoordinate(point, m_pMap.get());
        const Point back = m_pMap->convertCoordinateToPoint(there, m_pMap.get());
        EXPECT_NEAR(back.x, point.x, 1e-6);
        EXPECT_NEAR(back.y, point.y, 1e-6);
    }
    // In the window's coordinates the map's frame origin is added.
    m_pMap->setFrame({10, 20, 300, 200});
    m_pWindow->layoutIfNeeded();
    const Point inWindow = m_pMap->convertCoordinateToPoint(m_pMap->centerCoordinate(), nullptr);
    EXPECT_NEAR(inWindow.x, 160, 1e-6);
    EXPECT_NEAR(inWindow.y, 120, 1e-6);
}

TEST_F(MapViewTest, AnAnimatedRegionMovesOnTheClockAndIsToldAtItsEnd)
{
    FakeUrlLoader loader(m_loop.loop());
    UrlLoader* previous = UrlLoader::install(&loader);
    FakeUrlLoader::Reply missing;
    missing.m_nStatus = 404;
    loader.setDefaultReply(missing);
    m_pMap->setTileUrlTemplate("http://127.0.0.1:9/a/{z}/{x}/{y}");
    m_pMap->setRegion({{52.5, 13.4}, {0.5, 0.5}}, false);
    m_loop.run(0.05);
    m_delegate.changes.clear();
    const double before = m_pMap->worldSize();
    const size_t asked = loader.requests().size();
    m_pMap->setRegion({{48.85, 2.35}, {2.0, 2.0}}, true);
    // The model is the new region at once; what is drawn moves there.
    EXPECT_NEAR(m_pMap->region().center.latitude, 48.85, 1e-9);
    EXPECT_LT(m_pMap->worldSize(), before);
    EXPECT_TRUE(m_pMap->isAnimating());
    m_loop.run(0.15);
    // Tiles are asked for where the animation ends, not on its way.
    EXPECT_EQ(loader.requests().size(), asked);
    const Point halfway = m_pMap->convertCoordinateToPoint({48.85, 2.35}, m_pMap.get());
    EXPECT_GT(std::hypot(halfway.x - 150, halfway.y - 100), 1.0);
    EXPECT_TRUE(m_delegate.changes.empty());
    m_loop.run(0.3);
    EXPECT_FALSE(m_pMap->isAnimating());
    const Point arrived = m_pMap->convertCoordinateToPoint({48.85, 2.35}, m_pMap.get());
    EXPECT_NEAR(arrived.x, 150, 1e-6);
    EXPECT_NEAR(arrived.y, 100, 1e-6);
    EXPECT_EQ(m_delegate.changes, std::vector<bool>{true});
    EXPECT_EQ(loader.requests().size(), asked + m_pMap->visibleTiles().size());
    UrlLoader::install(previous);
}

TEST_F(MapViewTest, ADragKeepsThePlaceUnderTheFingerAndIsToldOnceItLifts)
{
    m_pMap->setRegion({{52.5, 13.4}, {0.5, 0.5}}, false);
    m_delegate.changes.clear();
    const Location grabbed = m_pMap->convertPointToCoordinate({100, 120}, m_pMap.get());
    m_pWindow->touchDown({100, 120});
    m_pWindow->touchMove({140, 120});
    m_pWindow->touchMove({180, 80});
    EXPECT_TRUE(m_delegate.changes.empty());
    m_pWindow->touchUp({180, 80});
    const Point now = m_pMap->convertCoordinateToPoint(grabbed, m_pMap.get());
    EXPECT_NEAR(now.x, 180, 1e-6);
    EXPECT_NEAR(now.y, 80, 1e-6);
    EXPECT_EQ(m_delegate.changes, std::vector<bool>{false});
}

TEST_F(MapViewTest, ADoubleTapZoomsInTwiceAsCloseAboutTheFinger)
{
    m_pMap->setRegion({{52.5, 13.4}, {0.5, 0.5}}, false);
    m_delegate.changes.clear();
    const double before = m_pMap->worldSize();
    const Location under = m_pMap->convertPointToCoordinate({220, 60}, m_pMap.get());
    tap({220, 60});
    tap({220, 60}, 2);
    m_loop.run(0.5);
    EXPECT_NEAR(m_pMap->worldSize(), 2 * before, 1e-6);
    const Point still = m_pMap->convertCoordinateToPoint(under, m_pMap.get());
    EXPECT_NEAR(still.x, 220, 1e-6);
    EXPECT_NEAR(still.y, 60, 1e-6);
    EXPECT_EQ(m_delegate.changes, std::vector<bool>{true});
}

TEST_F(MapViewTest, APinchScalesAboutItsMidpoint)
{
    m_pMap->setRegion({{52.5, 13.4}, {0.5, 0.5}}, false);
    const double before = m_pMap->worldSize();
    const Location under = m_pMap->convertPointToCoordinate({60, 150}, m_pMap.get());
    m_pMap->zoomBy(0.5, {60, 150});
    EXPECT_NEAR(m_pMap->worldSize(), before / 2, 1e-6);
    const Point still = m_pMap->convertCoordinateToPoint(under, m_pMap.get());
    EXPECT_NEAR(still.x, 60, 1e-6);
    EXPECT_NEAR(still.y, 150, 1e-6);
    // Zoomed out no further than the whole world across the view.
    m_pMap->zoomBy(1e-6, {150, 100});
    EXPECT_NEAR(m_pMap->worldSize(), 300, 1e-9);
}

TEST_F(MapViewTest, TheHostsTwoFingersPinchTheMapAboutTheirMidpointAndTellTheChangeOnceTheyLift)
{
    m_pMap->setRegion({{52.5, 13.4}, {0.5, 0.5}}, false);
    m_delegate.changes.clear();
    // The screen shows the portrait window upright: its point (px, py) is the host's pixel (px - 0.5, py - 0.5).
    const auto host = [](double px, double py) {
        return platform::Touch{static_cast<int>(px - 0.5), static_cast<int>(py - 0.5), 0, 0};
    };
    const auto fingers = [&](Point a, Point b, Point pa, Point pb) {
        HostEvent drag;
        drag.m_nKind = HostEvent::DRAG;
        for (const auto& [now, before] : {std::pair{a, pa}, std::pair{b, pb}}) {
            platform::Touch touch = host(now.x, now.y);
            const platform::Touch previous = host(before.x, before.y);
            touch.m_nPrevX = previous.m_nX;
            touch.m_nPrevY = previous.m_nY;
            drag.m_Touches.push_back(touch);
        }
        return m_pWindow->handleHostEvent(drag);
    };
    const double before = m_pMap->worldSize();
    const Point centre{100.5, 100.5};
    const Location under = m_pMap->convertPointToCoordinate(centre, m_pMap.get());
    m_pWindow->touchDown({80.5, 100.5});
    // Spread from 40 to 80 points about the centre: twice as close, the place under it kept.
    EXPECT_TRUE(fingers({60.5, 100.5}, {140.5, 100.5}, {80.5, 100.5}, {120.5, 100.5}));
    EXPECT_NEAR(m_pMap->worldSize(), 2 * before, 1e-6);
    Point at = m_pMap->convertCoordinateToPoint(under, m_pMap.get());
    EXPECT_NEAR(at.x, centre.x, 1e-6);
    EXPECT_NEAR(at.y, centre.y, 1e-6);
    // The same spread moved 10 right and 20 up: the place follows the midpoint.
    EXPECT_TRUE(fingers({70.5, 80.5}, {150.5, 80.5}, {60.5, 100.5}, {140.5, 100.5}));
    EXPECT_NEAR(m_pMap->worldSize(), 2 * before, 1e-6);
    at = m_pMap->convertCoordinateToPoint(under, m_pMap.get());
    EXPECT_NEAR(at.x, 110.5, 1e-6);
    EXPECT_NEAR(at.y, 80.5, 1e-6);
    EXPECT_TRUE(m_delegate.changes.empty());
    m_pWindow->touchUp({70.5, 80.5});
    EXPECT_EQ(m_delegate.changes, std::vector<bool>{false});

    // The wheel's pinch comes with no finger down: the change is told at once.
    EXPECT_TRUE(fingers({90.5, 60.5}, {110.5, 60.5}, {80.5, 60.5}, {120.5, 60.5}));
    EXPECT_NEAR(m_pMap->worldSize(), before, 1e-6);
    EXPECT_EQ(m_delegate.changes, (std::vector<bool>{false, false}));
}

TEST_F(MapViewTest, AnnotationViewsArePutAsideAndReusedWhilePanning)
{
    m_pMap->setRegion({{0, 0}, {1.0, 1.0}}, false);
    // A row of ten places along the equator, each a view's width apart.
    const double step = m_pMap->region().span.longitudeDelta;
    std::vector<Ref<MapAnnotation>> places;
    for (int i = 0; i < 10; ++i)
        places.push_back(makeRef<Place>(Location{0, i * step}, "Place " + std::to_string(i)));
    m_pMap->addAnnotations(places);
    EXPECT_EQ(m_delegate.made, 1);  // only the first is in view
    ASSERT_NE(m_pMap->viewForAnnotation(places[0].get()), nullptr);
    EXPECT_EQ(m_pMap->viewForAnnotation(places[3].get()), nullptr);
    // East along the row, then back: never more than two views at once are in use.
    for (int i = 1; i < 10; ++i)
        drag({250, 100}, {-50, 100});
    for (int i = 1; i < 10; ++i)
        drag({0, 100}, {300, 100});
    EXPECT_LE(m_delegate.made, 3);
    EXPECT_GE(m_delegate.reused, 16);
    ASSERT_NE(m_pMap->viewForAnnotation(places[0].get()), nullptr);
    EXPECT_EQ(m_pMap->viewForAnnotation(places[0].get())->annotation(), places[0].get());
    // Each view on the map marks its own place.
    for (const Ref<MapAnnotation>& place : places)
        if (MapAnnotationView* view = m_pMap->viewForAnnotation(place.get())) {
            const Point at = m_pMap->convertCoordinateToPoint(place->coordinate(), m_pMap.get());
            EXPECT_NEAR(view->center().x, std::round(at.x), 1e-9);
        }
    // Removed annotations give their views back too.
    const size_t aside = m_pMap->reusableViewCount();
    m_pMap->removeAnnotations(places);
    EXPECT_GT(m_pMap->reusableViewCount(), aside);
    EXPECT_TRUE(m_pMap->annotations().empty());
}

TEST_F(MapViewTest, ATapOnAPinOpensItsCalloutWhoseAccessoryTellsTheDelegate)
{
    m_pMap->setRegion({{0, 0}, {1.0, 1.0}}, false);
    Ref<Place> place = makeRef<Place>(Location{0, 0}, "Ann [12.5 kms]", "Rank in area 1. 1500");
    Ref<Place> untitled = makeRef<Place>(Location{-0.3, -0.3}, "");
    m_pMap->addAnnotation(place.get());
    m_pMap->addAnnotation(untitled.get());
    tap({150, 100});
    EXPECT_EQ(m_pMap->selectedAnnotation(), place.get());
    MapCalloutView* callout = m_pMap->calloutView();
    ASSERT_NE(callout, nullptr);
    EXPECT_EQ(callout->titleLabel()->text(), "Ann [12.5 kms]");
    EXPECT_EQ(callout->subtitleLabel()->text(), "Rank in area 1. 1500");
    ASSERT_NE(callout->rightAccessory(), nullptr);
    // The bubble stands over the pin, its point at the pin's top.
    const Rect pin = m_pMap->viewForAnnotation(place.get())->frame();
    EXPECT_NEAR(callout->frame().maxY(), pin.minY(), 1.0);
    EXPECT_LE(callout->frame().minX(), pin.midX());
    EXPECT_GE(callout->frame().maxX(), pin.midX());
    // Its accessory button, tapped where it shows in the window.
    const Rect button = callout->rightAccessory()->convertRectTo(callout->rightAccessory()->bounds(), nullptr);
    tap({button.midX(), button.midY()});
    EXPECT_EQ(m_delegate.tapped, std::vector<std::string>{"Ann [12.5 kms]"});
    EXPECT_EQ(m_pMap->selectedAnnotation(), place.get());
    // A pin without a title is selected without a callout; a tap on the bare map deselects.
    const Point other = m_pMap->convertCoordinateToPoint(untitled->coordinate(), m_pMap.get());
    tap(other);
    EXPECT_EQ(m_pMap->selectedAnnotation(), untitled.get());
    EXPECT_EQ(m_pMap->calloutView(), nullptr);
    tap({20, 180});
    EXPECT_EQ(m_pMap->selectedAnnotation(), nullptr);
}

// A tile of one colour, as JPEG bytes.
std::string tileBytes(uint8_t red)
{
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = red;
        rgba[i + 1] = 40;
        rgba[i + 2] = 40;
        rgba[i + 3] = 255;
    }
    const std::vector<uint8_t> jpeg = Image::fromRgba(256, 256, rgba.data())->jpegData(0.9);
    return std::string(jpeg.begin(), jpeg.end());
}

TEST_F(MapViewTest, TilesInViewAreFetchedOnceCachedAndDrawn)
{
    FakeUrlLoader loader(m_loop.loop());
    UrlLoader* previous = UrlLoader::install(&loader);
    FakeUrlLoader::Reply tile;
    tile.m_sBody = tileBytes(220);
    loader.setDefaultReply(tile);
    const std::string base = "http://127.0.0.1:9/tiles/";
    m_pMap->setRegion({{0.5, 0.5}, {2.0, 2.0}}, false);  // zoom 7.x: drawn from zoom level 8 or 7 tiles
    m_pMap->setTileUrlTemplate(base + "{z}/{x}/{y}.png");
    // The tiles under the bounds, named independently: the columns and rows of the view's corners.
    const int z = static_cast<int>(std::lround(m_pMap->zoomLevel()));
    const double world = mercator::worldSizeAtZoom(z);
    const double scale = world / m_pMap->worldSize();
    const Point centre = mercator::pointOfCoordinate({0.5, 0.5}, world);
    std::vector<std::string> expected;
    const int top = static_cast<int>(std::floor((centre.y - 100 * scale) / 256));
    const int bottom = static_cast<int>(std::floor((centre.y + 100 * scale - 0.001) / 256));
    const int left = static_cast<int>(std::floor((centre.x - 150 * scale) / 256));
    const int right = static_cast<int>(std::floor((centre.x + 150 * scale - 0.001) / 256));
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            expected.push_back(base + std::to_string(z) + "/" + std::to_string(column) + "/" + std::to_string(row) + ".png");
    std::vector<std::string> asked;
    for (const UrlRequest& request : loader.requests())
        asked.push_back(request.m_sUrl);
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(m_delegate.loaded, 0);
    m_loop.run(0.1);
    EXPECT_EQ(m_pMap->fetchingTileCount(), 0u);
    EXPECT_EQ(m_delegate.loaded, 1);
    // Drawn: the middle of the view is the tiles' colour, not the grid's.
    const test::Pixels pixels = test::renderView(*m_pMap);
    EXPECT_GT(pixels.at(150, 100)[0], 200);
    EXPECT_LT(pixels.at(150, 100)[1], 80);
    // A second map over the same place asks for nothing: the tiles are kept.
    loader.clearRequests();
    Ref<MapView> second = MapView::make<MapView>({0, 0, 300, 200});
    second->setRegion({{0.5, 0.5}, {2.0, 2.0}}, false);
    second->setTileUrlTemplate(base + "{z}/{x}/{y}.png");
    EXPECT_TRUE(loader.requests().empty());
    UrlLoader::install(previous);
}

TEST_F(MapViewTest, AFailedTileIsNotAskedForAgainAndTheGridShowsThrough)
{
    FakeUrlLoader loader(m_loop.loop());
    UrlLoader* previous = UrlLoader::install(&loader);
    FakeUrlLoader::Reply missing;
    missing.m_nStatus = 404;
    missing.m_sBody = "no";
    loader.setDefaultReply(missing);
    m_pMap->setRegion({{0.5, 0.5}, {2.0, 2.0}}, false);
    m_pMap->setTileUrlTemplate("http://127.0.0.1:9/t/{z}/{x}/{y}");
    const size_t first = loader.requests().size();
    EXPECT_GT(first, 0u);
    m_loop.run(0.1);
    EXPECT_EQ(m_delegate.loaded, 1);
    m_pMap->panBy(1, 1);
    m_pMap->panBy(-1, -1);
    m_loop.run(0.1);
    EXPECT_EQ(loader.requests().size(), first);
    // Drawn as a map without tiles at the same place draws itself: the grid alone.
    Ref<MapView> bare = MapView::make<MapView>({0, 0, 300, 200});
    bare->setRegion(m_pMap->region(), false);
    EXPECT_EQ(test::renderView(*m_pMap).rgba, test::renderView(*bare).rgba);
    UrlLoader::install(previous);
}

TEST_F(MapViewTest, WithoutTilesTheGridIsDrawnWithRoundStepsAndLabels)
{
    struct Step {
        double span, step;
    };
    for (const Step& row : {Step{360, 90}, Step{100, 30}, Step{10, 2}, Step{1.2, 0.25}, Step{0.5, 0.1}, Step{0.003, 0.001}})
        EXPECT_DOUBLE_EQ(MapView::gridStep(row.span), row.step) << row.span;
    EXPECT_EQ(MapView::latitudeLabel(52.5, 0.5), "52.5\u00b0N");
    EXPECT_EQ(MapView::latitudeLabel(-33.0, 1), "33\u00b0S");
    EXPECT_EQ(MapView::latitudeLabel(1e-12, 0.1), "0\u00b0");
    EXPECT_EQ(MapView::longitudeLabel(13.25, 0.25), "13.25\u00b0E");
    EXPECT_EQ(MapView::longitudeLabel(-0.5, 0.5), "0.5\u00b0W");
    EXPECT_EQ(MapView::longitudeLabel(180, 30), "180\u00b0");
    EXPECT_EQ(MapView::longitudeLabel(-180, 30), "180\u00b0");

    // The equator and the prime meridian cross the middle of a view centred on them: the
    // grid's lines are drawn there.
    m_pMap->setRegion({{0, 0}, {4, 4}}, false);
    const test::Pixels pixels = test::renderView(*m_pMap);
    const uint8_t* background = pixels.at(120, 30);
    const uint8_t* meridian = pixels.at(150, 30);
    const uint8_t* equator = pixels.at(120, 100);
    EXPECT_LT(meridian[1], background[1] - 40);
    EXPECT_LT(equator[1], background[1] - 40);
}

} // namespace
} // namespace platform::ui
