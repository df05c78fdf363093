// An activity indicator.
#include "ui/ActivityIndicator.h"

#include "clock/Clock.h"
#include "objects/ClassDefinition.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"
#include "ui/UiClock.h"

#include <cmath>
#include <numbers>

namespace platform::ui {

// Draws a busy indicator as twelve fading spokes whose bright one steps round with the toolkit
// clock. startAnimating notes the start time, willDraw turns the time since then into a step and
// asks for a redraw when the step changes, and drawRect reads that step and the style. The view
// starts out stopped and hidden, and its style also decides its size. The names follow the order
// of ActivityIndicatorStyle.
const char* const ACTIVITY_STYLE_NAMES[3] = {"whiteLarge", "white", "gray"};

const ClassInfo& ActivityIndicator::staticClass()
{
    return platform::defineClassOnce<ActivityIndicator, View>("ActivityIndicator", [](ClassInfo& cls) {
        addEnumSetter(cls, "setActivityIndicatorViewStyle:", &ActivityIndicator::setStyle, ACTIVITY_STYLE_NAMES);
        addSetter(cls, "setHidesWhenStopped:", &ActivityIndicator::setHidesWhenStopped);
        cls.action<&ActivityIndicator::startAnimating>("startAnimating");
        cls.action<&ActivityIndicator::stopAnimating>("stopAnimating");
    });
}

ActivityIndicator::ActivityIndicator()
{
    setUserInteractionEnabled(false);
    setOpaque(false);
    setFrame({0, 0, 20, 20});
    setHidden(true);
}

Ref<ActivityIndicator> ActivityIndicator::withStyle(ActivityIndicatorStyle style)
{
    auto view = makeRef<ActivityIndicator>();
    view->setStyle(style);
    return view;
}

Size ActivityIndicator::sizeThatFits(Size) const
{
    return m_style == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

// The centre is saved before the bounds change, so the indicator grows or shrinks about its
// middle: from 20 to 37 points it spreads 8.5 points each way.
void ActivityIndicator::setStyle(ActivityIndicatorStyle style)
{
    m_style = style;
    const Point c = center();
    const Size s = sizeThatFits({});
    setBounds({{0, 0}, s});
    setCenter(c);
    setNeedsDisplay();
}

void ActivityIndicator::setHidesWhenStopped(bool b)
{
    m_bHidesWhenStopped = b;
    // While it animates only the flag changes; stopAnimating applies it.
    if (!m_bAnimating)
        setHidden(b);
}

void ActivityIndicator::startAnimating()
{
    // A second start is ignored; a new start time would make the bright spoke jump back to the
    // top.
    if (m_bAnimating)
        return;
    m_bAnimating = true;
    m_nStart = uiClock().monotonicMicros();
    m_nStep = 0;
    setHidden(false);
    setNeedsDisplay();
}

void ActivityIndicator::stopAnimating()
{
    if (!m_bAnimating)
        return;
    m_bAnimating = false;
    if (m_bHidesWhenStopped)
        setHidden(true);
    setNeedsDisplay();
}

void ActivityIndicator::willDraw()
{
    if (!m_bAnimating)
        return;
    // Twelve steps a second.
    const int64_t elapsed = uiClock().monotonicMicros() - m_nStart;
    // The division is in whole microseconds, 83333 a step: 250000 elapsed gives step 3, and
    // 1000000 gives 12, which wraps to 0.
    const int step = static_cast<int>((elapsed / (1'000'000 / 12)) % 12);
    if (step != m_nStep) {
        m_nStep = step;
        setNeedsDisplay();
    }
}

void ActivityIndicator::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    const double radius = std::min(b.size.width, b.size.height) / 2.0;
    const Colour colour = m_style == ActivityIndicatorStyle::Gray ? Colour::grey(0.5) : Colour::white();
    context.setLineWidth(radius * 0.2);
    for (int i = 0; i < 12; ++i) {
        // The lit spoke is full; those behind it fade.
        const int age = (m_nStep - i + 12) % 12;
        // With step 3, spoke 3 has age 0 and is opaque, spoke 2 has age 1 and alpha 0.93, and
        // spoke 4 has age 11 and alpha 0.22. Stopped, the fade runs from spoke 0 whatever the last
        // step was.
        const double alpha = m_bAnimating ? 1.0 - age / 12.0 * 0.85 : 1.0 - i / 12.0 * 0.85;
        const double angle = i * std::numbers::pi / 6.0 - std::numbers::pi / 2.0;
        const double c = std::cos(angle), s = std::sin(angle);
        context.beginPath();
        context.moveTo({b.midX() + c * radius * 0.45, b.midY() + s * radius * 0.45});
        context.lineTo({b.midX() + c * radius * 0.9, b.midY() + s * radius * 0.9});
        context.setStrokeColour(colour.withAlpha(alpha));
        context.strokePath();
    }
}

} // namespace platform::ui
