// An action sheet.
#include "ui/ActionSheet.h"

#include "objects/ClassDefinition.h"
#include "ui/Animation.h"

#include <cmath>

namespace platform::ui {

namespace {
// Builds a panel of buttons under an optional title and slides it over the bottom edge of a view.
// make() fixes the button order and the special indices, layoutSubviews() stacks the buttons and
// picks the panel's resting place from isVisible(), and showInView() and animateOut() move the
// panel by its own height. Taps and dismissals are passed to the delegate when there is one.
constexpr double MARGIN = 20.0;  // points
constexpr double BUTTON_HEIGHT = 44.0;
constexpr double GAP = 8.0;
} // namespace

const ClassInfo& ActionSheet::staticClass()
{
    return platform::defineClassOnce<ActionSheet, ButtonPanel>("ActionSheet");
}

const std::string& ActionSheet::title() const
{
    // Static, so the returned reference stays valid when there is no label yet.
    static const std::string s_none;
    return m_pTitle ? m_pTitle->text() : s_none;
}

Ref<ActionSheet> ActionSheet::make(const std::string& title, ActionSheetDelegate* delegate, const std::string& cancel,
                                   const std::string& destructive, const std::vector<std::string>& others)
{
    auto sheet = makeRef<ActionSheet>();
    sheet->m_pDelegate = delegate;
    sheet->m_pPanel = makeRef<View>();
    sheet->m_pPanel->setBackgroundColour(Colour::rgb255(40, 45, 55, 0.92));
    sheet->addSubview(sheet->m_pPanel.get());
    sheet->m_pTitle = makePanelLabel(title, Font::systemFont(13), Colour::grey(0.85));
    sheet->m_pPanel->addSubview(sheet->m_pTitle.get());
    std::vector<std::string> titles;
    if (!destructive.empty()) {
        sheet->m_nDestructive = 0;
        titles.push_back(destructive);
    }
    // Indices follow from this order: with a destructive title, two others and cancel they are 0,
    // 1 and 2, and 3; without the destructive one, cancel is 2.
    titles.insert(titles.end(), others.begin(), others.end());
    if (!cancel.empty()) {
        sheet->setCancelButtonIndex(static_cast<int>(titles.size()));
        titles.push_back(cancel);
    }
    for (size_t i = 0; i < titles.size(); ++i) {
        const int index = static_cast<int>(i);
        Colour colour = Colour::grey(0.92);
        if (index == sheet->m_nDestructive)
            colour = Colour::rgb255(200, 40, 40);
        else if (index == sheet->cancelButtonIndex())
            colour = Colour::grey(0.3);
        Button& button = sheet->addButton(*sheet->m_pPanel, titles[i], colour);
        if (index != sheet->m_nDestructive && index != sheet->cancelButtonIndex())
            button.setTitleColour(Colour::black(), StateNormal);
    }
    return sheet;
}

// Needs the panel and title label that make() creates. The running y ends as the panel's height:
// with no title, one plain button and cancel, the buttons sit at 8 and 68 and the height is 128.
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
    for (size_t i = 0; i < buttons().size(); ++i) {
        if (static_cast<int>(i) == cancelButtonIndex())
            y += GAP;  // cancel stands apart
        buttons()[i]->setFrame({MARGIN, y, inner, BUTTON_HEIGHT});
        y += BUTTON_HEIGHT + GAP;
    }
    y += GAP;
    // Shown at the bottom edge; before showing and after dismissing, just below it.
    const Rect panel{0, b.maxY() - y, b.size.width, y};
    // In bounds 480 high, a panel of 128 rests at 352 when visible and at 480, just out of view,
    // otherwise.
    m_pPanel->setFrame(isVisible() ? panel : panel.offsetBy(0, y));
}

void ActionSheet::showInView(View& view)
{
    if (isVisible())
        return;
    setFrame(view.bounds());
    view.addSubview(this);
    // Must come before setVisible(true): layoutSubviews() would otherwise put the panel at its
    // final place and the slide would start from there.
    layoutIfNeeded();  // the panel below the bottom edge
    setVisible(true);
    const Rect below = m_pPanel->frame();
    Animator::animate(SLIDE_SECONDS, [&] { m_pPanel->setFrame(below.offsetBy(0, -below.size.height)); });
}

void ActionSheet::animateOut()
{
    // Undoes the shift made by showInView(), leaving the panel where layoutSubviews() puts it for
    // a hidden sheet.
    const Rect shown = m_pPanel->frame();
    m_pPanel->setFrame(shown.offsetBy(0, shown.size.height));
}

void ActionSheet::notifyClicked(int index)
{
    if (m_pDelegate != nullptr)
        m_pDelegate->clickedButtonAtIndex(*this, index);
}

void ActionSheet::notifyWillDismiss(int index)
{
    if (m_pDelegate != nullptr)
        m_pDelegate->willDismissWithButtonIndex(*this, index);
}

void ActionSheet::notifyDidDismiss(int index)
{
    if (m_pDelegate != nullptr)
        m_pDelegate->didDismissWithButtonIndex(*this, index);
}

} // namespace platform::ui
