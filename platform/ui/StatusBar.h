// The status bar stand-in: a 20-point black strip across the top of the window with the time,
// hidden by default, shown and hidden at once or with a fade. Like the handheld's, it may be laid
// out for another interface orientation than the window's: it then lies along the window edge
// that is the top for a person holding the handheld that way, turned with it.
#pragma once

#include "ui/View.h"

namespace platform::ui {

class StatusBar : public View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double HEIGHT = 20.0;        // points
    static constexpr double FADE_SECONDS = 0.3;
    static constexpr double ROTATE_SECONDS = 0.3;

    StatusBar();

    bool isStatusBarHidden() const { return m_bBarHidden; }
    // Shows or hides the bar over the top of the window (adding it the first time).
    void setStatusBarHidden(View& window, bool bHidden, bool bAnimated);
    // The platform's interface orientation the bar is laid out for: 1 portrait (the default), 2
    // upside down, 3 and 4 the two landscapes (the top along the window's right and left edge).
    // Other values count as 1. The window's own orientation does not change.
    int statusBarOrientation() const { return m_nOrientation; }
    void setStatusBarOrientation(View& window, int orientation, bool bAnimated);

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;

private:
    // Puts the bar along the window's edge for its orientation (adding it the first time).
    void place(View& window);

    bool m_bBarHidden = true;
    int m_nOrientation = 1;  // 1..4
};

} // namespace platform::ui
