// The status bar stand-in.
#include "ui/StatusBar.h"

#include "clock/Clock.h"
#include "objects/ClassDefinition.h"
#include "ui/Animation.h"
#include "ui/Font.h"
#include "ui/GraphicsContext.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <cstdio>

namespace platform::ui {

// Draws a clock strip and lays it along one edge of a window as a subview. Both setters rely on
// place() to add the bar to a window it is not in yet. m_bBarHidden holds the state last asked
// for, while the view's own hidden flag lags behind it during a fade out.
const ClassInfo& StatusBar::staticClass()
{
    return platform::defineClassOnce<StatusBar, View>("StatusBar");
}

StatusBar::StatusBar()
{
    setBackgroundColour(Colour::black());
    setAutoresizingMask(FlexibleWidth | FlexibleBottomMargin);
    setUserInteractionEnabled(false);
    // Transparent as well as hidden, so that a first animated show fades in from nothing.
    setAlpha(0.0);
    setHidden(true);
}

void StatusBar::place(View& window)
{
    const Size size = window.bounds().size;
    const bool bLandscape = isLandscapeNumber(m_nOrientation);
    AffineTransform turn;  // identity for 1
    Point centre{size.width / 2, HEIGHT / 2};
    switch (m_nOrientation) {
    case 2: turn = {-1, 0, 0, -1, 0, 0}; centre = {size.width / 2, size.height - HEIGHT / 2}; break;
    case 3: turn = {0, 1, -1, 0, 0, 0}; centre = {size.width - HEIGHT / 2, size.height / 2}; break;
    case 4: turn = {0, -1, 1, 0, 0, 0}; centre = {HEIGHT / 2, size.height / 2}; break;
    default: break;
    }
    // Only the upright bar follows the window's width; a turned one keeps its place.
    setAutoresizingMask(m_nOrientation == 1 ? (FlexibleWidth | FlexibleBottomMargin) : AutoresizingNone);
    setTransform(turn);
    // The bounds stay those of an upright strip and the transform turns it about its centre. In a
    // 320 x 480 window, orientation 3 gives bounds of 480 x 20 centred on (310, 240), which after
    // the quarter turn cover x 300 to 320 over the full height.
    setBounds({0, 0, bLandscape ? size.height : size.width, HEIGHT});
    setCenter(centre);
    if (superview() != &window)
        window.addSubview(this);
}

void StatusBar::setStatusBarOrientation(View& window, int orientation, bool bAnimated)
{
    m_nOrientation = orientation >= 2 && orientation <= 4 ? orientation : 1;
    // Only a bar already in this window turns with an animation; otherwise it is placed at once.
    if (superview() == &window && bAnimated) {
        Animator::animate(ROTATE_SECONDS, [&] { place(window); });
        return;
    }
    place(window);
    window.bringSubviewToFront(this);
}

void StatusBar::setStatusBarHidden(View& window, bool bHidden, bool bAnimated)
{
    if (superview() != &window)
        place(window);
    window.bringSubviewToFront(this);
    m_bBarHidden = bHidden;
    setNeedsDisplay();
    // Unhidden before the fade starts, or the rising alpha would not be seen.
    if (!bHidden)
        setHidden(false);
    if (!bAnimated) {
        setAlpha(bHidden ? 0.0 : 1.0);
        setHidden(bHidden);
        return;
    }
    Ref<StatusBar> keep(this);
    Animator::animate(FADE_SECONDS, [&] { setAlpha(bHidden ? 0.0 : 1.0); }, [keep](bool bFinished) {
        // A show asked for during the fade out has cleared m_bBarHidden by now, and the bar then
        // stays visible.
        if (bFinished && keep->m_bBarHidden)
            keep->setHidden(true);
    });
}

void StatusBar::drawRect(GraphicsContext& context, const Rect& rect)
{
    // The time of day on the wall clock, as the handheld's bar shows it.
    const int64_t seconds = uiClock().wallMicros() / 1'000'000;
    char text[16];
    // 45,296 seconds gives hour 12 and minute 754 % 60 = 34, drawn as "12:34".
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(seconds / 3600 % 24), static_cast<int>(seconds / 60 % 60));
    context.setFillColour(Colour::white());
    context.drawText(text, {rect.origin.x, 3, rect.size.width, HEIGHT}, *Font::boldSystemFont(12), LineBreakMode::Clip,
                     TextAlignment::Center, 1);
}

} // namespace platform::ui
