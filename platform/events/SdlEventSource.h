// Events of the SDL2 window as host events: the left mouse button is the first touch (a double
// click a double tap), fingers are several touches, the wheel is a two-finger pinch about the
// pointer, and the window's focus and close become suspend, resume and quit. Positions are read
// through the letterbox the window shows the screen in, whatever size the window has.
#pragma once

#include "events/HostEvent.h"
#include "gl/Letterbox.h"

#include <cstdint>
#include <functional>

namespace platform {

class SdlEventSource {
public:
    static constexpr int PINCH_STEP = 8; // screen pixels each finger moves per wheel notch

    // where: the screen's place in the window as it is at the moment (the window surface's
    // letterbox(), which its present() draws through), asked for each event.
    explicit SdlEventSource(std::function<gl::Letterbox()> where);

    // Appends every event waiting in the queue; nothing once the window's display went away
    // (X11DisplayWatch::isLost), whose queue is not read again. A press, double click or finger
    // that goes down off the picture (on the bars round it) is no touch, and neither is the rest of
    // its gesture; a touch that began on the picture and leaves it is held at the screen's edge.
    void poll(std::vector<HostEvent>& events);
    // Typed text arrives only while text input is on (a text field of the dashboard has the
    // keyboard); editing keys arrive always. Nothing changes once the display went away.
    static void setTextInput(bool bOn);

private:
    std::function<gl::Letterbox()> m_Where;
    bool m_bMouseDown = false;      // the left button went down on the picture and is held
    bool m_bPointerOnPicture = false; // the pointer was last seen over the picture
    int m_nMouseX = 0;              // last pointer position, screen pixels
    int m_nMouseY = 0;
    bool m_bFingerDown = false;     // a finger went down on the picture and is held (the first touch)
    int64_t m_nFirstFinger = 0;     // that finger's SDL id
};

} // namespace platform
