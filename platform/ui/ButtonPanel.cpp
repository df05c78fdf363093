// The part alerts and action sheets share.
#include "ui/ButtonPanel.h"

#include "objects/ClassDefinition.h"
#include "ui/Animation.h"

namespace platform::ui {

// Builds the buttons of a dimming cover and runs its dismissal. Each added button gets the next
// index, and its tap goes through tapped to notifyClicked and then to
// dismissWithClickedButtonIndex. The visible flag gates that last step, so a subclass must set it
// when it shows the panel, or a dismissal returns at once.
const ClassInfo& ButtonPanel::staticClass()
{
    return platform::defineClassOnce<ButtonPanel, View>("ButtonPanel");
}

ButtonPanel::ButtonPanel()
{
    setBackgroundColour(Colour::black().withAlpha(DIM_ALPHA));
    setOpaque(false);
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
}

std::string ButtonPanel::buttonTitleAtIndex(int index) const
{
    Button* button = buttonAtIndex(index);
    return button != nullptr ? button->titleForState(StateNormal) : std::string();
}

Button* ButtonPanel::buttonAtIndex(int index) const
{
    return index >= 0 && index < numberOfButtons() ? m_buttons[static_cast<size_t>(index)].get() : nullptr;
}

Ref<Label> ButtonPanel::makePanelLabel(const std::string& text, const Ref<Font>& font, const Colour& colour)
{
    auto label = makeRef<Label>();
    label->setText(text);
    label->setFont(font);
    label->setTextColour(colour);
    label->setBackgroundColour(Colour::clear());
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    return label;
}

Button& ButtonPanel::addButton(View& panel, const std::string& title, const Colour& body)
{
    auto button = Button::withType(ButtonType::Custom);
    button->setTitle(title, StateNormal);
    button->setBackgroundColour(body);
    const int index = numberOfButtons();
    // The index was taken before push_back, so it equals the button's place in m_buttons. The
    // handler holds a plain this, since a Ref would close a cycle from panel to button to handler.
    button->addHandler([this, index](Control&, ControlEvent) { tapped(index); }, TouchUpInside);
    panel.addSubview(button.get());
    m_buttons.push_back(button);
    return *button;
}

void ButtonPanel::tapped(int index)
{
    // The delegate may drop the last other reference to the panel while it hears the click.
    Ref<ButtonPanel> keep(this);
    notifyClicked(index);
    dismissWithClickedButtonIndex(index, true);
}

void ButtonPanel::dismissWithClickedButtonIndex(int index, bool bAnimated)
{
    if (!m_bVisible)
        return;
    // Cleared before the delegate hears, so a dismissal asked for inside the callback stops at the
    // check above.
    m_bVisible = false;
    notifyWillDismiss(index);
    Ref<ButtonPanel> keep(this);
    // The closure owns a reference, which keeps the panel alive until the animation ends.
    auto finish = [keep, index](bool) {
        keep->removeFromSuperview();
        keep->notifyDidDismiss(index);
    };
    if (!bAnimated) {
        finish(true);
        return;
    }
    Animator::animate(dismissSeconds(), [this] { animateOut(); }, finish);
}

} // namespace platform::ui
