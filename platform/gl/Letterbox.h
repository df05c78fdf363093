// Where the screen's picture lies in a window of whatever size the desktop gave it: the largest
// whole number of window pixels per screen pixel that fits, centred between black bars; a window
// too small for even one shows the picture shrunk to fit. The window surface draws through it and
// the window's mouse and finger positions are read back through the same one, so a click lands on
// what it shows.
#pragma once

namespace platform::gl {

struct Letterbox {
    int m_nWindowWidth = 0;  // the window, in its own pixels (the mouse's coordinates)
    int m_nWindowHeight = 0;
    int m_nScreenWidth = 0;  // the screen shown in it, screen pixels
    int m_nScreenHeight = 0;
    int m_nX = 0;            // the picture's top-left corner in the window, window pixels
    int m_nY = 0;
    int m_nWidth = 0;        // the picture's size in the window, window pixels; 0 in an empty window
    int m_nHeight = 0;

    // The picture of an nScreenWidth x nScreenHeight screen placed in the window.
    static Letterbox fit(int nWindowWidth, int nWindowHeight, int nScreenWidth, int nScreenHeight);

    // Each screen pixel is a whole square of window pixels (nothing is blurred).
    bool isWholeScale() const;
    // The screen pixel under window point (x, y); true when the point lies on the picture. A point
    // on the bars or outside the window gives the nearest pixel of the screen's edge and false.
    bool toScreen(double x, double y, int& nScreenX, int& nScreenY) const;
};

} // namespace platform::gl
