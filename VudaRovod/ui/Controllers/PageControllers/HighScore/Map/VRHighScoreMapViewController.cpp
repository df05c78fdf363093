// The map of nearby scores.
#include "PageControllers/HighScore/Map/VRHighScoreMapViewController.h"

#include "PageControllers/HighScore/Map/VRHighScoreAnnotationView.h"
#include "PageControllers/Profile/VRProfileController.h"
#include "PageControllers/VRPageHelpers.h"

#include "ControllerHelpers/VRTableSectionDescription.h"
#include "HighScore/VRHighScoreService.h"
#include "Kernel/Settings/VRSettings.h"
#include "Leaderboard/VRLeaderboardService.h"
#include "USer/VRUser.h"
#include "VRPaginatedSeries.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/Font.h"
#include "ui/NavigationItem.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace platform::ui;

namespace {

// The scores of a reply, in order: its own objects, or those of its sections.
std::vector<Ref<VRHighScore>> scoresOf(Object* reply)
{
    std::vector<Ref<VRHighScore>> scores;
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(reply);
    // A null reply, or one of another class, counts as a reply without scores.
    if (series == nullptr)
        return scores;
    for (const Ref<Object>& object : series->objects()) {
        if (auto* score = dynamic_cast<VRHighScore*>(object.get())) {
            scores.emplace_back(score);
        } else if (auto* section = dynamic_cast<VRTableSectionDescription*>(object.get()); section != nullptr && section->page()) {
            // Sections are opened one level deep, and objects in them that are not scores are
            // skipped.
            for (const Ref<Object>& inner : section->page()->objects())
                if (auto* sectionScore = dynamic_cast<VRHighScore*>(inner.get()))
                    scores.emplace_back(sectionScore);
        }
    }
    return scores;
}

} // namespace

// Besides defining the class, this ties selector names to methods. "findMe" and
// "loadAnnotationsFromHighScores:" are used by name further down, so a name changed here must be
// changed there too.
const ClassInfo& VRHighScoreMapViewController::staticClass()
{
    return defineClassOnce<VRHighScoreMapViewController, VRViewController>(
        "VRHighScoreMapViewController", [](ClassInfo& cls) {
            cls.action<&VRHighScoreMapViewController::setMapView>("setMapView:");
            cls.action<&VRHighScoreMapViewController::setRefreshButton>("setRefreshButton:");
            cls.action<&VRHighScoreMapViewController::getScores>("getScores");
            cls.action<&VRHighScoreMapViewController::findMe>("findMe");
            cls.action<&VRHighScoreMapViewController::_clickedRefresh>("_clickedRefresh");
            cls.action<&VRHighScoreMapViewController::loadAnnotationsFromHighScores>("loadAnnotationsFromHighScores:");
            // Needs an adapter because the method takes a string while an action brings an Object;
            // an argument without text becomes an empty id.
            cls.addAction(Selector::named("setLeaderboard:"), [](Object& self, Object* id, Object*) {
                static_cast<VRHighScoreMapViewController&>(self).setLeaderboard(VRPageHelpers::optionalText(id).value_or(""));
                return Ref<Object>();
            });
        });
}

VRHighScoreMapViewController::~VRHighScoreMapViewController()
{
    // The pins have to leave the map while mAnnotations still lists them, so this comes before the
    // list is cleared.
    removePins();
    mAnnotations.clear();
    mLocationOfUser.reset();
    mLocationOfCenter.reset();
    // The map and the buttons are reference counted and can outlive this controller, so they must
    // stop calling it.
    if (mMapView)
        mMapView->setDelegate(nullptr);
    // No particular action is named, and ~0u sets every bit of the event mask.
    if (mFindMeButton)
        mFindMeButton->removeTarget(this, Selector(), ~0u);
    if (mRefreshButton)
        mRefreshButton->removeTarget(this, Selector(), ~0u);
}

void VRHighScoreMapViewController::setMapView(MapView* map)
{
    // A map that is being replaced must not go on reporting to this controller. The new map gets
    // its delegate in viewDidLoad(), not here.
    if (mMapView && mMapView.get() != map)
        mMapView->setDelegate(nullptr);
    mMapView.reset(map);
}

void VRHighScoreMapViewController::viewDidLoad()
{
    VRViewController::viewDidLoad();
    mFindMeButton = VRDefaultButton::greenButton({0, 0, 100, 10});
    mFindMeButton->setTitleForAllStates("Find Me");
    mFindMeButton->setFont(Font::named("Helvetica-Bold", 13));
    mFindMeButton->addTarget(this, Selector::named("findMe"), TouchUpInside);
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(Ref<View>(mFindMeButton.get())));
    setTitle("Near Me");
    if (mMapView) {
        mMapView->setDelegate(this);
        const VRSettings* settings = VRSettings::Instance();
        mMapView->setTileUrlTemplate(settings != nullptr ? settings->mapTileUrl.value_or("") : std::string());
    }
    if (mRefreshButton) {
        showRefreshButton(false);
        // As a subview of the map the button lies over it; it starts hidden and disabled.
        if (mMapView)
            mMapView->addSubview(mRefreshButton.get());
    }
    // The place is read once here; findMe() and refreshMapMode() work with this reading and not
    // with a newer one.
    mLocationOfUser = VudaRovod::getUserLocation();
    // While this is false, region changes are ignored, so the refresh button cannot appear before
    // the first reply. mZoomToLocation makes that reply move the map to the pins.
    mReceivedScores = false;
    mZoomToLocation = true;
}

void VRHighScoreMapViewController::setLeaderboard(const std::string& leaderboardId)
{
    // The record is fetched first because the player's new pin is given it for comparing scores.
    mLeaderboardInfo = VRLeaderboardService::getLeaderboardDetails(leaderboardId);
    mLeaderboardId = leaderboardId;
    mAnnotationForUser = VRHighScoreAnnotation::initWithHighScore(nullptr, mLeaderboardInfo.get());
}

void VRHighScoreMapViewController::getScores()
{
    // With no location the query has no centre, and loadAnnotationsFromHighScores() takes the
    // first score's place instead.
    doIndexAction(std::nullopt, kQueryRadius, "location");
}

void VRHighScoreMapViewController::findMe()
{
    // Makes the coming reply move the map again, which it otherwise does only once.
    mZoomToLocation = true;
    doIndexAction(mLocationOfUser, kQueryRadius, "location");
}

// Every query goes through here. The centre is kept for the reply, which arrives at
// loadAnnotationsFromHighScores(), where the loading screen is taken down again.
void VRHighScoreMapViewController::doIndexAction(const std::optional<Location>& location, int radius, const std::string& mode)
{
    mLocationOfCenter = location;
    showRefreshButton(false);
    showLoadingScreen();
    VRHighScoreService::getHighScoresFromLocation(location, radius, 1, mLeaderboardId, mode,
                                                  VRDelegate(this, Selector::named("loadAnnotationsFromHighScores:")),
                                                  VRDelegate());
    // Until the reply is handled, region changes are not judged and do not use up mDontShowit.
    mReceivedScores = false;
}

void VRHighScoreMapViewController::removePins()
{
    if (!mMapView)
        return;
    for (const Ref<VRHighScoreAnnotation>& pin : mAnnotations)
        mMapView->removeAnnotation(pin.get());
    // The player's pin is removed separately because it can be on the map without a score, and
    // then it is not in mAnnotations.
    if (mAnnotationForUser)
        mMapView->removeAnnotation(mAnnotationForUser.get());
}

VRHighScoreAnnotation* VRHighScoreMapViewController::getAnnotationForHighScore(VRHighScore* highScore) const
{
    if (highScore == nullptr)
        return nullptr;
    // The player's score leads to the player's pin without comparing score ids; the other pins are
    // matched by the id of their score, and one that is not loaded gives null.
    if (highScore->m_pUser && highScore->m_pUser->resourceId() == VudaRovod::lastLoggedInUserId())
        return mAnnotationForUser.get();
    for (const Ref<VRHighScoreAnnotation>& pin : mAnnotations)
        if (pin->highScore() != nullptr && pin->highScore()->resourceId() == highScore->resourceId())
            return pin.get();
    return nullptr;
}

// Takes the largest distance in each direction separately, so the two may come from different
// places. For a centre at latitude 50 and places at 49.9 and 50.3 the latitude reach is 0.3.
// Without places both are 0.
MapSpan VRHighScoreMapViewController::farthestFrom(const Location& centre, const std::vector<Location>& places)
{
    MapSpan reach{0.0, 0.0};
    for (const Location& place : places) {
        reach.latitudeDelta = std::max(reach.latitudeDelta, std::fabs(place.latitude - centre.latitude));
        reach.longitudeDelta =
            std::max(reach.longitudeDelta, std::fabs(mercator::longitudeDifference(centre.longitude, place.longitude)));
    }
    return reach;
}

MapSpan VRHighScoreMapViewController::spansAround(const Location& centre, const std::vector<Location>& places)
{
    const MapSpan reach = farthestFrom(centre, places);
    // The centre is fixed, so the farthest pin's distance is needed on both sides: 0.3 gives 0.6
    // plus kSpanMargin. When all pins lie on the centre, kNoSpread stands in, as twice nothing
    // would say nothing of how far to zoom.
    const auto span = [](double d) { return d == 0.0 ? kNoSpread : 2.0 * d + kSpanMargin; };
    return {span(reach.latitudeDelta), span(reach.longitudeDelta)};
}

MapSpan VRHighScoreMapViewController::withRoomForPins(MapSpan span, MapSpan reach, Size size)
{
    // A pin d degrees from the centre stands (span / 2 - d) / span x points inside the edge of
    // a map that many points across; at least kPinRoom means span >= 2d x points / (points - 2 kPinRoom).
    const auto grown = [](double current, double d, double points) {
        // A map this small has no room left between the margins, and the divisor below would be
        // zero or negative, so the span is left alone.
        if (points <= 2 * kPinRoom)
            return current;
        // On a map 4 kPinRoom points across, a pin d degrees out needs a span of 4d, which puts it
        // exactly kPinRoom inside the edge. A span that is already larger is kept.
        return std::max(current, 2.0 * d * points / (points - 2 * kPinRoom));
    };
    // Latitude is measured against the map's height and longitude against its width.
    return {grown(span.latitudeDelta, reach.latitudeDelta, size.height), grown(span.longitudeDelta, reach.longitudeDelta, size.width)};
}

void VRHighScoreMapViewController::loadAnnotationsFromHighScores(Object* reply)
{
    // The player's pin is missing if no leaderboard was set before the reply.
    if (!mAnnotationForUser)
        mAnnotationForUser = VRHighScoreAnnotation::initWithHighScore(nullptr, mLeaderboardInfo.get());
    // The old pins are taken off before the list is emptied, as removePins() walks that list.
    removePins();
    mAnnotations.clear();
    mAnnotations.reserve(10);
    const std::vector<Ref<VRHighScore>> scores = scoresOf(reply);
    for (size_t i = 0; i < scores.size(); ++i) {
        VRHighScore* score = scores[i].get();
        // Only a query sent without a location gets its centre from the first score.
        if (!mLocationOfCenter && i == 0)
            mLocationOfCenter = Location{score->m_fLatitude, score->m_fLongitude};
        Ref<VRHighScoreAnnotation> pin;
        if (score->m_pUser && score->m_pUser->resourceId() == VudaRovod::lastLoggedInUserId()) {
            // The player's existing pin is updated instead of making a second one, so
            // mAnnotationForUser stays the pin that getAnnotationForHighScore() and the centring
            // below use.
            mAnnotationForUser->setScore(score, true);
            pin = mAnnotationForUser;
        } else {
            pin = VRHighScoreAnnotation::initWithHighScore(score, mLeaderboardInfo.get());
        }
        mAnnotations.push_back(pin);
    }
    if (mMapView) {
        for (const Ref<VRHighScoreAnnotation>& pin : mAnnotations)
            mMapView->addAnnotation(pin.get());
        // The player's own pin shows wherever the player's place is known, with or without a score.
        if (mAnnotationForUser->hasCoordinate())
            mMapView->addAnnotation(mAnnotationForUser.get());
    }
    if (mZoomToLocation && mMapView) {
        // The map centres on the player's pin; without a place for it, on the query's centre;
        // with neither (no place and no score) it stays where it is rather than going to 0, 0.
        std::optional<Location> centre;
        if (mAnnotationForUser->hasCoordinate())
            centre = mAnnotationForUser->coordinate();
        else if (mLocationOfCenter)
            centre = mLocationOfCenter;
        if (centre) {
            std::vector<Location> places;
            // A pin without a place would count as 0, 0 and stretch the region far too wide.
            for (const Ref<VRHighScoreAnnotation>& pin : mAnnotations)
                if (pin->hasCoordinate())
                    places.push_back(pin->coordinate());
            mMapView->setRegion(
                {*centre, withRoomForPins(spansAround(*centre, places), farthestFrom(*centre, places), mMapView->bounds().size)}, true);
            // Moving the map brings region changes of its own; this many judged changes are let
            // pass before the refresh button may appear.
            mDontShowit = kChangesAfterZoom;
            // Later replies leave the map where the user has moved it, until findMe() asks for the
            // zoom again. Without a centre the flag stays set, so a later reply can still zoom.
            mZoomToLocation = false;
        }
    }
    // Comes after the zoom so that the stored box, centre and border distance are taken from the
    // region the map now has.
    setBoundaryCoordinates();
    hideLoadingScreen();
    showRefreshButton(false);
    mReceivedScores = true;
}

Location VRHighScoreMapViewController::northEastOf(const MapRegion& region)
{
    // The longitude is wrapped, so a region across the 180th meridian gets an eastern edge with a
    // smaller number than its western one; boxContains() allows for that.
    return {region.center.latitude + region.span.latitudeDelta / 2.0,
            mercator::wrapLongitude(region.center.longitude + region.span.longitudeDelta / 2.0)};
}

Location VRHighScoreMapViewController::southWestOf(const MapRegion& region)
{
    return {region.center.latitude - region.span.latitudeDelta / 2.0,
            mercator::wrapLongitude(region.center.longitude - region.span.longitudeDelta / 2.0)};
}

double VRHighScoreMapViewController::milesBetween(const Location& a, const Location& b)
{
    return a.distanceTo(b) * kMilesPerMetre;
}

void VRHighScoreMapViewController::setBoundaryCoordinates()
{
    if (!mMapView)
        return;
    const MapRegion region = mMapView->region();
    const Location centre = region.center;
    mBoundaryCoordNE = northEastOf(region);
    mBoundaryCoordSW = southWestOf(region);
    // From here on mLocationOfCenter is the map's centre and no longer the query's.
    // determineIfResetShouldShow() measures movement from it, and _clickedRefresh() searches
    // around it.
    mLocationOfCenter = centre;
    const Location north{centre.latitude + region.span.latitudeDelta / 2.0, centre.longitude};
    const Location east{centre.latitude, centre.longitude + region.span.longitudeDelta / 2.0};
    // The shorter of the half height and the half width, in miles. It sets both how far the map
    // may move before a refresh is offered and the radius of the next query.
    mSmallestBoarderDistance = std::min(milesBetween(centre, north), milesBetween(centre, east));
}

bool VRHighScoreMapViewController::boxContains(const Location& southWest, const Location& northEast, const Location& point)
{
    // The comparisons are strict, so a point on the edge is outside.
    if (!(point.latitude > southWest.latitude && point.latitude < northEast.latitude))
        return false;
    // The box crosses the 180th meridian. With a centre at longitude 179 and a span of 4 the edges
    // are 177 and -179, and a point is inside when it is above 177 or below -179.
    if (southWest.longitude > northEast.longitude)
        return point.longitude > southWest.longitude || point.longitude < northEast.longitude;
    return point.longitude > southWest.longitude && point.longitude < northEast.longitude;
}

bool VRHighScoreMapViewController::isNewCoordinateInsideView() const
{
    // Compares the map's present centre with the box stored by the last setBoundaryCoordinates(),
    // not with the region now shown.
    return mMapView && boxContains(mBoundaryCoordSW, mBoundaryCoordNE, mMapView->centerCoordinate());
}

void VRHighScoreMapViewController::determineIfResetShouldShow()
{
    if (!mMapView)
        return;
    const MapRegion region = mMapView->region();
    const Location centre = region.center;
    // The distance from the centre to a corner serves as the measure of the zoom.
    const double h = milesBetween(centre, northEastOf(region));
    bool bNear = false;
    if (isNewCoordinateInsideView()) {
        // Zoomed out this far, staying inside the stored box is enough, and changes of zoom are
        // not looked at.
        if (h >= kFarAwayMiles) {
            bNear = true;
        } else if (mLocationOfCenter) {
            const double moved = milesBetween(centre, *mLocationOfCenter);
            const double stored = milesBetween(*mLocationOfCenter, mBoundaryCoordNE);
            // With a border distance of 10 miles and a stored corner distance of 14, the map still
            // counts as near after moving up to 9 miles, as long as its corner distance now lies
            // between about 9.3 and 21 miles.
            bNear = moved <= 0.9 * mSmallestBoarderDistance && stored <= 1.5 * h && h <= 1.5 * stored;
        }
    }
    if (bNear) {
        // Near changes use up the count as well, and it may fall below zero; the test below is
        // therefore for less than 1 and not for 0.
        --mDontShowit;
        showRefreshButton(false);
    } else if (mDontShowit < 1) {
        showRefreshButton(true);
    } else {
        // A count of 2 holds the button back for two such changes, and the third one shows it.
        --mDontShowit;
        showRefreshButton(false);
    }
}

void VRHighScoreMapViewController::showRefreshButton(bool bShow)
{
    if (!mRefreshButton)
        return;
    mRefreshButton->setEnabled(bShow);
    mRefreshButton->setHidden(!bShow);
}

int VRHighScoreMapViewController::radiusForBorderDistance(double miles)
{
    // Searches a quarter farther than the border distance, in whole miles and at least 1: 10 miles
    // give 12.5, rounded to 13, while 0.3 gives 0.375, which rounds to 0 and is raised to 1.
    return std::max(1, static_cast<int>(std::lround(1.25 * miles)));
}

// Picks the mode sent with a refresh query. "location" needs the player's place in view and the
// pin on it; a pin in view that stands elsewhere, or without a known place, gives "score";
// anything else gives "no".
std::string VRHighScoreMapViewController::refreshMapMode() const
{
    if (!mMapView)
        return "no";
    const Size size = mMapView->frame().size;
    const auto inFrame = [&](const Location& place) {
        const Point at = mMapView->convertCoordinateToPoint(place, mMapView.get());
        // The point is in the map's own coordinates, so it is compared with the map's size alone
        // and not with its origin.
        return at.x > 0 && at.y > 0 && at.x <= size.width && at.y <= size.height;
    };
    const bool bPin = mAnnotationForUser && mAnnotationForUser->hasCoordinate();
    if (mLocationOfUser && inFrame(*mLocationOfUser) && bPin &&
        std::fabs(mAnnotationForUser->coordinate().latitude - mLocationOfUser->latitude) <= kSamePlaceDegrees &&
        std::fabs(mAnnotationForUser->coordinate().longitude - mLocationOfUser->longitude) <= kSamePlaceDegrees)
        return "location";
    if (bPin && inFrame(mAnnotationForUser->coordinate()))
        return "score";
    return "no";
}

void VRHighScoreMapViewController::_clickedRefresh()
{
    // Must come first, because it sets the centre and the border distance that the query below
    // uses. mZoomToLocation is not set here, so a refresh does not ask for a new zoom.
    setBoundaryCoordinates();
    const std::string mode = refreshMapMode();
    doIndexAction(mLocationOfCenter, radiusForBorderDistance(mSmallestBoarderDistance), mode);
}

Ref<MapAnnotationView> VRHighScoreMapViewController::viewForAnnotation(MapView& map, MapAnnotation& annotation)
{
    auto* pin = dynamic_cast<VRHighScoreAnnotation*>(&annotation);
    // Annotations of other classes get no view from here.
    if (pin == nullptr)
        return nullptr;
    Ref<MapAnnotationView> reused = map.dequeueReusableAnnotationView(VRHighScoreAnnotationView::kReuseIdentifier);
    if (auto* view = dynamic_cast<VRHighScoreAnnotationView*>(reused.get())) {
        // A reused view still carries its former pin's pictures and badge; this call replaces
        // them.
        view->setHighScoreAnnotation(pin);
        return reused;
    }
    return VRHighScoreAnnotationView::initWithAnnotation(pin, VRHighScoreAnnotationView::kReuseIdentifier);
}

void VRHighScoreMapViewController::regionDidChangeAnimated(MapView&, bool)
{
    // While a query is running the stored box belongs to the earlier scores, so the change is not
    // judged.
    if (mReceivedScores)
        determineIfResetShouldShow();
}

void VRHighScoreMapViewController::didFinishLoadingMap(MapView&)
{
    if (mReceivedScores)
        determineIfResetShouldShow();
}

void VRHighScoreMapViewController::calloutAccessoryControlTapped(MapView&, MapAnnotationView& view, Control&)
{
    auto* pin = dynamic_cast<VRHighScoreAnnotation*>(view.annotation());
    // The player's pin has no score until one arrives, and then the tap does nothing.
    if (pin != nullptr && pin->highScore() != nullptr)
        VRProfileController::showProfileForUser(pin->highScore()->m_pUser.get());
}

namespace {
// Defines the class and its selectors while the program's statics are initialised, before a
// controller is made.
const bool s_bVRHighScoreMapViewControllerRegistered = (VRHighScoreMapViewController::staticClass(), true);
} // namespace
