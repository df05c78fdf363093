// The map's drag, pinch and tap arithmetic.
#include "ui/map/MapGestures.h"

#include <cmath>

namespace platform::ui {

// Turns finger events into drag, scale, tap and end steps for the caller to apply. The first
// finger down starts a fresh gesture; m_bMoved and m_bPinched then last until the next one or a
// cancel, and decide whether the final lift counts as a tap.
MapGestures::Step MapGestures::begin(uintptr_t id, Point point)
{
    if (m_fingers.empty()) {
        m_bMoved = false;
        m_bPinched = false;
        m_pinchCentre.reset();
    }
    m_fingers[id] = Finger{point, point};
    if (m_fingers.size() > 1)
        m_bPinched = true;
    return {};
}

MapGestures::Step MapGestures::move(uintptr_t id, Point point)
{
    Step step;
    auto it = m_fingers.find(id);
    if (it == m_fingers.end())
        return step;
    if (m_fingers.size() == 1) {
        Finger& finger = it->second;
        const bool wasMoving = m_bMoved;
        // From (100, 100), a move to (106, 100) is within the slop and drags nothing. Going on to
        // (109, 100) drags 9 points, and (112, 100) after that drags 3.
        if (!m_bMoved && std::hypot(point.x - finger.start.x, point.y - finger.start.y) > kTapSlop)
            m_bMoved = true;
        if (m_bMoved) {
            // The first step of a drag takes the slop along, so the map stays under the finger.
            const Point from = wasMoving ? finger.now : finger.start;
            step.drag = {point.x - from.x, point.y - from.y};
        }
        finger.now = point;
        return step;
    }
    // More fingers than one move the map only through the pinches measured for them.
    it->second.now = point;
    return step;
}

MapGestures::Step MapGestures::pinch(double scale, Point centre)
{
    Step step;
    step.scale = scale;
    step.about = centre;
    // Without fingers the step carries its scale and its end together, and nothing is stored that
    // a later gesture could pick up.
    if (m_fingers.empty()) {
        step.bEnded = true;
        return step;
    }
    // The first pinch has no earlier midpoint to measure from, so it only scales.
    if (m_pinchCentre)
        step.drag = {centre.x - m_pinchCentre->x, centre.y - m_pinchCentre->y};
    m_pinchCentre = centre;
    m_bMoved = true;
    m_bPinched = true;
    return step;
}

MapGestures::Step MapGestures::end(uintptr_t id, Point point)
{
    Step step;
    auto it = m_fingers.find(id);
    if (it == m_fingers.end())
        return step;
    if (m_fingers.size() == 1) {
        // The lifting point is checked too, as the finger may have travelled since its last move
        // event.
        if (!m_bMoved && !m_bPinched && std::hypot(point.x - it->second.start.x, point.y - it->second.start.y) <= kTapSlop) {
            step.bTap = true;
            step.about = point;
        }
        step.bEnded = m_bMoved;
    }
    m_fingers.erase(it);
    return step;
}

void MapGestures::cancel()
{
    m_fingers.clear();
    m_bMoved = false;
    m_bPinched = false;
    m_pinchCentre.reset();
}

} // namespace platform::ui
