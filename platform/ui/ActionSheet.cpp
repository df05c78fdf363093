// An action sheet.
#include "ui/ActionSheet.h"

#include "ui/Animation.h"

#include <cmath>

namespace platform::ui {

namespace {
constexpr double MARGIN = 20.0;  // points
constexpr double BUTTON_HEIGHT = 44.0;
constexpr double GAP = 8.0;
} // namespace

const ClassInfo& ActionSheet::staticClass()
{
    static const ClassInfo& s_class = *ClassInfo::define<ActionSheet>("ActionSheet", View::staticClass());
    return s_class;
}

Ref<ActionSheet> ActionSheet::make(const std::string& title, ActionSheetDelegate* delegate, const std::string& cancel,
                                   const std::string& destructive, const std::vector<std::string>& others)
{
    auto sheet = makeRef<ActionSheet>();
    sheet->m_pDelegate = delegate;
    sheet->setBackgroundColour(Colour::black().withAlpha(DIM_ALPHA));
    sheet->setOpaque(false);
    sheet->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    sheet->m_pPanel = makeRef<View>();
    sheet->m_pPanel->setBackgroundColour(Colour::rgb255(40, 45, 55, 0.92));
    sheet->addSubview(sheet->m_pPanel.get());
    sheet->m_pTitle = makeRef<Label>();
    sheet->m_pTitle->setText(title);
    sheet->m_pTitle->setFont(Font::systemFont(13));
    sheet->m_pTitle->setTextColour(Colour::grey(0.85));
    sheet->m_pTitle->setBackgroundColour(Colour::clear());
    sheet->m_pTitle->setTextAlignment(TextAlignment::Center);
    sheet->m_pTitle->setNumberOfLines(0);
    sheet->m_pTitle->setLineBreakMode(LineBreakMode::WordWrap);
    sheet->m_pPanel->addSubview(sheet->m_pTitle.get());
    std::vector<std::string> titles;
    if (!destructive.empty()) {
        sheet->m_nDestructive = 0;
        titles.push_back(destructive);
    }
    titles.insert(titles.end(), others.begin(), others.end());
    if (!cancel.empty()) {
        sheet->m_nCancel = static_cast<int>(titles.size());
        titles.push_back(cancel);
    }
    for (size_t i = 0; i < titles.size(); ++i) {
        const int index = static_cast<int>(i);
        auto button = Button::withType(ButtonType::Custom);
        button->setTitle(titles[i], StateNormal);
        Colour colour = Colour::grey(0.92);
        if (index == sheet->m_nDestructive)
            colour = Colour::rgb255(200, 40, 40);
        else if (index == sheet->m_nCancel)
            colour = Colour::grey(0.3);
        button->setBackgroundColour(colour);
        if (index != sheet->m_nDestructive && index != sheet->m_nCancel)
            button->setTitleColour(Colour::black(), StateNormal);
        ActionSheet* self = sheet.get();
        button->addHandler([self, index](Control&, ControlEvent) { self->tapped(index); }, TouchUpInside);
        sheet->m_pPanel->addSubview(button.get());
        sheet->m_buttons.push_back(button);
    }
    return sheet;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const
{
    Button* button = buttonAtIndex(index);
    return button != nullptr ? button->titleForState(StateNormal) : std::string();
}

Button* ActionSheet::buttonAtIndex(int index) const
{
    return index >= 0 && index < numberOfButtons() ? m_buttons[static_cast<size_t>(index)].get() : nullptr;
}

void ActionSheet::layoutSubviews()
{
    const Rect b = bounds();
    const double inner = b.size.width - 2 * MARGIN;
    double y = GAP;
    if (!m_pTitle->text().empty()) {
        const Size title = m_pTitle->sizeThatFits({inner, 1000});
        m_pTitle->setFrame({MARGIN, y, inner, title.height});
        y += title.height + GAP;
    }
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (static_cast<int>(i) == m_nCancel)
            y += GAP;  // cancel stands apart
        m_buttons[i]->setFrame({MARGIN, y, inner, BUTTON_HEIGHT});
        y += BUTTON_HEIGHT + GAP;
    }
    y += GAP;
    // Shown at the bottom edge; before showing and after dismissing, just below it.
    const Rect panel{0, b.maxY() - y, b.size.width, y};
    m_pPanel->setFrame(m_bVisible ? panel : panel.offsetBy(0, y));
}

void ActionSheet::showInView(View& view)
{
    if (m_bVisible)
        return;
    setFrame(view.bounds());
    view.addSubview(this);
    layoutIfNeeded();  // the panel below the bottom edge
    m_bVisible = true;
    const Rect below = m_pPanel->frame();
    Animator::animate(SLIDE_SECONDS, [&] { m_pPanel->setFrame(below.offsetBy(0, -below.size.height)); });
}

void ActionSheet::tapped(int index)
{
    Ref<ActionSheet> keep(this);
    if (m_pDelegate != nullptr)
        m_pDelegate->clickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool bAnimated)
{
    if (!m_bVisible)
        return;
    m_bVisible = false;
    if (m_pDelegate != nullptr)
        m_pDelegate->willDismissWithButtonIndex(*this, index);
    Ref<ActionSheet> keep(this);
    auto finish = [keep, index](bool) {
        keep->removeFromSuperview();
        if (keep->m_pDelegate != nullptr)
            keep->m_pDelegate->didDismissWithButtonIndex(*keep, index);
    };
    if (!bAnimated) {
        finish(true);
        return;
    }
    const Rect shown = m_pPanel->frame();
    Animator::animate(SLIDE_SECONDS, [&] { m_pPanel->setFrame(shown.offsetBy(0, shown.size.height)); }, finish);
}

} // namespace platform::ui
