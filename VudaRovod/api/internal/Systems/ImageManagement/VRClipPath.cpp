// Clipping outlines.
#include "ImageManagement/VRClipPath.h"

#include <algorithm>
#include <numbers>

using namespace platform::ui;

// Records an outline as a list of steps and replays them, in the order they were added, into a
// drawing context. roundedRect fills a path while it is still mutable and hands it out as const,
// which is what lets views share it.
void VRClipPath::moveTo(Point point)
{
    m_elements.push_back({Element::Kind::Move, point});
}

void VRClipPath::lineTo(Point point)
{
    m_elements.push_back({Element::Kind::Line, point});
}

void VRClipPath::addArc(Point centre, double radius, double startAngle, double endAngle, bool bCounterClockwise)
{
    m_elements.push_back({Element::Kind::Arc, centre, radius, startAngle, endAngle, bCounterClockwise});
}

void VRClipPath::close()
{
    m_elements.push_back({Element::Kind::Close});
}

std::shared_ptr<const VRClipPath> VRClipPath::roundedRect(Size size, double radius)
{
    constexpr double pi = std::numbers::pi;
    // A radius above half the shorter side would make the corner arcs overlap. For a 20 by 10
    // rectangle and radius 8 the limit is 5, so r is 5; a negative radius becomes 0.
    const double r = std::clamp(radius, 0.0, std::min(size.width, size.height) / 2);
    auto path = std::make_shared<VRClipPath>();
    path->moveTo({0, size.height / 2});
    // Angles run with y pointing down: pi is the arc's left point (0, r) and 1.5 pi its top point
    // (r, 0). No lines are recorded between arcs, so the straight sides rely on the context
    // joining each arc to the current point.
    path->addArc({r, r}, r, pi, 1.5 * pi, false);                                   // top left
    path->addArc({size.width - r, r}, r, 1.5 * pi, 2 * pi, false);                  // top right
    path->addArc({size.width - r, size.height - r}, r, 0, 0.5 * pi, false);         // bottom right
    path->addArc({r, size.height - r}, r, 0.5 * pi, pi, false);                     // bottom left
    path->close();
    return path;
}

// Starts a new path, so whatever outline the context was building is given up. Clipping is left to
// the caller.
void VRClipPath::addTo(GraphicsContext& context) const
{
    context.beginPath();
    for (const Element& e : m_elements) {
        switch (e.kind) {
        case Element::Kind::Move: context.moveTo(e.point); break;
        case Element::Kind::Line: context.lineTo(e.point); break;
        case Element::Kind::Arc: context.addArc(e.point, e.radius, e.startAngle, e.endAngle, e.bCounterClockwise); break;
        case Element::Kind::Close: context.closePath(); break;
        }
    }
}
