// What the host hands the game between frames: touches in landscape screen pixels (480 x 320,
// origin top left), focus changes and the request to quit.
#pragma once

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
        QUIT,         // the window was closed
    };
    Kind m_nKind = PRESS;
    std::vector<Touch> m_Touches;

    static HostEvent at(Kind kind, int x, int y)
    {
        HostEvent event;
        event.m_nKind = kind;
        event.m_Touches.push_back({x, y, x, y});
        return event;
    }
};

} // namespace platform
