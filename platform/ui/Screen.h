// The handheld's main screen as the toolkit and the social client see it: 320 x 480 points in
// portrait. A test may replace its size (a screen 768 points wide is the large one).
#pragma once

#include "ui/Geometry.h"

namespace platform::ui {

class Screen {
public:
    static Screen& main();

    // Portrait bounds at the origin, in points.
    Rect bounds() const { return {0, 0, m_size.width, m_size.height}; }
    // The bounds less the status bar's 20 points at the top when it shows.
    Rect applicationFrame(bool bStatusBarShown) const;
    // Framebuffer pixels per point.
    double scale() const { return 1.0; }
    // A large screen is at least 768 points wide in portrait.
    bool isLarge() const { return m_size.width >= 768.0; }

    void setSize(Size size) { m_size = size; }
    void resetSize() { m_size = {320, 480}; }

private:
    Size m_size{320, 480};  // points, portrait
};

} // namespace platform::ui
