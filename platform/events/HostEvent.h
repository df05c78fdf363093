// What the host hands the game between frames: touches in screen pixels (origin top left; the
// landscape screen is 480 x 320, turned to 320 x 480 while a portrait interface is up), focus changes, the request to quit, typed text and editing keys for a
// text field of the dashboard, and accelerometer readings from a script.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct Touch {
    int m_nX = 0;     // screen pixels
    int m_nY = 0;
    int m_nPrevX = 0; // where the touch was at the previous event
    int m_nPrevY = 0;
};

struct HostEvent {
    enum Kind {
        PRESS,        // the first touch goes down (m_Touches[0])
        DOUBLE_TAP,   // the first touch goes down a second time quickly
        RELEASE,      // the first touch goes up
        DRAG,         // touches moved (one or more)
        FOCUS_LOST,   // the game is suspended
        FOCUS_GAINED, // the game resumes
        MEMORY_WARNING,
        QUIT,         // the window was closed, or the process was asked to end
        TEXT,         // text typed (m_sText), while text input is on
        KEY,          // an editing key went down (m_nKey)
        ACCELERATION, // an accelerometer reading in g (m_fAccel: x, y, z)
    };
    // Editing keys.
    enum Key { KEY_BACKSPACE, KEY_DELETE, KEY_RETURN, KEY_TAB, KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_HOME, KEY_END };
    Kind m_nKind = PRESS;
    std::vector<Touch> m_Touches;
    std::string m_sText;  // TEXT: UTF-8 as the keyboard gave it (not yet checked)
    Key m_nKey = KEY_RETURN;  // KEY
    double m_fAccel[3] = {0.0, 0.0, 0.0};  // ACCELERATION

    static HostEvent text(std::string utf8)
    {
        HostEvent event;
        event.m_nKind = TEXT;
        event.m_sText = std::move(utf8);
        return event;
    }
    static HostEvent key(Key k)
    {
        HostEvent event;
        event.m_nKind = KEY;
        event.m_nKey = k;
        return event;
    }
    static HostEvent acceleration(double fX, double fY, double fZ)
    {
        HostEvent event;
        event.m_nKind = ACCELERATION;
        event.m_fAccel[0] = fX;
        event.m_fAccel[1] = fY;
        event.m_fAccel[2] = fZ;
        return event;
    }
    // The names of the keys in scripted input ("backspace", "return"...), in Key order.
    static constexpr const char* KEY_NAMES[] = {"backspace", "delete", "return", "tab",  "left",
                                                "right",     "up",     "down",   "home", "end"};

    static HostEvent at(Kind kind, int x, int y)
    {
        HostEvent event;
        event.m_nKind = kind;
        event.m_Touches.push_back({x, y, x, y});
        return event;
    }
};

} // namespace platform
