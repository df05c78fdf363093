// A scroll view.
#include "ui/ScrollView.h"

#include "clock/Clock.h"
#include "objects/ClassDefinition.h"
#include "ui/Animation.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"
#include "ui/UiClock.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// Velocities below this (points a second) end a drag without momentum.
constexpr double FLICK_SPEED = 50.0;
// A deceleration stops when less than this (points) is left to go.
constexpr double REST_DISTANCE = 0.5;

double seconds(int64_t micros)
{
    return static_cast<double>(micros) / 1e6;
}

} // namespace

const ClassInfo& ScrollView::staticClass()
{
    return platform::defineClassOnce<ScrollView, View>("ScrollView", [](ClassInfo& cls) {
        addSetter(cls, "setContentSize:", &ScrollView::setContentSize);
        addSetter(cls, "setContentInset:", &ScrollView::setContentInset);
        addSetter(cls, "setPagingEnabled:", &ScrollView::setPagingEnabled);
        addSetter(cls, "setBounces:", &ScrollView::setBounces);
        addSetter(cls, "setScrollEnabled:", &ScrollView::setScrollEnabled);
        addSetter(cls, "setShowsIndicators:", &ScrollView::setShowsIndicators);
        addSetter(cls, "setScrollsToTop:", &ScrollView::setScrollsToTop);
    });
}

ScrollView::ScrollView()
{
    // Scrolling shifts the bounds' origin under the subviews, so without clipping they would show
    // outside the frame.
    setClipsToBounds(true);
}

void ScrollView::setContentSize(Size size)
{
    m_contentSize = {std::max(0.0, size.width), std::max(0.0, size.height)};
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    m_inset = inset;
}

Point ScrollView::minimumOffset() const
{
    // Insets widen the range: a top inset of 44 lets the content rest at y = -44, with its first
    // row 44 points below the view's top edge.
    return {-m_inset.left, -m_inset.top};
}

Point ScrollView::maximumOffset() const
{
    const Point lo = minimumOffset();
    const Size view = bounds().size;
    // Content smaller than the view must not give a maximum below the minimum, which std::clamp
    // forbids. Content 300 high in a view of 480 gives -180, raised to 0, so that axis has no room
    // to scroll.
    return {std::max(lo.x, m_contentSize.width + m_inset.right - view.width),
            std::max(lo.y, m_contentSize.height + m_inset.bottom - view.height)};
}

Point ScrollView::clamp(Point p) const
{
    const Point lo = minimumOffset();
    const Point hi = maximumOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

// Past an edge the content follows the finger at half the distance (or not at all without bounce).
Point ScrollView::rubberBand(Point p) const
{
    if (!m_bBounces)
        return clamp(p);
    const Point c = clamp(p);
    // Inside the range p equals c and nothing changes. With a maximum of 100, a wanted offset of
    // 140 becomes 100 + 40 / 2 = 120.
    return {c.x + (p.x - c.x) / 2, c.y + (p.y - c.y) / 2};
}

void ScrollView::setOffsetInternal(Point offset)
{
    Rect b = bounds();
    // The delegate hears real changes only, so setting the same offset again from
    // scrollViewDidScroll() does not recurse.
    if (b.origin == offset)
        return;
    b.origin = offset;
    // The bounds change before the delegate is called, so it reads the new position from
    // contentOffset().
    setBounds(b);
    if (m_pDelegate != nullptr)
        m_pDelegate->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool bAnimated)
{
    if (bAnimated) {
        startMotion(Motion::Animate, offset, ANIMATION_SECONDS);
        return;
    }
    // Dropped without endMotion(), so the delegate hears no end for a motion cut short. Left
    // running, it would overwrite this offset at the next advance().
    m_motion = Motion();
    setOffsetInternal(offset);
}

void ScrollView::startMotion(Motion::Kind kind, Point to, double secondsLong)
{
    // Replaces any running motion and starts from the present offset. Nothing moves until
    // advance() is called.
    m_motion.kind = kind;
    m_motion.from = contentOffset();
    m_motion.to = to;
    m_motion.nStart = uiClock().monotonicMicros();
    m_motion.dSeconds = secondsLong;
    // The time in which the remaining distance shrinks to 1/e: ln(0.998) is about -0.002002, so
    // tau is about 0.4995 s. Only a deceleration reads it; there the duration passed in serves
    // just the indicator time below.
    m_motion.dTau = -0.001 / std::log(DECELERATION_RATE);
    // Indicators stay for the motion's duration and half a second more, 0.8 s for an animation of
    // 0.3 s. The max keeps a short motion from cutting an earlier, longer showing.
    m_nIndicatorsUntil = std::max(m_nIndicatorsUntil, m_motion.nStart + static_cast<int64_t>(secondsLong * 1e6) + 500'000);
}

void ScrollView::endMotion()
{
    const Motion::Kind kind = m_motion.kind;
    // Cleared before the delegate is told, so a motion it starts inside the callback is not wiped
    // out here.
    m_motion = Motion();
    if (m_pDelegate == nullptr)
        return;
    if (kind == Motion::Decelerate)
        m_pDelegate->scrollViewDidEndDecelerating(*this);
    else if (kind == Motion::Animate)
        m_pDelegate->scrollViewDidEndScrollingAnimation(*this);
}

void ScrollView::advance()
{
    if (m_motion.kind == Motion::None)
        return;
    const double t = seconds(uiClock().monotonicMicros() - m_motion.nStart);
    const Point from = m_motion.from;
    const Point to = m_motion.to;
    if (m_motion.kind == Motion::Animate) {
        // A zero duration counts as finished at once instead of dividing by zero.
        const double k = animationCurveValue(AnimationCurve::EaseOut, m_motion.dSeconds > 0 ? t / m_motion.dSeconds : 1.0);
        setOffsetInternal({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
        if (k >= 1.0)
            endMotion();
        return;
    }
    // Deceleration: the velocity falls by the rate each millisecond, so the distance gone is
    // the whole distance times (1 - e^(-t / tau)).
    const double k = 1.0 - std::exp(-t / m_motion.dTau);
    const Point p{from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k};
    // The exponential never quite arrives, so the last half point is jumped once both axes are
    // that close. A run of 100 points gets there after about 0.4995 * ln(200) = 2.6 s.
    if (std::fabs(to.x - p.x) < REST_DISTANCE && std::fabs(to.y - p.y) < REST_DISTANCE) {
        setOffsetInternal(to);
        endMotion();
        return;
    }
    setOffsetInternal(p);
}

bool ScrollView::shouldTakeOverTouch(const Touch& touch)
{
    if (!m_bScrollEnabled)
        return false;
    const Point start = touch.startLocation();
    const Point now = touch.locationInView(nullptr);
    // These axis tests must match those in touchesMoved(), or a touch could be taken over that
    // then scrolls nothing. Paging makes the view draggable sideways even when the content has no
    // room to move.
    const bool bHorizontal = maximumOffset().x > minimumOffset().x || m_bPaging;
    const bool bVertical = maximumOffset().y > minimumOffset().y;
    return (bHorizontal && std::fabs(now.x - start.x) >= DRAG_THRESHOLD) ||
           (bVertical && std::fabs(now.y - start.y) >= DRAG_THRESHOLD);
}

void ScrollView::touchesBegan(const TouchList& touches)
{
    if (!m_bScrollEnabled)
        return;
    const Touch& touch = *touches.front();
    // A touch stops a motion where it is.
    if (m_motion.kind != Motion::None)
        m_motion = Motion();
    m_bTracking = true;
    m_bDragging = false;
    m_touchStart = touch.startLocation();
    // Each move is measured from this offset and the touch's start rather than added to the last
    // one, so rounding and banding do not pile up.
    m_offsetStart = contentOffset();
    m_lastPoint = touch.locationInView(nullptr);
    m_nLastTime = touch.timestamp();
    m_velocity = {};
}

void ScrollView::touchesMoved(const TouchList& touches)
{
    if (!m_bTracking)
        return;
    const Touch& touch = *touches.front();
    const Point p = touch.locationInView(nullptr);
    if (!m_bDragging) {
        // The threshold holds back only the start. Once dragging, the content follows even when
        // the finger returns to within 10 points of where it began.
        if (std::fabs(p.x - m_touchStart.x) < DRAG_THRESHOLD && std::fabs(p.y - m_touchStart.y) < DRAG_THRESHOLD)
            return;
        m_bDragging = true;
        if (m_pDelegate != nullptr)
            m_pDelegate->scrollViewWillBeginDragging(*this);
    }
    const bool bHorizontal = maximumOffset().x > minimumOffset().x || m_bPaging;
    const bool bVertical = maximumOffset().y > minimumOffset().y;
    // The offset runs against the finger: from a start offset of 100, a finger 30 points up wants
    // 130. An axis that cannot scroll keeps its starting offset.
    const Point wanted{bHorizontal ? m_offsetStart.x - (p.x - m_touchStart.x) : m_offsetStart.x,
                       bVertical ? m_offsetStart.y - (p.y - m_touchStart.y) : m_offsetStart.y};
    const double dt = seconds(touch.timestamp() - m_nLastTime);
    // Two events with the same timestamp keep the previous velocity, as there is no time to divide
    // by. A step of 5 points up in 0.01 s gives +500 points a second.
    if (dt > 0) {
        m_velocity = {bHorizontal ? -(p.x - m_lastPoint.x) / dt : 0.0, bVertical ? -(p.y - m_lastPoint.y) / dt : 0.0};
    }
    m_lastPoint = p;
    m_nLastTime = touch.timestamp();
    m_nIndicatorsUntil = m_nLastTime + 500'000;
    setOffsetInternal(rubberBand(wanted));
}

Point ScrollView::pageFor(Point released, Point velocity) const
{
    const Size page = bounds().size;
    auto snap = [](double offset, double size, double speed, double lo, double hi) {
        if (size <= 0)
            return offset;
        // Without a flick the nearest page wins. With pages 320 wide and an offset of 350 that is
        // page 1 at 320; a forward flick gives floor(1.09) + 1 = 2, at 640, and a backward one
        // ceil(1.09) - 1 = 1, at 320.
        double index = std::round(offset / size);
        // A flick turns the page it points to.
        if (speed > FLICK_SPEED)
            index = std::floor(offset / size) + 1;
        else if (speed < -FLICK_SPEED)
            index = std::ceil(offset / size) - 1;
        // A flick outward from the first or last page is held at the edge of the range.
        return std::clamp(index * size, lo, hi);
    };
    const Point lo = minimumOffset();
    const Point hi = maximumOffset();
    return {snap(released.x, page.width, velocity.x, lo.x, hi.x), snap(released.y, page.height, velocity.y, lo.y, hi.y)};
}

void ScrollView::touchesEnded(const TouchList& touches)
{
    if (!m_bTracking)
        return;
    m_bTracking = false;
    if (!m_bDragging)
        return;
    m_bDragging = false;
    const Touch& touch = *touches.front();
    // A finger that rested before lifting leaves no momentum.
    if (seconds(touch.timestamp() - m_nLastTime) > 0.1)
        m_velocity = {};
    const Point now = contentOffset();
    const Point inside = clamp(now);
    if (m_bPaging) {
        const Point page = pageFor(now, m_velocity);
        // The delegate is told before the motion starts, so isDecelerating() is still false inside
        // the call; the argument says whether one follows.
        if (m_pDelegate != nullptr)
            m_pDelegate->scrollViewDidEndDragging(*this, !(page == now));
        if (!(page == now))
            startMotion(Motion::Decelerate, page, BOUNCE_SECONDS);
        return;
    }
    Point target = now;
    const double speed = std::hypot(m_velocity.x, m_velocity.y);
    // An overscroll comes before momentum: however fast the finger left, the content returns to
    // the edge.
    if (!(inside == now)) {
        target = inside;  // overscrolled: spring back
    } else if (speed > FLICK_SPEED) {
        // The distance a velocity covers while it decays at the rate: v * tau, stopped at the edges.
        const double tau = -0.001 / std::log(DECELERATION_RATE);
        // At 1000 points a second the content runs about 500 points. Distance and motion share the
        // same tau, so an unclamped run begins at exactly the finger's speed; a target cut at an
        // edge begins slower.
        target = clamp({now.x + m_velocity.x * tau, now.y + m_velocity.y * tau});
    }
    const bool bMoves = !(target == now);
    if (m_pDelegate != nullptr)
        m_pDelegate->scrollViewDidEndDragging(*this, bMoves);
    if (bMoves)
        startMotion(Motion::Decelerate, target, BOUNCE_SECONDS);
}

void ScrollView::touchesCancelled(const TouchList&)
{
    m_bTracking = false;
    if (m_bDragging) {
        m_bDragging = false;
        // A cancelled drag gets no momentum; the content moves only if it was left past an edge.
        const Point inside = clamp(contentOffset());
        if (!(inside == contentOffset()))
            startMotion(Motion::Decelerate, inside, BOUNCE_SECONDS);
    }
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool bAnimated)
{
    const Size view = bounds().size;
    Point offset = contentOffset();
    if (rect.maxX() > offset.x + view.width)
        offset.x = rect.maxX() - view.width;
    // The left and top edges are tested last, so they win when the rectangle is larger than the
    // view. With a view 100 high at offset 0, a rectangle from 50 to 250 first gives 150, then 50.
    if (rect.minX() < offset.x)
        offset.x = rect.minX();
    if (rect.maxY() > offset.y + view.height)
        offset.y = rect.maxY() - view.height;
    if (rect.minY() < offset.y)
        offset.y = rect.minY();
    setContentOffset(clamp(offset), bAnimated);
}

void ScrollView::scrollToTop()
{
    if (!m_bScrollsToTop || (m_pDelegate != nullptr && !m_pDelegate->scrollViewShouldScrollToTop(*this)))
        return;
    // Only the vertical offset changes, and the top includes the inset, so it may be negative.
    setContentOffset({contentOffset().x, minimumOffset().y}, true);
    if (m_pDelegate != nullptr)
        m_pDelegate->scrollViewDidScrollToTop(*this);
}

void ScrollView::flashScrollIndicators()
{
    m_nIndicatorsUntil = uiClock().monotonicMicros() + 500'000;
}

bool ScrollView::indicatorsVisible() const
{
    return m_bIndicators && uiClock().monotonicMicros() < m_nIndicatorsUntil;
}

// The view paints nothing itself, in keeping with drawsContent() returning false.
void ScrollView::drawRect(GraphicsContext&, const Rect&) {}

} // namespace platform::ui
