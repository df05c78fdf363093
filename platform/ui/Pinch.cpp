// Pinches.
#include "ui/Pinch.h"

#include "ui/Window.h"

namespace platform::ui {

// Climbs from the view hit at centre to just below the window, converting centre to each
// receiver's own coordinates, until one takes the pinch.
bool deliverPinch(Window& window, Point centre, double scale)
{
    for (View* v = window.hitTest(centre); v != nullptr && v != &window; v = v->superview())
        if (auto* receiver = dynamic_cast<PinchReceiver*>(v); receiver != nullptr && receiver->pinched(scale, v->convertPointFrom(centre, nullptr)))
            return true;
    return false;
}

} // namespace platform::ui
