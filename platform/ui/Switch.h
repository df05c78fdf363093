// An on/off switch of the handheld's fixed size (94 x 27 points): a tap flips it, a drag
// takes the knob along and the switch lands on the side the knob is on when the touch lifts.
#pragma once

#include "ui/Control.h"

namespace platform::ui {

class Switch : public Control {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double WIDTH = 94.0;   // points
    static constexpr double HEIGHT = 27.0;

    Switch();

    bool isOn() const { return m_bOn; }
    // Sets the state without telling targets (as a program change, not the player's).
    void setOn(bool bOn);
    void setOn(bool bOn, bool bAnimated);

    // Whatever the frame asks for, the switch keeps its size.
    void setFrame(const Rect& frame) override;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    Size sizeThatFits(Size) const override { return {WIDTH, HEIGHT}; }

    bool beginTracking(const Touch& touch) override;
    bool continueTracking(const Touch& touch) override;
    void endTracking(const Touch& touch) override;
    void cancelTracking() override;

private:
    bool m_bOn = false;
    bool m_bDragged = false;   // the current touch moved the knob
    double m_dKnob = 0.0;      // 0 (off) .. 1 (on) while dragged
    double m_dStartX = 0.0;    // where the touch went down, own coordinates
};

} // namespace platform::ui
