// The map view: its region and animation, gestures, annotation views, callout and drawing.
#include "ui/map/MapView.h"

#include "clock/Clock.h"
#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"
#include "ui/Font.h"
#include "ui/GraphicsContext.h"
#include "ui/UiClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::ui {

namespace {

// The world point of a coordinate in a world of size 1.
Point unitPoint(const Location& coordinate)
{
    // A world of size 1 gives positions that do not depend on the zoom, so the two ends of an
    // animation can be compared and blended while the world size itself changes.
    return mercator::pointOfCoordinate(coordinate, 1.0);
}

bool finitePositive(double value)
{
    // The finite test is there for infinity, which would pass the comparison; NaN already fails
    // value > 0. Callers divide by or multiply with what passes here.
    return std::isfinite(value) && value > 0.0;
}

} // namespace

const ClassInfo& MapView::staticClass()
{
    // The action's text has to match the selector that selectAnnotation and deselectAnnotation
    // build by name, since taps on callout controls reach _calloutAccessoryTapped through it.
    return platform::defineClassOnce<MapView, View>("MapView", [](ClassInfo& cls) {
        cls.action<&MapView::_calloutAccessoryTapped>("_calloutAccessoryTapped:");
    });
}

MapView::MapView() : m_fetcher([this](const std::string&, bool bOk) { tileArrived(bOk); })
{
    // Annotation views are kept a margin beyond the bounds, so without clipping pins just outside
    // the map would be seen over its neighbours.
    setClipsToBounds(true);
    setBackgroundColour(Colour::rgb255(214, 226, 218));
    setContentMode(ContentMode::Redraw);
}

MapView::~MapView()
{
    // The animation's delayed call captures a bare this and is filed under this as its owner.
    // Cancelling by that owner keeps a pending tick from running on a destroyed map.
    RunLoop::main().cancelCalls(this);
    if (m_pCallout && m_pCallout->rightAccessory() != nullptr)
        if (auto* control = dynamic_cast<Control*>(m_pCallout->rightAccessory()))
            control->removeTarget(this, Selector(), ~0u);
}

void MapView::setTileUrlTemplate(const std::string& urlTemplate)
{
    if (urlTemplate == m_sTileTemplate)
        return;
    // The old template's fetches stop and the loading round is forgotten before new requests go
    // out, so didFinishLoadingMap speaks for the new template only. Tiles already cached stay,
    // filed under their old URLs, and are found again if the old template comes back.
    m_fetcher.cancelAll();
    m_sTileTemplate = urlTemplate;
    m_bLoading = false;
    setNeedsDisplay();
    requestTiles();
}

// ---- region

double MapView::minWorldSize() const
{
    // The world is at least as wide as the view, so a place does not show twice side by side and
    // the longitude span stays within 360 degrees.
    return std::max(mercator::kTileSize, bounds().size.width);
}

MapRegion MapView::region() const
{
    // Works from m_center and m_dWorldSize, which hold the end of a running animation from its
    // start; what is on screen at the moment comes from shown().
    const Size size = bounds().size;
    const double world = m_dWorldSize;
    MapRegion region;
    region.center = m_center;
    region.span.longitudeDelta = std::min(360.0, size.width / world * 360.0);
    const double y = mercator::yOfLatitude(m_center.latitude, world);
    // World y grows southward, so the top edge has the smaller y and the greater latitude. The
    // span is measured at both edges because Mercator stretches latitudes unevenly: equal
    // distances above and below the centre are not equal in degrees.
    region.span.latitudeDelta =
        mercator::latitudeOfY(y - size.height / 2.0, world) - mercator::latitudeOfY(y + size.height / 2.0, world);
    return region;
}

double MapView::worldSizeFor(const MapRegion& region) const
{
    const Size size = bounds().size;
    // Starts at the closest zoom and shrinks for each usable span, so the smaller world wins and
    // both spans fit. A view 400 points wide showing 90 degrees needs 400 * 360 / 90 = 1600
    // points. A span that is zero, negative or not finite sets no limit.
    double world = mercator::worldSizeAtZoom(kMaxZoom);
    if (finitePositive(region.span.longitudeDelta))
        world = std::min(world, size.width * 360.0 / std::min(region.span.longitudeDelta, 360.0));
    if (finitePositive(region.span.latitudeDelta)) {
        // The latitude span is turned into a share of the world's height through the projection,
        // since degrees of latitude are not evenly spaced in it. The height divided by that share
        // is the world size that just fits.
        const double top = mercator::yOfLatitude(region.center.latitude + region.span.latitudeDelta / 2.0, 1.0);
        const double bottom = mercator::yOfLatitude(region.center.latitude - region.span.latitudeDelta / 2.0, 1.0);
        if (finitePositive(bottom - top))
            world = std::min(world, size.height / (bottom - top));
    }
    return std::clamp(world, minWorldSize(), mercator::worldSizeAtZoom(kMaxZoom));
}

void MapView::setRegion(const MapRegion& region, bool bAnimated)
{
    // Without a size no world size can be worked out from the spans, so the region waits for
    // layoutSubviews, which applies it without animation. A later call before that replaces it.
    if (bounds().isEmpty()) {
        m_pendingRegion = region;
        return;
    }
    applyRegion(region, bAnimated);
}

void MapView::setCenterCoordinate(const Location& coordinate, bool bAnimated)
{
    MapRegion region = this->region();
    region.center = coordinate;
    if (bounds().isEmpty()) {
        m_pendingRegion = region;
        return;
    }
    if (bAnimated) {
        animateTo(coordinate, m_dWorldSize);
        return;
    }
    stopAnimation();
    m_center = coordinate;
    regionMoved();
    tellRegionChanged(false);
}

void MapView::applyRegion(const MapRegion& region, bool bAnimated)
{
    Location center = region.center;
    // A centre that is not finite is dropped whole, leaving the map and a running animation as
    // they are. NaN would pass through std::clamp unchanged and spoil every later position.
    if (!std::isfinite(center.latitude) || !std::isfinite(center.longitude))
        return;
    // Mercator's y runs to infinity at the poles, so the latitude is held to the projection's
    // limit before anything is projected.
    center.latitude = std::clamp(center.latitude, -mercator::kMaxLatitude, mercator::kMaxLatitude);
    center.longitude = mercator::wrapLongitude(center.longitude);
    const double world = worldSizeFor(region);
    if (bAnimated) {
        animateTo(center, world);
        return;
    }
    stopAnimation();
    m_center = center;
    m_dWorldSize = world;
    clampModel();
    regionMoved();
    tellRegionChanged(false);
}

void MapView::clampModel()
{
    // The world size is settled first because the limits of y depend on it. With a height of 600
    // in a world of 1000, y stays within 300 to 700, so the view does not reach past the poles. A
    // view at least as tall as the world is centred on the equator instead.
    m_dWorldSize = std::clamp(m_dWorldSize, minWorldSize(), mercator::worldSizeAtZoom(kMaxZoom));
    m_center.longitude = mercator::wrapLongitude(m_center.longitude);
    const double height = bounds().size.height;
    double y = mercator::yOfLatitude(m_center.latitude, m_dWorldSize);
    if (height >= m_dWorldSize)
        y = m_dWorldSize / 2.0;
    else
        y = std::clamp(y, height / 2.0, m_dWorldSize - height / 2.0);
    m_center.latitude = mercator::latitudeOfY(y, m_dWorldSize);
}

MapView::Shown MapView::shown() const
{
    // The state to draw and to convert points with: the model itself at rest, or a blend of both
    // ends while an animation runs. Code that must agree with the screen reads this rather than
    // m_center and m_dWorldSize.
    if (!m_animation)
        return {m_center, m_dWorldSize};
    const double elapsed = static_cast<double>(uiClock().monotonicMicros() - m_animation->nStart) / 1e6;
    const double t = animationCurveValue(AnimationCurve::EaseInOut, std::clamp(elapsed / kAnimationSeconds, 0.0, 1.0));
    const Point at = {m_animation->from.x + (m_animation->to.x - m_animation->from.x) * t,
                      m_animation->from.y + (m_animation->to.y - m_animation->from.y) * t};
    // The size is blended as a logarithm, so each equal step of t multiplies it by the same factor
    // and the zoom looks even. From 1024 to 4096, t = 0.5 gives 2^11 = 2048, not the arithmetic
    // middle of 2560.
    return {mercator::coordinateOfPoint(at, 1.0), std::exp2(m_animation->fromLog + (m_animation->toLog - m_animation->fromLog) * t)};
}

void MapView::animateTo(const Location& center, double worldSize)
{
    // Read before the model changes, so an animation started during another sets out from what is
    // on screen and not from the end of the earlier one. The model then takes the new end at once
    // and is clamped, and the animation aims at the clamped place.
    const Shown now = shown();
    Animation animation;
    animation.from = unitPoint(now.center);
    animation.fromLog = std::log2(now.worldSize);
    m_center = center;
    m_dWorldSize = worldSize;
    clampModel();
    // Unit x wraps at 1, so a distance above 0.5 is shorter the other way. From 0.95 to 0.05 the
    // difference is -0.9, so the end becomes 1.05 and the map moves 0.1 east across the date line.
    animation.to = unitPoint(m_center);
    // The short way round the world.
    if (animation.to.x - animation.from.x > 0.5)
        animation.to.x -= 1.0;
    else if (animation.from.x - animation.to.x > 0.5)
        animation.to.x += 1.0;
    animation.toLog = std::log2(m_dWorldSize);
    animation.nStart = uiClock().monotonicMicros();
    // Drops the tick of an earlier animation; otherwise two chains of ticks would run side by
    // side, each scheduling its own next one.
    RunLoop::main().cancelCalls(this);
    m_animation = animation;
    regionMoved();
    RunLoop::main().callAfter(kAnimationTickMicros, [this] { animationTick(); }, this);
}

void MapView::animationTick()
{
    if (!m_animation)
        return;
    const double elapsed = static_cast<double>(uiClock().monotonicMicros() - m_animation->nStart) / 1e6;
    if (elapsed >= kAnimationSeconds) {
        // Cleared before regionMoved, which asks for tiles only when no animation is set, and so
        // that shown() gives the exact end. The delegate is told last, when the map is fully at
        // rest.
        m_animation.reset();
        regionMoved();
        tellRegionChanged(true);
        return;
    }
    regionMoved();
    RunLoop::main().callAfter(kAnimationTickMicros, [this] { animationTick(); }, this);
}

void MapView::stopAnimation()
{
    if (!m_animation)
        return;
    // The place on screen becomes the model, so a finger that catches a moving map holds it where
    // it is seen. It must be read before the reset, after which shown() would give the animation's
    // end and the map would jump. Telling the delegate is left to the caller.
    const Shown now = shown();
    m_animation.reset();
    RunLoop::main().cancelCalls(this);
    m_center = now.center;
    m_dWorldSize = now.worldSize;
    clampModel();
}

void MapView::regionMoved()
{
    // Shared last step of every change of place or size. The annotation views move before the
    // callout, because placeCallout reads the frame of the selected one.
    setNeedsDisplay();
    updateAnnotationViews();
    placeCallout();
    // While an animation runs, what is kept is drawn; the tiles of where it ends are asked for then.
    if (!m_animation)
        requestTiles();
}

void MapView::tellRegionChanged(bool bAnimated)
{
    if (m_pDelegate != nullptr) {
        // The delegate may let go of the map during the call; this reference keeps it alive until
        // the call returns.
        const Ref<MapView> keep(this);
        m_pDelegate->regionDidChangeAnimated(*this, bAnimated);
    }
}

void MapView::panBy(double dx, double dy)
{
    stopAnimation();
    // The content follows the finger, so the centre goes the opposite way: a drag of 10 points to
    // the right moves the centre 10 points west. The delegate is not told here; follow does that
    // when the gesture ends.
    const Point at = mercator::pointOfCoordinate(m_center, m_dWorldSize);
    m_center = mercator::coordinateOfPoint({at.x - dx, at.y - dy}, m_dWorldSize);
    clampModel();
    regionMoved();
}

void MapView::zoomBy(double factor, Point about, bool bAnimated)
{
    if (!finitePositive(factor) || bounds().isEmpty())
        return;
    stopAnimation();
    // Finds the place under the finger at the old scale, so it has to come after stopAnimation and
    // before the world size changes.
    const Location fixed = convertPointToCoordinate(about, this);
    const double world = std::clamp(m_dWorldSize * factor, minWorldSize(), mercator::worldSizeAtZoom(kMaxZoom));
    const Point fixedAt = mercator::pointOfCoordinate(fixed, world);
    const Point middle = {bounds().midX(), bounds().midY()};
    // Puts the centre where the fixed place lands under the finger again. With that place at x 600
    // in a world of 1000 and the finger 50 right of the middle, doubling moves the place to 1200
    // and the centre from 550 to 1150. Clamping near a pole or at a zoom limit may still shift it.
    const Location center = mercator::coordinateOfPoint({fixedAt.x - (about.x - middle.x), fixedAt.y - (about.y - middle.y)}, world);
    if (bAnimated) {
        animateTo(center, world);
        return;
    }
    m_center = center;
    m_dWorldSize = world;
    clampModel();
    regionMoved();
}

// ---- conversions

Point MapView::convertCoordinateToPoint(const Location& coordinate, const View* toView) const
{
    const Shown now = shown();
    const Point at = mercator::pointOfCoordinate(coordinate, now.worldSize);
    const Point middle = mercator::pointOfCoordinate(now.center, now.worldSize);
    // The copy of the place nearest the centre, east or west.
    double dx = std::fmod(at.x - middle.x, now.worldSize);
    // In a world of 1024 with the centre at x 24, a place at x 1000 is 976 to the east; that is
    // past half the world, so it becomes 48 to the west and shows just left of the middle.
    if (dx >= now.worldSize / 2.0)
        dx -= now.worldSize;
    else if (dx < -now.worldSize / 2.0)
        dx += now.worldSize;
    const Rect box = bounds();
    return convertPointTo({box.midX() + dx, box.midY() + at.y - middle.y}, toView);
}

Location MapView::convertPointToCoordinate(Point point, const View* fromView) const
{
    const Shown now = shown();
    const Point own = convertPointFrom(point, fromView);
    const Point middle = mercator::pointOfCoordinate(now.center, now.worldSize);
    const Rect box = bounds();
    return mercator::coordinateOfPoint({middle.x + own.x - box.midX(), middle.y + own.y - box.midY()}, now.worldSize);
}

// ---- annotations

void MapView::addAnnotation(MapAnnotation* annotation)
{
    if (annotation == nullptr)
        return;
    // Annotations are compared by identity, so adding the same object twice does nothing, while
    // two objects at one place each get a view.
    for (const Ref<MapAnnotation>& held : m_annotations)
        if (held.get() == annotation)
            return;
    m_annotations.emplace_back(annotation);
    updateAnnotationViews();
}

void MapView::addAnnotations(const std::vector<Ref<MapAnnotation>>& annotations)
{
    for (const Ref<MapAnnotation>& annotation : annotations)
        addAnnotation(annotation.get());
}

void MapView::removeAnnotation(MapAnnotation* annotation)
{
    auto it = std::find_if(m_annotations.begin(), m_annotations.end(),
                           [annotation](const Ref<MapAnnotation>& held) { return held.get() == annotation; });
    if (it == m_annotations.end())
        return;
    // Keeps the annotation alive once the list lets go of it, as its address is still needed to
    // find the view. Deselecting comes first because it reaches the view through m_views to clear
    // its selected state.
    const Ref<MapAnnotation> keep = *it;
    if (m_pSelected.get() == annotation)
        deselectAnnotation(annotation, false);
    m_annotations.erase(it);
    if (auto view = m_views.find(annotation); view != m_views.end()) {
        const Ref<MapAnnotationView> gone = view->second;
        m_views.erase(view);
        enqueue(gone);
    }
}

void MapView::removeAnnotations(const std::vector<Ref<MapAnnotation>>& annotations)
{
    for (const Ref<MapAnnotation>& annotation : annotations)
        removeAnnotation(annotation.get());
}

MapAnnotationView* MapView::viewForAnnotation(const MapAnnotation* annotation) const
{
    auto it = m_views.find(annotation);
    return it != m_views.end() ? it->second.get() : nullptr;
}

Ref<MapAnnotationView> MapView::dequeueReusableAnnotationView(const std::string& identifier)
{
    auto it = m_reusable.find(identifier);
    if (it == m_reusable.end() || it->second.empty())
        return nullptr;
    // The view leaves the pool before it is handed out, so it cannot be given to two annotations.
    // The null returned for an empty pool tells the caller to make a new view.
    Ref<MapAnnotationView> view = it->second.back();
    it->second.pop_back();
    view->prepareForReuse();
    return view;
}

size_t MapView::reusableViewCount() const
{
    size_t count = 0;
    for (const auto& [identifier, views] : m_reusable)
        count += views.size();
    return count;
}

void MapView::enqueue(const Ref<MapAnnotationView>& view)
{
    // Callers take the view out of m_views first and hold their own reference. The view is
    // stripped of selection and annotation before it is pooled; one without a reuse identifier is
    // not pooled and the map lets go of it.
    view->removeFromSuperview();
    view->setSelected(false);
    view->setAnnotation(nullptr);
    if (!view->reuseIdentifier().empty())
        m_reusable[view->reuseIdentifier()].push_back(view);
}

void MapView::updateAnnotationViews()
{
    const Rect box = bounds();
    if (box.isEmpty())
        return;
    const Rect kept = box.insetBy(-kAnnotationMargin, -kAnnotationMargin);
    std::vector<std::pair<double, MapAnnotationView*>> order;
    // Copied: a delegate may add or remove annotations while making a view.
    const std::vector<Ref<MapAnnotation>> annotations = m_annotations;
    for (const Ref<MapAnnotation>& annotation : annotations) {
        const Point at = convertCoordinateToPoint(annotation->coordinate(), this);
        auto it = m_views.find(annotation.get());
        // The selected annotation keeps its view even when scrolled far away, since the callout
        // hangs on that view's frame.
        const bool bInView = kept.contains(at) || annotation == m_pSelected;
        if (!bInView) {
            if (it != m_views.end()) {
                const Ref<MapAnnotationView> gone = it->second;
                m_views.erase(it);
                enqueue(gone);
            }
            continue;
        }
        Ref<MapAnnotationView> view = it != m_views.end() ? it->second : nullptr;
        if (!view) {
            // The delegate gets the first word and a plain dot stands in when it returns null. The
            // delegate is asked only when the annotation has no view yet, so a view scrolled out
            // of the margin and back is asked for again.
            if (m_pDelegate != nullptr)
                view = m_pDelegate->viewForAnnotation(*this, *annotation);
            if (!view)
                view = makeRef<MapDotAnnotationView>();
            view->setAnnotation(annotation.get());
            // Touches pass through to the map, which tells taps from drags itself and finds the
            // tapped pin with annotationViewAt.
            view->setUserInteractionEnabled(false);
            m_views[annotation.get()] = view;
        }
        if (view->superview() != this)
            addSubview(view.get());
        // Rounded to whole points so that pins stay sharp while the map rests at a fractional
        // position.
        view->setCenter(view->centerFor({std::round(at.x), std::round(at.y)}));
        order.emplace_back(at.y, view.get());
    }
    // Southern places in front of northern ones, the callout over all.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each view is raised over the one before, so the last in the order, the southernmost, ends on
    // top. Annotations at the same height keep the order in which they were added.
    for (const auto& [y, view] : order)
        bringSubviewToFront(view);
    if (m_pCallout && m_pCallout->superview() == this)
        bringSubviewToFront(m_pCallout.get());
    // Anything else placed on the map (a button) stays over the pins and the callout.
    const std::vector<Ref<View>> others = subviews();
    for (const Ref<View>& other : others)
        if (dynamic_cast<MapAnnotationView*>(other.get()) == nullptr && other.get() != m_pCallout.get())
            bringSubviewToFront(other.get());
}

MapAnnotationView* MapView::annotationViewAt(Point point) const
{
    const std::vector<Ref<View>>& views = subviews();
    // Walks from the front view to the back, so where pins overlap the one seen on top is hit.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        auto* view = dynamic_cast<MapAnnotationView*>(it->get());
        if (view == nullptr || view->isHidden() || !view->isEnabled())
            continue;
        // What the view shows may stand out of it (a blank marker under a picture): its shown
        // subviews count too, and a small marker is easier to hit with a margin around it.
        Rect area = view->frame();
        for (const Ref<View>& part : view->subviews())
            if (!part->isHidden())
                area = area.unionWith(part->frame().offsetBy(view->frame().minX(), view->frame().minY()));
        if (area.insetBy(-6, -6).contains(point))
            return view;
    }
    return nullptr;
}

void MapView::selectAnnotation(MapAnnotation* annotation, bool bAnimated)
{
    if (annotation == m_pSelected.get())
        return;
    // One callout serves all annotations, so the earlier selection is taken down first, along with
    // its control targets. A null annotation therefore just clears the selection.
    if (m_pSelected)
        deselectAnnotation(m_pSelected.get(), bAnimated);
    if (annotation == nullptr)
        return;
    const bool bHeld = std::any_of(m_annotations.begin(), m_annotations.end(),
                                   [annotation](const Ref<MapAnnotation>& held) { return held.get() == annotation; });
    if (!bHeld)
        return;
    // Set before updateAnnotationViews, so that an annotation outside the kept area is given a
    // view to select and to hang the callout on.
    m_pSelected.reset(annotation);
    updateAnnotationViews();
    MapAnnotationView* view = viewForAnnotation(annotation);
    if (view == nullptr)
        return;
    view->setSelected(true);
    if (!view->canShowCallout() || annotation->title().empty())
        return;
    if (!m_pCallout)
        m_pCallout = makeRef<MapCalloutView>();
    m_pCallout->showFor(*view);
    if (auto* control = dynamic_cast<Control*>(m_pCallout->rightAccessory()))
        control->addTarget(this, Selector::named("_calloutAccessoryTapped:"), TouchUpInside);
    if (auto* control = dynamic_cast<Control*>(m_pCallout->leftAccessory()))
        control->addTarget(this, Selector::named("_calloutAccessoryTapped:"), TouchUpInside);
    addSubview(m_pCallout.get());
    placeCallout();
}

void MapView::deselectAnnotation(MapAnnotation* annotation, bool)
{
    if (annotation == nullptr || annotation != m_pSelected.get())
        return;
    if (MapAnnotationView* view = viewForAnnotation(annotation))
        view->setSelected(false);
    if (m_pCallout) {
        for (View* side : {m_pCallout->leftAccessory(), m_pCallout->rightAccessory()})
            if (auto* control = dynamic_cast<Control*>(side))
                control->removeTarget(this, Selector::named("_calloutAccessoryTapped:"), TouchUpInside);
        m_pCallout->removeFromSuperview();
    }
    // Cleared before updateAnnotationViews, so that a view kept only because it was selected is
    // put back in the pool if it lies outside the margin.
    m_pSelected = nullptr;
    updateAnnotationViews();
}

void MapView::placeCallout()
{
    if (!m_pCallout || m_pCallout->superview() != this || !m_pSelected)
        return;
    MapAnnotationView* view = viewForAnnotation(m_pSelected.get());
    if (view == nullptr)
        return;
    const Rect frame = view->frame();
    // The callout points at the middle of the pin's top edge, moved by the view's own offset: a
    // frame 20 wide at x 100, y 50 with an offset of 0 gives 110, 50. The width of the map goes
    // along with it.
    m_pCallout->placeAt({frame.midX() + view->calloutOffset().x, frame.minY() + view->calloutOffset().y},
                        bounds().size.width);
}

void MapView::_calloutAccessoryTapped(Object* control)
{
    auto* tapped = dynamic_cast<Control*>(control);
    MapAnnotationView* view = m_pSelected ? viewForAnnotation(m_pSelected.get()) : nullptr;
    if (tapped == nullptr || view == nullptr || m_pDelegate == nullptr)
        return;
    // The delegate may remove the annotation or release the map in this call; both references hold
    // until it returns.
    const Ref<MapView> keep(this);
    const Ref<MapAnnotationView> keepView(view);
    m_pDelegate->calloutAccessoryControlTapped(*this, *view, *tapped);
}

// ---- layout and touches

void MapView::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    // The smallest world size and the limits of the centre depend on the bounds, so a new size
    // goes through layoutSubviews to be clamped and to ask for newly visible tiles.
    setNeedsLayout();
}

void MapView::setBounds(const Rect& bounds)
{
    View::setBounds(bounds);
    setNeedsLayout();
}

void MapView::layoutSubviews()
{
    if (bounds().isEmpty())
        return;
    // The first layout with a real size applies the waiting region. It is cleared first, so that
    // it is applied once, and the delegate hears of it through applyRegion. A plain change of size
    // only clamps and redraws, without telling the delegate.
    if (m_pendingRegion) {
        const MapRegion pending = *m_pendingRegion;
        m_pendingRegion.reset();
        applyRegion(pending, false);
        return;
    }
    clampModel();
    regionMoved();
}

void MapView::touchesBegan(const TouchList& touches)
{
    for (const Ref<Touch>& touch : touches) {
        // Only the first finger down decides whether this is a double tap; fingers that join later
        // leave the flag alone. The touch's address serves as its identity until it ends, so the
        // same object must come back in the later calls.
        if (m_gestures.fingers() == 0)
            m_bDoubleTap = touch->tapCount() >= 2;
        m_gestures.begin(reinterpret_cast<uintptr_t>(touch.get()), touch->locationInView(this));
    }
}

void MapView::touchesMoved(const TouchList& touches)
{
    for (const Ref<Touch>& touch : touches)
        follow(m_gestures.move(reinterpret_cast<uintptr_t>(touch.get()), touch->locationInView(this)));
}

bool MapView::pinched(double scale, Point centre)
{
    follow(m_gestures.pinch(scale, centre));
    return true;
}

void MapView::follow(const MapGestures::Step& step)
{
    // The zoom goes before the drag, so the drag's points are measured at the new scale. The
    // delegate is told once when the gesture ends, not for each step.
    if (step.scale != 1.0)
        zoomBy(step.scale, step.about);
    if (step.drag.x != 0.0 || step.drag.y != 0.0)
        panBy(step.drag.x, step.drag.y);
    if (step.bEnded)
        tellRegionChanged(false);
}

void MapView::touchesEnded(const TouchList& touches)
{
    for (const Ref<Touch>& touch : touches) {
        const MapGestures::Step step = m_gestures.end(reinterpret_cast<uintptr_t>(touch.get()), touch->locationInView(this));
        follow(step);
        if (!step.bTap)
            continue;
        // The second tap only zooms and leaves the selection as the first tap made it. A single
        // tap selects the pin under it, or clears the selection when it meets none.
        if (m_bDoubleTap) {
            // Twice as close about the finger; the delegate hears when the zoom ends.
            zoomBy(2.0, step.about, true);
            continue;
        }
        MapAnnotationView* view = annotationViewAt(step.about);
        if (view != nullptr && view->annotation() != nullptr)
            selectAnnotation(view->annotation(), true);
        else if (m_pSelected)
            deselectAnnotation(m_pSelected.get(), true);
    }
}

void MapView::touchesCancelled(const TouchList&)
{
    // Asked before cancel ends the gesture. The map stays where the fingers left it, so the
    // delegate is told if it had moved.
    const bool bMoved = m_gestures.moved();
    m_gestures.cancel();
    if (bMoved)
        tellRegionChanged(false);
}

// ---- tiles

std::vector<MapTileKey> MapView::visibleTiles() const
{
    std::vector<MapTileKey> keys;
    const Rect box = bounds();
    if (box.isEmpty())
        return keys;
    const Shown now = shown();
    // The nearest whole tile level is taken and its tiles are stretched or shrunk to fit. A world
    // of 1200 points drawn with level 2 has 4 tiles a side, each 300 points wide.
    const int z = std::clamp(static_cast<int>(std::lround(mercator::zoomOfWorldSize(now.worldSize))), 0, kMaxTileZoom);
    const int count = 1 << z;
    const double tile = now.worldSize / count;  // points of one tile as drawn
    const Point middle = mercator::pointOfCoordinate(now.center, now.worldSize);
    const double left = middle.x - box.size.width / 2.0;
    const double top = middle.y - box.size.height / 2.0;
    const int firstColumn = static_cast<int>(std::floor(left / tile));
    // The small deduction leaves out a tile that only touches the view's edge: 512 points from 0
    // over tiles of 256 end at column 1, not 2.
    const int lastColumn = static_cast<int>(std::floor((left + box.size.width - 0.001) / tile));
    const int firstRow = std::max(0, static_cast<int>(std::floor(top / tile)));
    const int lastRow = std::min(count - 1, static_cast<int>(std::floor((top + box.size.height - 0.001) / tile)));
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            keys.push_back({z, ((column % count) + count) % count, row});
    return keys;
}

void MapView::requestTiles()
{
    if (m_sTileTemplate.empty())
        return;
    for (const MapTileKey& key : visibleTiles()) {
        const std::string url = mapTileUrl(m_sTileTemplate, key);
        // Finding a tile also moves it to the front of the cache, so visible tiles are the last to
        // be dropped. Failed ones are passed over, which keeps tileArrived from asking for them
        // without end.
        if (MapTileCache::shared().find(url) || m_fetcher.hasFailed(url))
            continue;
        m_fetcher.fetch(url);
        // Marks a loading round only if the fetch is really under way; didFinishLoadingMap is sent
        // from tileArrived, which needs an arrival to run.
        if (m_fetcher.isFetching(url))
            m_bLoading = true;
    }
}

void MapView::tileArrived(bool)
{
    setNeedsDisplay();
    // A failed tile counts as an arrival too, so one missing picture does not hold up the end of
    // loading. The delegate is told once per round, when nothing runs and a further request starts
    // nothing.
    if (m_fetcher.runningCount() != 0 || !m_bLoading)
        return;
    // Moving on may have brought tiles into view that are not asked for yet.
    requestTiles();
    if (m_fetcher.runningCount() != 0)
        return;
    m_bLoading = false;
    if (m_pDelegate != nullptr) {
        const Ref<MapView> keep(this);
        m_pDelegate->didFinishLoadingMap(*this);
    }
}

// ---- drawing

double MapView::gridStep(double spanDegrees)
{
    static const double kSteps[] = {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.25,
                                    0.5, 1, 2, 5, 10, 15, 30, 45, 90};
    // Takes the finest step that makes at most five intervals: a span of 12 degrees gives 6 at
    // step 2, which is too many, and 2.4 at step 5, so 5 is used.
    for (double step : kSteps)
        if (spanDegrees / step <= 5.0)
            return step;
    return 90.0;
}

namespace {

std::string degreesText(double value, double step)
{
    // As many decimals as the step has.
    int decimals = 0;
    // Multiplies by ten until the step is whole: 0.25 goes to 2.5 and 25, so two decimals. The
    // tolerance absorbs binary rounding, as 0.1 and the like are not exact. The sign is dropped
    // because the callers add a letter.
    for (double s = step; std::fabs(s - std::round(s)) > 1e-9 && decimals < 4; s *= 10)
        ++decimals;
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value));
    return text;
}

} // namespace

std::string MapView::latitudeLabel(double latitude, double step)
{
    // Lines are reached by repeated addition, so zero may come out as a tiny fraction; anything
    // within half a step counts as the equator and gets no letter.
    if (std::fabs(latitude) < step / 2.0)
        return "0\u00b0";
    return degreesText(latitude, step) + "\u00b0" + (latitude > 0 ? "N" : "S");
}

std::string MapView::longitudeLabel(double longitude, double step)
{
    // The grid runs past 180 when the date line is in view, so 190 is labelled 170 W. The 180
    // meridian gets no letter, as it is both east and west.
    const double wrapped = mercator::wrapLongitude(longitude);
    if (std::fabs(wrapped) < step / 2.0)
        return "0\u00b0";
    if (std::fabs(std::fabs(wrapped) - 180.0) < step / 2.0)
        return "180\u00b0";
    return degreesText(wrapped, step) + "\u00b0" + (wrapped > 0 ? "E" : "W");
}

void MapView::drawGrid(GraphicsContext& context, const Shown& now) const
{
    const Rect box = bounds();
    context.setFillColour(Colour::rgb255(214, 226, 218));
    context.fillRect(box);
    const Point middle = mercator::pointOfCoordinate(now.center, now.worldSize);
    const double left = middle.x - box.midX();
    const double top = middle.y - box.midY();
    // Beyond the poles: a darker band.
    const double worldTop = -top;
    const double worldBottom = now.worldSize - top;
    context.setFillColour(Colour::rgb255(150, 166, 158));
    if (worldTop > 0)
        context.fillRect({0, 0, box.size.width, worldTop});
    if (worldBottom < box.size.height)
        context.fillRect({0, worldBottom, box.size.width, box.size.height - worldBottom});

    const Location topLeft = mercator::coordinateOfPoint({left, std::max(0.0, top)}, now.worldSize);
    const Location bottomRight =
        mercator::coordinateOfPoint({left + box.size.width, std::min(now.worldSize, top + box.size.height)}, now.worldSize);
    const double lonSpan = std::min(360.0, box.size.width / now.worldSize * 360.0);
    const double latSpan = std::max(1e-9, topLeft.latitude - bottomRight.latitude);
    const double lonStep = gridStep(lonSpan);
    const double latStep = gridStep(latSpan);
    const Ref<Font> font = Font::systemFont(10);
    const Colour line = Colour::rgb255(120, 146, 134);
    const Colour text = Colour::rgb255(52, 78, 66);
    context.setLineWidth(1);

    // Meridians, west to east from the view's left edge.
    const double westLon = left / now.worldSize * 360.0 - 180.0;
    // Starts on the first multiple of the step inside the view: from -12 with step 5, ceil(-2.4) *
    // 5 = -10. The small allowance keeps a last line that rounding has pushed just past the edge.
    for (double lon = std::ceil(westLon / lonStep) * lonStep; lon <= westLon + lonSpan + 1e-9; lon += lonStep) {
        // The half point centres a line one point wide on a single row of points, so it is drawn
        // sharp instead of spread over two.
        const double x = std::round((lon + 180.0) / 360.0 * now.worldSize - left) + 0.5;
        context.setStrokeColour(line);
        context.beginPath();
        context.moveTo({x, std::max(0.0, worldTop)});
        context.lineTo({x, std::min(box.size.height, worldBottom)});
        context.strokePath();
        context.setFillColour(text);
        context.drawText(longitudeLabel(lon, lonStep), {x + 3, box.size.height - 16, 70, 14}, *font);
    }
    // Parallels, north to south.
    for (double lat = std::floor(topLeft.latitude / latStep) * latStep; lat >= bottomRight.latitude - 1e-9; lat -= latStep) {
        if (lat > topLeft.latitude + 1e-9)
            continue;
        const double y = std::round(mercator::yOfLatitude(lat, now.worldSize) - top) + 0.5;
        context.setStrokeColour(line);
        context.beginPath();
        context.moveTo({0, y});
        context.lineTo({box.size.width, y});
        context.strokePath();
        context.setFillColour(text);
        context.drawText(latitudeLabel(lat, latStep), {3, y - 14, 70, 14}, *font);
    }
}

void MapView::drawTiles(GraphicsContext& context, const Shown& now)
{
    const Rect box = bounds();
    const Point middle = mercator::pointOfCoordinate(now.center, now.worldSize);
    const double left = middle.x - box.midX();
    const double top = middle.y - box.midY();
    const std::vector<MapTileKey> keys = visibleTiles();
    if (keys.empty())
        return;
    const int count = 1 << keys.front().z;
    const double tile = now.worldSize / count;
    // The unwrapped column gives the place on screen and the wrapped one names the picture, so
    // tiles across the date line are drawn in sequence.
    const int firstColumn = static_cast<int>(std::floor(left / tile));
    for (int column = firstColumn; column * tile < left + box.size.width; ++column) {
        const int wrapped = ((column % count) + count) % count;
        for (int row = 0; row < count; ++row) {
            const double y = row * tile - top;
            if (y + tile <= 0 || y >= box.size.height)
                continue;
            const Ref<Image> image = MapTileCache::shared().find(mapTileUrl(m_sTileTemplate, {keys.front().z, wrapped, row}));
            if (!image)
                continue;
            const double x = column * tile - left;
            // Whole points at both edges, so that neighbours meet without a seam.
            const double x0 = std::floor(x), y0 = std::floor(y);
            // The width is the difference of two rounded edges, not a rounded width. With x 10.25
            // and a tile of 300.5, the edges are 10 and 310, and the next tile starts at 310 as
            // well.
            context.drawImage(*image, {x0, y0, std::floor(x + tile) - x0, std::floor(y + tile) - y0});
        }
    }
}

void MapView::drawRect(GraphicsContext& context, const Rect&)
{
    const Shown now = shown();
    // The grid goes under the tiles, so it shows wherever a tile is not in the cache, and by
    // itself when no template is set. Both use one reading of shown(), so they line up during an
    // animation.
    drawGrid(context, now);
    if (!m_sTileTemplate.empty())
        drawTiles(context, now);
}

namespace {
// The comma expression runs staticClass() while the program's statics are set up, so the class is
// defined without any code having made a map first.
const bool s_bMapViewRegistered = (MapView::staticClass(), true);
} // namespace

} // namespace platform::ui
