// The map's drag, pinch and tap arithmetic.
#include "ui/map/MapGestures.h"

#include <cmath>
#include <iterator>

namespace platform::ui {

Point MapGestures::midpoint() const
{
    const Finger& a = m_fingers.begin()->second;
    const Finger& b = std::next(m_fingers.begin())->second;
    return {(a.now.x + b.now.x) / 2.0, (a.now.y + b.now.y) / 2.0};
}

double MapGestures::spread() const
{
    const Finger& a = m_fingers.begin()->second;
    const Finger& b = std::next(m_fingers.begin())->second;
    return std::hypot(a.now.x - b.now.x, a.now.y - b.now.y);
}

MapGestures::Step MapGestures::begin(uintptr_t id, Point point)
{
    if (m_fingers.empty()) {
        m_bMoved = false;
        m_bPinched = false;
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
    const bool bPair = it == m_fingers.begin() || it == std::next(m_fingers.begin());
    if (!bPair) {
        it->second.now = point;
        return step;
    }
    const Point midBefore = midpoint();
    const double spreadBefore = spread();
    it->second.now = point;
    const Point midAfter = midpoint();
    const double spreadAfter = spread();
    step.drag = {midAfter.x - midBefore.x, midAfter.y - midBefore.y};
    step.about = midAfter;
    if (spreadBefore > 0.0 && spreadAfter > 0.0)
        step.scale = spreadAfter / spreadBefore;
    m_bMoved = true;
    return step;
}

MapGestures::Step MapGestures::end(uintptr_t id, Point point)
{
    Step step;
    auto it = m_fingers.find(id);
    if (it == m_fingers.end())
        return step;
    if (m_fingers.size() == 1) {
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
}

} // namespace platform::ui
