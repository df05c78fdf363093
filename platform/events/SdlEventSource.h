// Events of the SDL2 window as host events: the left mouse button is the first touch (a double
// click a double tap), fingers are several touches, the wheel is a two-finger pinch about the
// pointer, and the window's focus and close become suspend, resume and quit.
#pragma once

#include "events/HostEvent.h"

namespace platform {

class SdlEventSource {
public:
    static constexpr int PINCH_STEP = 8; // screen pixels each finger moves per wheel notch

    // nWidth x nHeight: the landscape screen; nScale: window pixels per screen pixel.
    SdlEventSource(int nWidth, int nHeight, int nScale);

    // The screen's size from now on, in screen pixels (the window turned to portrait for a
    // portrait interface, and back).
    void setScreenSize(int nWidth, int nHeight)
    {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }

    // Appends every event waiting in the queue.
    void poll(std::vector<HostEvent>& events);
    // Typed text arrives only while text input is on (a text field of the dashboard has the
    // keyboard); editing keys arrive always.
    static void setTextInput(bool bOn);

private:
    int m_nWidth;
    int m_nHeight;
    int m_nScale;
    bool m_bMouseDown = false; // the left button is held
    int m_nMouseX = 0;         // last pointer position, screen pixels
    int m_nMouseY = 0;
};

} // namespace platform
