// Two-finger pinches: a view that takes them is also a PinchReceiver. The window hands the host's
// moves of two or more touches here first.
#pragma once

#include "ui/Geometry.h"

namespace platform::ui {

class Window;

class PinchReceiver {
public:
    virtual ~PinchReceiver() = default;
    // The fingers' distance grew by scale about centre (the view's coordinates); true when taken.
    virtual bool pinched(double scale, Point centre) = 0;
};

// Offers the pinch about centre (window coordinates) to the view under it, then to its
// superviews, until a receiver takes it; false when none does.
bool deliverPinch(Window& window, Point centre, double scale);

} // namespace platform::ui
