// Letterbox: the picture's place in a window and the way back from window points to screen pixels.
#include "gl/Letterbox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::gl {

namespace {

// The largest whole scale at which the screen fits in the window; 0 when not even 1 fits.
int wholeScale(int nWindowWidth, int nWindowHeight, int nScreenWidth, int nScreenHeight)
{
    if (nWindowWidth <= 0 || nWindowHeight <= 0 || nScreenWidth <= 0 || nScreenHeight <= 0)
        return 0;
    return std::min(nWindowWidth / nScreenWidth, nWindowHeight / nScreenHeight);
}

} // namespace

Letterbox Letterbox::fit(int nWindowWidth, int nWindowHeight, int nScreenWidth, int nScreenHeight)
{
    Letterbox box;
    box.m_nWindowWidth = std::max(nWindowWidth, 0);
    box.m_nWindowHeight = std::max(nWindowHeight, 0);
    box.m_nScreenWidth = std::max(nScreenWidth, 0);
    box.m_nScreenHeight = std::max(nScreenHeight, 0);
    if (const int nScale = wholeScale(nWindowWidth, nWindowHeight, nScreenWidth, nScreenHeight); nScale > 0) {
        box.m_nWidth = nScreenWidth * nScale;
        box.m_nHeight = nScreenHeight * nScale;
    } else if (box.m_nWindowWidth > 0 && box.m_nWindowHeight > 0 && nScreenWidth > 0 && nScreenHeight > 0) {
        // Smaller than the screen: the side that runs out first fills the window, the other keeps
        // the screen's proportions (in 64 bits: both sizes may be large).
        const int64_t nAcross = int64_t(box.m_nWindowWidth) * nScreenHeight;
        const int64_t nDown = int64_t(box.m_nWindowHeight) * nScreenWidth;
        if (nAcross <= nDown) {
            box.m_nWidth = box.m_nWindowWidth;
            box.m_nHeight = static_cast<int>(nAcross / nScreenWidth);
        } else {
            box.m_nHeight = box.m_nWindowHeight;
            box.m_nWidth = static_cast<int>(nDown / nScreenHeight);
        }
    }
    box.m_nX = (box.m_nWindowWidth - box.m_nWidth) / 2;
    box.m_nY = (box.m_nWindowHeight - box.m_nHeight) / 2;
    return box;
}

bool Letterbox::isWholeScale() const
{
    return m_nWidth > 0 && m_nScreenWidth > 0 && m_nWidth % m_nScreenWidth == 0 &&
           m_nHeight == m_nScreenHeight * (m_nWidth / m_nScreenWidth);
}

bool Letterbox::toScreen(double x, double y, int& nScreenX, int& nScreenY) const
{
    nScreenX = 0;
    nScreenY = 0;
    if (m_nWidth <= 0 || m_nHeight <= 0 || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // Window pixel n covers [n, n + 1): the screen pixel is the one its corner lies in.
    const double fX = std::floor((x - m_nX) * m_nScreenWidth / m_nWidth);
    const double fY = std::floor((y - m_nY) * m_nScreenHeight / m_nHeight);
    nScreenX = static_cast<int>(std::clamp(fX, 0.0, double(m_nScreenWidth - 1)));
    nScreenY = static_cast<int>(std::clamp(fY, 0.0, double(m_nScreenHeight - 1)));
    return fX >= 0 && fX < m_nScreenWidth && fY >= 0 && fY < m_nScreenHeight;
}

} // namespace platform::gl
