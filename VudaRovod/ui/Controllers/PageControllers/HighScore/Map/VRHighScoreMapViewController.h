// The map of nearby scores ("Mapping", opened from the high-score page's near-me list): one
// board's scores near the player as pins (the player's red, the others green with their rank),
// "Find Me" to return to the player's place, and a refresh button that appears once the map has
// been moved far enough from the last query and asks for the scores of the part in view.
#pragma once

#include "PageControllers/HighScore/Map/VRHighScoreAnnotation.h"

#include "Common/VRCallbackable.h"
#include "ControllerHelpers/VRViewController.h"
#include "CustomViews/VRDefaultButton.h"

#include "location/Location.h"
#include "ui/map/MapView.h"

#include <optional>
#include <string>
#include <vector>

class VRHighScoreMapViewController : public VRViewController,
                                     public platform::ui::MapViewDelegate,
                                     public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kQueryRadius = 100;             // miles, the first query's and Find Me's
    static constexpr double kMilesPerMetre = 0.000621371;
    static constexpr double kNoSpread = 0.5;             // degrees shown when every score shares the centre's
    static constexpr double kSpanMargin = 0.001;         // degrees added to twice the spread
    static constexpr int kChangesAfterZoom = 3;          // region changes that keep the refresh button hidden
    static constexpr double kFarAwayMiles = 1000.0;
    static constexpr double kSamePlaceDegrees = 0.000001;
    static constexpr double kPinRoom = 34.0;             // points a pin's picture and badge reach out from its place

    VRHighScoreMapViewController() = default;
    ~VRHighScoreMapViewController() override;

    // Outlets of the interface file.
    platform::ui::MapView* mapView() const { return mMapView.get(); }
    void setMapView(platform::ui::MapView* map);
    VRDefaultButton* refreshButton() const { return mRefreshButton.get(); }
    void setRefreshButton(VRDefaultButton* button) { mRefreshButton.reset(button); }
    VRDefaultButton* findMeButton() const { return mFindMeButton.get(); }

    // The board whose scores show (its id).
    void setLeaderboard(const std::string& leaderboardId);
    // The first query: around the player's place as the service knows it.
    void getScores();
    // Back to the player's place, zoomed to the scores around it.
    void findMe();
    // The refresh button: the scores of the part of the map in view.
    void _clickedRefresh();
    // The query's reply.
    void loadAnnotationsFromHighScores(platform::Object* series);

    void viewDidLoad() override;
    bool canReceiveCallbacksNow() const override { return true; }

    // The map's delegate.
    platform::Ref<platform::ui::MapAnnotationView> viewForAnnotation(platform::ui::MapView& map,
                                                                     platform::ui::MapAnnotation& annotation) override;
    void regionDidChangeAnimated(platform::ui::MapView& map, bool bAnimated) override;
    void didFinishLoadingMap(platform::ui::MapView& map) override;
    void calloutAccessoryControlTapped(platform::ui::MapView& map, platform::ui::MapAnnotationView& view,
                                       platform::ui::Control& control) override;

    // What the page keeps.
    const std::optional<platform::Location>& locationOfUser() const { return mLocationOfUser; }
    const std::optional<platform::Location>& locationOfCenter() const { return mLocationOfCenter; }
    const std::string& leaderboardId() const { return mLeaderboardId; }
    VRHighScoreAnnotation* annotationForUser() const { return mAnnotationForUser.get(); }
    const std::vector<platform::Ref<VRHighScoreAnnotation>>& annotations() const { return mAnnotations; }
    bool receivedScores() const { return mReceivedScores; }
    bool zoomToLocation() const { return mZoomToLocation; }
    platform::Location boundaryCoordNE() const { return mBoundaryCoordNE; }
    platform::Location boundaryCoordSW() const { return mBoundaryCoordSW; }
    double smallestBoarderDistance() const { return mSmallestBoarderDistance; }
    int dontShowit() const { return mDontShowit; }
    // The pin of a score: the player's for the last logged-in user's, else the one of the same
    // score id, else null.
    VRHighScoreAnnotation* getAnnotationForHighScore(VRHighScore* highScore) const;

    // The arithmetic, for the page and its tests.
    // The spans that show every place around centre: twice the largest signed distance in each
    // direction plus a margin, or kNoSpread where there is none.
    static platform::ui::MapSpan spansAround(const platform::Location& centre, const std::vector<platform::Location>& places);
    // The largest distance of a place from centre in latitude and in longitude (degrees, the
    // signed difference's size, so that places across the equator or a meridian count in full).
    static platform::ui::MapSpan farthestFrom(const platform::Location& centre, const std::vector<platform::Location>& places);
    // The spans, grown only where a pin that far from the centre (reach) would not show whole in
    // a map of that size (its picture and badge reach kPinRoom points out from its place): just
    // enough to keep it kPinRoom points inside the edge. Spans with room enough stay as they are.
    static platform::ui::MapSpan withRoomForPins(platform::ui::MapSpan span, platform::ui::MapSpan reach, platform::ui::Size size);
    // The query radius in miles for a border distance in miles: round(1.25 x distance), at least 1.
    static int radiusForBorderDistance(double miles);
    // The stored box holds the point: strictly between its corners, across the 180th meridian
    // when the south-west corner lies east of the north-east one.
    static bool boxContains(const platform::Location& southWest, const platform::Location& northEast,
                            const platform::Location& point);
    // The corners of a region (longitudes wrapped into -180..180).
    static platform::Location northEastOf(const platform::ui::MapRegion& region);
    static platform::Location southWestOf(const platform::ui::MapRegion& region);
    static double milesBetween(const platform::Location& a, const platform::Location& b);

    // Steps of the page, public for its tests.
    void setBoundaryCoordinates();
    bool isNewCoordinateInsideView() const;
    void determineIfResetShouldShow();
    // The mode _clickedRefresh asks with: "location", "score" or "no".
    std::string refreshMapMode() const;

private:
    void doIndexAction(const std::optional<platform::Location>& location, int radius, const std::string& mode);
    void removePins();
    void showRefreshButton(bool bShow);

    platform::Ref<platform::ui::MapView> mMapView;
    std::optional<platform::Location> mLocationOfUser;    // the player's place when the page was made
    std::optional<platform::Location> mLocationOfCenter;  // the centre of the last query
    platform::Ref<VRLeaderboard_Sync> mLeaderboardInfo;
    std::string mLeaderboardId;
    platform::Ref<VRHighScoreAnnotation> mAnnotationForUser;
    std::vector<platform::Ref<VRHighScoreAnnotation>> mAnnotations;  // the pins on the map now
    bool mReceivedScores = false;
    bool mZoomToLocation = true;
    platform::Location mBoundaryCoordNE;
    platform::Location mBoundaryCoordSW;
    double mSmallestBoarderDistance = 0.0;  // miles
    platform::Ref<VRDefaultButton> mRefreshButton;
    platform::Ref<VRDefaultButton> mFindMeButton;
    int mDontShowit = 0;  // coming region changes that keep the refresh button hidden; may go below 0
};
