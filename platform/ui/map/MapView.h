// A slippy map of our own: the Earth in Web Mercator, drawn from tiles of a URL template (or,
// without one, as a labelled grid of latitudes and longitudes), showing a region (a centre and
// a span) that the player drags, pinches and double-taps, and that code sets, animated on the
// toolkit's clock. Annotations are marked by reusable views; a tap on one selects it and opens
// its callout. A delegate makes the annotations' views and hears of region changes, of the
// tiles in view having loaded, and of taps on a callout's accessory controls.
#pragma once

#include "ui/Control.h"
#include "ui/Pinch.h"
#include "ui/View.h"
#include "ui/map/MapAnnotation.h"
#include "ui/map/MapGeometry.h"
#include "ui/map/MapGestures.h"
#include "ui/map/MapTiles.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

class MapView;

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // The view for an annotation coming into view (dequeue one to reuse it); null: the map's dot.
    virtual Ref<MapAnnotationView> viewForAnnotation(MapView& map, MapAnnotation& annotation) = 0;
    // The region changed: after setRegion (at the animation's end when animated), a drag, a pinch
    // or a double tap's zoom.
    virtual void regionDidChangeAnimated(MapView& map, bool bAnimated) = 0;
    // Every tile in view has arrived (or failed) after some had to be fetched.
    virtual void didFinishLoadingMap(MapView& map) = 0;
    // A control among the selected annotation's callout accessories was tapped.
    virtual void calloutAccessoryControlTapped(MapView& map, MapAnnotationView& view, Control& control) = 0;
};

class MapView : public View, public PinchReceiver {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kMaxZoom = 20.0;               // deepest zoom level
    static constexpr double kAnimationSeconds = 0.35;      // setRegion and double taps, animated
    static constexpr int64_t kAnimationTickMicros = 1'000'000 / 60;
    static constexpr double kAnnotationMargin = 48.0;      // points beyond the bounds an annotation keeps its view
    static constexpr int kMaxTileZoom = 18;

    MapView();
    ~MapView() override;

    // Borrowed; the delegate clears itself before it goes.
    MapViewDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(MapViewDelegate* delegate) { m_pDelegate = delegate; }

    // "{z}", "{x}" and "{y}" in the template name a tile; empty: no tiles, the grid alone.
    const std::string& tileUrlTemplate() const { return m_sTileTemplate; }
    void setTileUrlTemplate(const std::string& urlTemplate);

    // The region set last, as it fits the bounds (its spans are what the bounds show); while an
    // animation runs, where it is going.
    MapRegion region() const;
    // Shows the region whole, as large as the bounds allow; a view without a size yet shows it
    // once it has one.
    void setRegion(const MapRegion& region, bool bAnimated);
    Location centerCoordinate() const { return m_center; }
    void setCenterCoordinate(const Location& coordinate, bool bAnimated);
    // Points the whole world spans across at the current zoom (256 at zoom level 0).
    double worldSize() const { return m_dWorldSize; }
    double zoomLevel() const { return mercator::zoomOfWorldSize(m_dWorldSize); }
    bool isAnimating() const { return m_animation.has_value(); }

    // Between coordinates and points of a view of the same tree (null: the window's), as drawn
    // now (mid-animation, where it is drawn).
    Point convertCoordinateToPoint(const Location& coordinate, const View* toView) const;
    Location convertPointToCoordinate(Point point, const View* fromView) const;

    // Moves the map under a finger by (dx, dy) points; zooms by a factor keeping the coordinate
    // under `about` (this view's points) in its place; both without telling the delegate.
    void panBy(double dx, double dy);
    void zoomBy(double factor, Point about, bool bAnimated = false);

    // Annotations (held while on the map).
    const std::vector<Ref<MapAnnotation>>& annotations() const { return m_annotations; }
    void addAnnotation(MapAnnotation* annotation);
    void addAnnotations(const std::vector<Ref<MapAnnotation>>& annotations);
    void removeAnnotation(MapAnnotation* annotation);
    void removeAnnotations(const std::vector<Ref<MapAnnotation>>& annotations);
    // The view marking an annotation now, or null while it is out of view.
    MapAnnotationView* viewForAnnotation(const MapAnnotation* annotation) const;
    // A view put aside with that identifier, or null; the map no longer holds it.
    Ref<MapAnnotationView> dequeueReusableAnnotationView(const std::string& identifier);
    size_t reusableViewCount() const;

    // The selected annotation shows its view's callout (when its view allows one and it has a title).
    MapAnnotation* selectedAnnotation() const { return m_pSelected.get(); }
    void selectAnnotation(MapAnnotation* annotation, bool bAnimated);
    void deselectAnnotation(MapAnnotation* annotation, bool bAnimated);
    MapCalloutView* calloutView() const { return m_pCallout && m_pCallout->superview() == this ? m_pCallout.get() : nullptr; }

    // The tiles the bounds show now, and how many are still being fetched.
    std::vector<MapTileKey> visibleTiles() const;
    size_t fetchingTileCount() const { return m_fetcher.runningCount(); }

    // The grid's step for a span of degrees: a round step giving a few lines across it.
    static double gridStep(double spanDegrees);
    // A grid label: "52.5°N", "13°E", "0°".
    static std::string latitudeLabel(double latitude, double step);
    static std::string longitudeLabel(double longitude, double step);

    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    // Scales the map about the fingers' midpoint (which drags it as it moves).
    bool pinched(double scale, Point centre) override;

    // A callout accessory's action (the control as the argument).
    void _calloutAccessoryTapped(Object* control);

private:
    struct Animation {
        Point from;          // world point of the centre, in a world of size 1
        Point to;
        double fromLog = 0;  // log2 of the world size
        double toLog = 0;
        int64_t nStart = 0;  // microseconds on the toolkit clock
    };
    struct Shown {
        Location center;
        double worldSize = 0;
    };
    // What is drawn now.
    Shown shown() const;
    double minWorldSize() const;
    // Keeps the model inside the world: longitude wrapped, the top and bottom within the poles.
    void clampModel();
    // The world size that shows the span whole in the bounds.
    double worldSizeFor(const MapRegion& region) const;
    void applyRegion(const MapRegion& region, bool bAnimated);
    void animateTo(const Location& center, double worldSize);
    void animationTick();
    // The model takes what is drawn and any animation stops.
    void stopAnimation();
    void regionMoved();
    void tellRegionChanged(bool bAnimated);
    void updateAnnotationViews();
    void placeCallout();
    void requestTiles();
    void tileArrived(bool bOk);
    void drawGrid(GraphicsContext& context, const Shown& now) const;
    void drawTiles(GraphicsContext& context, const Shown& now);
    MapAnnotationView* annotationViewAt(Point point) const;
    void enqueue(const Ref<MapAnnotationView>& view);
    // Moves the map as a gesture's step says, and tells the delegate when the gesture ended.
    void follow(const MapGestures::Step& step);

    MapViewDelegate* m_pDelegate = nullptr;  // borrowed
    std::string m_sTileTemplate;
    Location m_center;
    double m_dWorldSize = mercator::kTileSize;
    std::optional<MapRegion> m_pendingRegion;  // set before the view had a size
    std::optional<Animation> m_animation;

    std::vector<Ref<MapAnnotation>> m_annotations;
    std::map<const MapAnnotation*, Ref<MapAnnotationView>> m_views;
    std::map<std::string, std::vector<Ref<MapAnnotationView>>> m_reusable;
    Ref<MapAnnotation> m_pSelected;
    Ref<MapCalloutView> m_pCallout;

    MapGestures m_gestures;
    bool m_bDoubleTap = false;  // the touch down was the second of a double tap

    MapTileFetcher m_fetcher;
    bool m_bLoading = false;  // tiles in view were being fetched
};

} // namespace platform::ui
