// What alerts and action sheets share: a cover over the window, dimming what lies behind, that
// holds a panel of titled buttons numbered in the order shown. A tap on a button tells the
// delegate and dismisses; a dismissal tells the delegate before it starts and after it ends.
#pragma once

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <string>
#include <vector>

namespace platform::ui {

class ButtonPanel : public View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double DIM_ALPHA = 0.4;  // black over what lies behind

    int numberOfButtons() const { return static_cast<int>(m_buttons.size()); }
    // -1 without a cancel button.
    int cancelButtonIndex() const { return m_nCancel; }
    std::string buttonTitleAtIndex(int index) const;
    Button* buttonAtIndex(int index) const;
    bool isVisible() const { return m_bVisible; }

    // Goes (after an animation, when asked); the delegate hears the index, not a click.
    void dismissWithClickedButtonIndex(int index, bool bAnimated);

protected:
    ButtonPanel();

    // Adds a button titled so to the panel; its tap clicks its index.
    Button& addButton(View& panel, const std::string& title, const Colour& body);
    void setCancelButtonIndex(int index) { m_nCancel = index; }
    void setVisible(bool b) { m_bVisible = b; }
    // A centred, wrapping label of the panel.
    static Ref<Label> makePanelLabel(const std::string& text, const Ref<Font>& font, const Colour& colour);
    const std::vector<Ref<Button>>& buttons() const { return m_buttons; }

    // The subclass tells its own delegate.
    virtual void notifyClicked(int index) = 0;
    virtual void notifyWillDismiss(int index) = 0;
    virtual void notifyDidDismiss(int index) = 0;
    // The changes that take the panel away (made inside the dismissal's animation).
    virtual void animateOut() = 0;
    virtual double dismissSeconds() const = 0;

private:
    void tapped(int index);

    std::vector<Ref<Button>> m_buttons;  // by index
    int m_nCancel = -1;
    bool m_bVisible = false;
};

} // namespace platform::ui
