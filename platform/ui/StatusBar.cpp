// The status bar stand-in.
#include "ui/StatusBar.h"

#include "clock/Clock.h"
#include "ui/Animation.h"
#include "ui/Font.h"
#include "ui/GraphicsContext.h"
#include "ui/UiClock.h"

#include <cstdio>

namespace platform::ui {

const ClassInfo& StatusBar::staticClass()
{
    static const ClassInfo& s_class = *ClassInfo::define<StatusBar>("StatusBar", View::staticClass());
    return s_class;
}

StatusBar::StatusBar()
{
    setBackgroundColour(Colour::black());
    setAutoresizingMask(FlexibleWidth | FlexibleBottomMargin);
    setUserInteractionEnabled(false);
    setAlpha(0.0);
    setHidden(true);
}

void StatusBar::setStatusBarHidden(View& window, bool bHidden, bool bAnimated)
{
    if (superview() != &window) {
        setFrame({0, 0, window.bounds().size.width, HEIGHT});
        window.addSubview(this);
    }
    window.bringSubviewToFront(this);
    m_bBarHidden = bHidden;
    setNeedsDisplay();
    if (!bHidden)
        setHidden(false);
    if (!bAnimated) {
        setAlpha(bHidden ? 0.0 : 1.0);
        setHidden(bHidden);
        return;
    }
    Ref<StatusBar> keep(this);
    Animator::animate(FADE_SECONDS, [&] { setAlpha(bHidden ? 0.0 : 1.0); }, [keep](bool bFinished) {
        if (bFinished && keep->m_bBarHidden)
            keep->setHidden(true);
    });
}

void StatusBar::drawRect(GraphicsContext& context, const Rect& rect)
{
    // The time of day on the wall clock, as the handheld's bar shows it.
    const int64_t seconds = uiClock().wallMicros() / 1'000'000;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(seconds / 3600 % 24), static_cast<int>(seconds / 60 % 60));
    context.setFillColour(Colour::white());
    context.drawText(text, {rect.origin.x, 3, rect.size.width, HEIGHT}, *Font::boldSystemFont(12), LineBreakMode::Clip,
                     TextAlignment::Center, 1);
}

} // namespace platform::ui
