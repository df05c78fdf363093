// An outline to clip drawing to: moves, lines and arcs, shared once made and never changed.
#pragma once

#include "ui/GraphicsContext.h"

#include <memory>
#include <vector>

class VRClipPath {
public:
    struct Element {
        enum class Kind { Move, Line, Arc, Close } kind = Kind::Move;
        platform::ui::Point point;  // Move, Line: the point; Arc: the centre
        double radius = 0.0;        // Arc, points
        double startAngle = 0.0;    // Arc, radians
        double endAngle = 0.0;
        bool bCounterClockwise = false;
    };

    void moveTo(platform::ui::Point point);
    void lineTo(platform::ui::Point point);
    void addArc(platform::ui::Point centre, double radius, double startAngle, double endAngle, bool bCounterClockwise);
    void close();

    // A rounded rectangle at the origin: from the middle of the left edge, one arc to each corner,
    // closed.
    static std::shared_ptr<const VRClipPath> roundedRect(platform::ui::Size size, double radius);

    const std::vector<Element>& elements() const { return m_elements; }
    // Makes the outline the context's current path.
    void addTo(platform::ui::GraphicsContext& context) const;

private:
    std::vector<Element> m_elements;
};
