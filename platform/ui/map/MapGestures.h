// The map's gestures, read from the fingers' points alone: one finger drags the map, a finger
// that goes down and up without moving taps. Pinches come measured from the window (the scale of
// the fingers' spread about their midpoint); while a finger is down the midpoint's movement drags
// the map too, and the gesture ends in no tap. The map view feeds it its touches and pinches;
// tests feed it points.
#pragma once

#include "ui/Geometry.h"

#include <cstdint>
#include <map>
#include <optional>

namespace platform::ui {

class MapGestures {
public:
    static constexpr double kTapSlop = 8.0;  // points a tapping finger may wander

    // What the map should do after a finger's event.
    struct Step {
        Point drag;                   // points the map moved under the fingers
        double scale = 1.0;           // > 1 zooms in, about `about`
        Point about;                  // the pinch's midpoint, in the view's points
        bool bTap = false;            // a finger tapped at `about`
        bool bEnded = false;          // the last finger lifted after the map moved
    };

    // id: any value that tells the fingers apart while they are down.
    Step begin(uintptr_t id, Point point);
    Step move(uintptr_t id, Point point);
    Step end(uintptr_t id, Point point);
    // A pinch by scale about centre (the view's points). One with no finger down (a wheel's) is
    // over at once: its step says so.
    Step pinch(double scale, Point centre);
    // Every finger forgotten, as if none had touched.
    void cancel();

    size_t fingers() const { return m_fingers.size(); }
    bool moved() const { return m_bMoved; }

private:
    struct Finger {
        Point start;
        Point now;
    };
    std::map<uintptr_t, Finger> m_fingers;
    bool m_bMoved = false;   // the map moved since the first finger went down
    bool m_bPinched = false; // a second finger, or a pinch, since the first went down
    std::optional<Point> m_pinchCentre;  // the last pinch's midpoint while the fingers are down
};

} // namespace platform::ui
