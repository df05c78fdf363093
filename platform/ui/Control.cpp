// Controls: touch tracking and target-action.
#include "ui/Control.h"

#include "objects/ClassDefinition.h"
#include "ui/Properties.h"

#include <algorithm>

namespace platform::ui {

// Turns touches on a view into control events and sends them to registered targets or handlers.
// The touch methods update the inside, tracking and highlighted flags, call the tracking hooks,
// then pass an event mask to sendActionsForControlEvents, which splits it into single events and
// gives each matching binding to send. Tracking runs from touchesBegan to touchesEnded or
// touchesCancelled, unless a hook ends it sooner; the state setters report real changes through
// stateChanged.
const ClassInfo& Control::staticClass()
{
    return platform::defineClassOnce<Control, View>("Control", [](ClassInfo& cls) {
        addSetter(cls, "setEnabled:", &Control::setEnabled);
        addSetter(cls, "setSelected:", &Control::setSelected);
        addSetter(cls, "setHighlighted:", &Control::setHighlighted);
    });
}

void Control::setEnabled(bool bEnabled)
{
    if (m_bEnabled == bEnabled)
        return;
    m_bEnabled = bEnabled;
    // Cleared directly, not through setHighlighted, so disabling a highlighted control reports one
    // change instead of two.
    if (!bEnabled)
        m_bHighlighted = false;
    stateChanged();
}

void Control::setSelected(bool bSelected)
{
    if (m_bSelected == bSelected)
        return;
    m_bSelected = bSelected;
    stateChanged();
}

void Control::setHighlighted(bool bHighlighted)
{
    if (m_bHighlighted == bHighlighted)
        return;
    m_bHighlighted = bHighlighted;
    stateChanged();
}

unsigned Control::state() const
{
    unsigned s = StateNormal;
    if (m_bHighlighted)
        s |= StateHighlighted;
    if (!m_bEnabled)
        s |= StateDisabled;
    if (m_bSelected)
        s |= StateSelected;
    return s;
}

void Control::addTarget(Object* target, Selector action, unsigned events)
{
    if (!action || events == 0)
        return;
    // A repeated pair widens its existing mask, so it fires once per event: adding TouchDown (1),
    // then TouchUpInside (64), leaves one binding with mask 65.
    for (Binding& b : m_bindings)
        if (b.pTarget == target && b.action == action && !b.handler) {
            b.events |= events;
            return;
        }
    m_bindings.push_back({target, action, nullptr, events});
}

void Control::removeTarget(Object* target, Selector action, unsigned events)
{
    // Only the given event bits are cleared; a binding goes once its mask reaches 0. Handler
    // bindings are never matched, even with a null target and null action.
    for (Binding& b : m_bindings)
        if (!b.handler && (target == nullptr || b.pTarget == target) && (!action || b.action == action))
            b.events &= ~events;
    m_bindings.erase(std::remove_if(m_bindings.begin(), m_bindings.end(), [](const Binding& b) { return b.events == 0; }),
                     m_bindings.end());
}

void Control::addHandler(std::function<void(Control&, ControlEvent)> handler, unsigned events)
{
    if (handler && events != 0)
        m_bindings.push_back({nullptr, Selector(), std::move(handler), events});
}

std::vector<Selector> Control::actionsForTarget(const Object* target, ControlEvent event) const
{
    std::vector<Selector> actions;
    for (const Binding& b : m_bindings)
        if (!b.handler && b.pTarget == target && (b.events & event) != 0)
            actions.push_back(b.action);
    return actions;
}

void Control::send(const Binding& binding, ControlEvent event)
{
    if (binding.handler) {
        binding.handler(*this, event);
        return;
    }
    Object* target = binding.pTarget;
    if (target == nullptr) {
        // The search starts at the control itself; if nothing in the chain responds, the action is
        // dropped.
        for (Responder* r = this; r != nullptr; r = r->nextResponder())
            if (r->respondsTo(binding.action)) {
                target = r;
                break;
            }
        if (target == nullptr)
            return;
    }
    // Holds the target through the call, as the action may release it.
    Ref<Object> keep(target);
    target->perform(binding.action, this, nullptr);
}

void Control::sendActionsForControlEvents(unsigned events)
{
    Ref<Object> keep(this);
    // Events go out from the lowest bit up, and shifting past the top bit gives 0, which ends the
    // loop. A binding registered for two of the events is called twice.
    for (unsigned bit = 1; bit != 0; bit <<= 1) {
        if ((events & bit) == 0)
            continue;
        // A copy: an action may add or remove targets.
        const std::vector<Binding> bindings = m_bindings;
        for (const Binding& b : bindings)
            if ((b.events & bit) != 0)
                send(b, static_cast<ControlEvent>(bit));
    }
}

bool Control::beginTracking(const Touch&)
{
    return true;
}

bool Control::continueTracking(const Touch&)
{
    return true;
}

void Control::endTracking(const Touch&) {}

void Control::cancelTracking() {}

bool Control::isInsideWithSlop(Point p) const
{
    // Negative insets grow the box: bounds of 100 x 40 at the origin accept x from -70 to 170.
    return bounds().insetBy(-TOUCH_SLOP, -TOUCH_SLOP).contains(p);
}

View* Control::hitTest(Point point)
{
    if (!m_bEnabled)
        return nullptr;
    return View::hitTest(point);
}

void Control::touchesBegan(const TouchList& touches)
{
    const Touch& touch = *touches.front();
    m_bTouchInside = true;
    // A false result only silences the later tracking hooks; highlighting and events carry on.
    m_bTracking = beginTracking(touch);
    setHighlighted(true);
    sendActionsForControlEvents(touch.tapCount() > 1 ? (TouchDown | TouchDownRepeat) : TouchDown);
}

void Control::touchesMoved(const TouchList& touches)
{
    const Touch& touch = *touches.front();
    // Kept before the update, since enter and exit are found by comparing the two.
    const bool bWasInside = m_bTouchInside;
    m_bTouchInside = isInsideWithSlop(touch.locationInView(this));
    setHighlighted(m_bTouchInside);
    if (m_bTracking)
        m_bTracking = continueTracking(touch);
    unsigned events = m_bTouchInside ? TouchDragInside : TouchDragOutside;
    if (m_bTouchInside != bWasInside)
        events |= m_bTouchInside ? TouchDragEnter : TouchDragExit;
    // Enter and exit come before the drag itself.
    if ((events & (TouchDragEnter | TouchDragExit)) != 0)
        sendActionsForControlEvents(events & (TouchDragEnter | TouchDragExit));
    // A separate call, because one mask would go out in bit order: leaving gives 8 + 32, and
    // TouchDragOutside (8) would precede TouchDragExit (32).
    sendActionsForControlEvents(events & (TouchDragInside | TouchDragOutside));
}

void Control::touchesEnded(const TouchList& touches)
{
    const Touch& touch = *touches.front();
    m_bTouchInside = isInsideWithSlop(touch.locationInView(this));
    if (m_bTracking)
        endTracking(touch);
    m_bTracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(m_bTouchInside ? TouchUpInside : TouchUpOutside);
    // Cleared after sending, so actions can still read isTouchInside for the lift.
    m_bTouchInside = false;
}

void Control::touchesCancelled(const TouchList&)
{
    if (m_bTracking)
        cancelTracking();
    m_bTracking = false;
    // Reset before TouchCancel goes out, so its actions already see an idle control.
    m_bTouchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(TouchCancel);
}

} // namespace platform::ui
