// An on/off switch.
#include "ui/Switch.h"

#include "objects/ClassDefinition.h"
#include "ui/Font.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {
// Follows a touch on an on/off switch and draws the result from a single knob position.
// beginTracking puts the knob on the side of the current state, continueTracking moves it once the
// touch counts as a drag, and endTracking settles the new state. m_bOn does not change while the
// touch is down, so cancelTracking can restore the knob from it. The knob travels 94 - 27 = 67
// points.
constexpr double TRAVEL = Switch::WIDTH - Switch::HEIGHT;  // points the knob moves
constexpr double DRAG_THRESHOLD = 4.0;                      // points before a touch counts as a drag
}

const ClassInfo& Switch::staticClass()
{
    return platform::defineClassOnce<Switch, Control>("Switch", [](ClassInfo& cls) {
        // The cast picks the one-argument overload; the bare name would be ambiguous.
        addSetter(cls, "setOn:", static_cast<void (Switch::*)(bool)>(&Switch::setOn));
    });
}

Switch::Switch()
{
    setOpaque(false);
    View::setFrame({0, 0, WIDTH, HEIGHT});
}

void Switch::setFrame(const Rect& frame)
{
    View::setFrame({frame.origin, {WIDTH, HEIGHT}});
}

void Switch::setOn(bool bOn)
{
    setOn(bOn, false);
}

void Switch::setOn(bool bOn, bool)
{
    m_bOn = bOn;
    m_dKnob = bOn ? 1.0 : 0.0;
    setNeedsDisplay();
}

bool Switch::beginTracking(const Touch& touch)
{
    m_bDragged = false;
    m_dStartX = touch.locationInView(this).x;
    m_dKnob = m_bOn ? 1.0 : 0.0;
    return true;
}

bool Switch::continueTracking(const Touch& touch)
{
    const double dx = touch.locationInView(this).x - m_dStartX;
    // Once set, the flag lasts for the whole touch: a finger that returns to its start still ends
    // a drag, not a tap.
    if (std::fabs(dx) >= DRAG_THRESHOLD)
        m_bDragged = true;
    if (m_bDragged) {
        // Counted from the resting side, not from the last move: an "on" switch dragged 40 points
        // left has its knob at 1 - 40 / 67, about 0.40.
        m_dKnob = std::clamp((m_bOn ? 1.0 : 0.0) + dx / TRAVEL, 0.0, 1.0);
        setNeedsDisplay();
    }
    return true;
}

void Switch::endTracking(const Touch& touch)
{
    // A drag lands by the knob's half, so 0.40 means off. A tap flips the state only if it lifts
    // inside the slop area, and otherwise keeps it.
    const bool bNew = m_bDragged ? m_dKnob >= 0.5 : (isInsideWithSlop(touch.locationInView(this)) ? !m_bOn : m_bOn);
    const bool bChanged = bNew != m_bOn;
    // Called even without a change, to snap a half-dragged knob back. It overwrites m_bOn, so
    // bChanged is worked out before it, and targets already read the new state.
    setOn(bNew);
    if (bChanged)
        sendActionsForControlEvents(ValueChanged);
}

void Switch::cancelTracking()
{
    setOn(m_bOn);
}

void Switch::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b{0, 0, WIDTH, HEIGHT};
    const double knobX = std::round(m_dKnob * TRAVEL);
    const double radius = 5.0;
    context.save();
    context.beginPath();
    context.addRoundedRect(b.insetBy(0.5, 0.5), radius);
    context.clipToPath();
    // The blue ON half slides in from the left with the knob, the grey OFF half to its right.
    context.setFillColour(Colour::rgb255(0, 127, 234));
    context.fillRect({0, 0, knobX + HEIGHT / 2, HEIGHT});
    context.setFillColour(Colour::grey(0.93));
    context.fillRect({knobX + HEIGHT / 2, 0, WIDTH, HEIGHT});
    const Ref<Font> font = Font::boldSystemFont(16);
    context.setFillColour(Colour::white());
    // Both labels ride with the knob and the clip cuts them off: at knobX 0 "ON" lies wholly left
    // of the switch, at 67 "OFF" starts at its right edge, 94.
    context.drawText("ON", {knobX - TRAVEL, 4, TRAVEL, HEIGHT}, *font, LineBreakMode::Clip, TextAlignment::Center, 1);
    context.setFillColour(Colour::grey(0.5));
    context.drawText("OFF", {knobX + HEIGHT, 4, TRAVEL, HEIGHT}, *font, LineBreakMode::Clip, TextAlignment::Center, 1);
    context.restore();
    context.beginPath();
    context.addRoundedRect(b.insetBy(0.5, 0.5), radius);
    context.setStrokeColour(Colour::grey(0.55));
    context.setLineWidth(1.0);
    context.strokePath();
    // The knob.
    const Rect knob{knobX, 0, HEIGHT, HEIGHT};
    context.beginPath();
    context.addRoundedRect(knob.insetBy(0.5, 0.5), radius);
    context.save();
    context.clipToPath();
    context.drawLinearGradient({0, 0}, Colour::grey(0.99), {0, HEIGHT}, Colour::grey(0.82));
    context.restore();
    context.beginPath();
    context.addRoundedRect(knob.insetBy(0.5, 0.5), radius);
    context.strokePath();
}

} // namespace platform::ui
