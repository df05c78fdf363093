// Controls: views that track a touch and tell targets of their events (touch down, drags in
// and out, lifts inside and outside, cancel, value and editing changes), with the enabled,
// selected and highlighted states.
#pragma once

#include "ui/View.h"

#include <functional>
#include <vector>

namespace platform::ui {

enum ControlEvent : unsigned {
    TouchDown = 1u << 0,
    TouchDownRepeat = 1u << 1,
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    TouchDragEnter = 1u << 4,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
    AllTouchEvents = 0x00000FFFu,
    AllEditingEvents = 0x000F0000u,
    AllEvents = 0xFFFFFFFFu,
};

enum ControlState : unsigned {
    StateNormal = 0,
    StateHighlighted = 1u << 0,
    StateDisabled = 1u << 1,
    StateSelected = 1u << 2,
};

class Control : public View {
    PLATFORM_OBJECT_CLASS()
public:
    // How far (points) a touch may stray outside the bounds and still count as inside.
    static constexpr double TOUCH_SLOP = 70.0;

    bool isEnabled() const { return m_bEnabled; }
    virtual void setEnabled(bool bEnabled);
    bool isSelected() const { return m_bSelected; }
    virtual void setSelected(bool bSelected);
    bool isHighlighted() const { return m_bHighlighted; }
    virtual void setHighlighted(bool bHighlighted);
    unsigned state() const;
    bool isTracking() const { return m_bTracking; }
    bool isTouchInside() const { return m_bTouchInside; }

    // Performs action on target with the control as its argument when one of the events
    // happens. A null target sends the action up the responder chain from the control to the
    // first object that answers it. The target is borrowed: remove it before it goes away.
    void addTarget(Object* target, Selector action, unsigned events);
    // Removes the pairs that match (a null target: any target; a null action: any action).
    void removeTarget(Object* target, Selector action, unsigned events);
    // Calls handler for the events (for code that has no target object).
    void addHandler(std::function<void(Control&, ControlEvent)> handler, unsigned events);
    // Sends the actions of each event in the set, in the order they were added.
    void sendActionsForControlEvents(unsigned events);
    // The selectors added for target and event.
    std::vector<Selector> actionsForTarget(const Object* target, ControlEvent event) const;

    // Tracking hooks: return false from begin or continue to stop tracking.
    virtual bool beginTracking(const Touch& touch);
    virtual bool continueTracking(const Touch& touch);
    virtual void endTracking(const Touch& touch);
    virtual void cancelTracking();

    // A disabled control lets touches through to what lies behind it.
    View* hitTest(Point point) override;

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;

protected:
    // The state changed; controls that draw themselves redraw.
    virtual void stateChanged() { setNeedsDisplay(); }
    bool isInsideWithSlop(Point local) const;

private:
    struct Binding {
        Object* pTarget;  // borrowed; null sends up the responder chain
        Selector action;
        std::function<void(Control&, ControlEvent)> handler;
        unsigned events;
    };
    void send(const Binding& binding, ControlEvent event);

    bool m_bEnabled = true;
    bool m_bSelected = false;
    bool m_bHighlighted = false;
    bool m_bTracking = false;
    bool m_bTouchInside = false;
    std::vector<Binding> m_bindings;  // in the order added
};

} // namespace platform::ui
