// The status bar stand-in: a 20-point black strip across the top of the window with the time,
// hidden by default, shown and hidden at once or with a fade.
#pragma once

#include "ui/View.h"

namespace platform::ui {

class StatusBar : public View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double HEIGHT = 20.0;        // points
    static constexpr double FADE_SECONDS = 0.3;

    StatusBar();

    bool isStatusBarHidden() const { return m_bBarHidden; }
    // Shows or hides the bar over the top of the window (adding it the first time).
    void setStatusBarHidden(View& window, bool bHidden, bool bAnimated);

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;

private:
    bool m_bBarHidden = true;
};

} // namespace platform::ui
