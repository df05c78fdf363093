// An alert.
#include "ui/AlertView.h"

#include "ui/Animation.h"
#include "ui/GraphicsContext.h"
#include "ui/Window.h"

#include <cmath>

namespace platform::ui {

namespace {

// The alert's panel: a dark blue rounded body with a light rim.
class AlertPanel : public View {
public:
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& c, const Rect& r) override
    {
        c.beginPath();
        c.addRoundedRect(r.insetBy(1, 1), 10);
        c.save();
        c.clipToPath();
        c.drawLinearGradient({0, r.minY()}, Colour::rgb255(60, 80, 130, 0.95), {0, r.maxY()},
                             Colour::rgb255(20, 35, 80, 0.95));
        c.restore();
        c.beginPath();
        c.addRoundedRect(r.insetBy(1, 1), 10);
        c.setStrokeColour(Colour::grey(0.9));
        c.setLineWidth(2);
        c.strokePath();
    }
};

constexpr double MARGIN = 12.0;        // points inside the panel
constexpr double BUTTON_HEIGHT = 43.0;
constexpr double BUTTON_GAP = 8.0;

} // namespace

const ClassInfo& AlertView::staticClass()
{
    static const ClassInfo& s_class = *ClassInfo::define<AlertView>("AlertView", View::staticClass());
    return s_class;
}

Ref<AlertView> AlertView::make(const std::string& title, const std::string& message, AlertViewDelegate* delegate,
                               const std::string& cancel, const std::vector<std::string>& others)
{
    auto alert = makeRef<AlertView>();
    alert->m_sTitle = title;
    alert->m_sMessage = message;
    alert->m_pDelegate = delegate;
    alert->setBackgroundColour(Colour::black().withAlpha(DIM_ALPHA));
    alert->setOpaque(false);
    alert->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    alert->m_pPanel = makeRef<AlertPanel>();
    alert->m_pPanel->setOpaque(false);
    alert->addSubview(alert->m_pPanel.get());
    auto makeLabel = [](const std::string& text, const Ref<Font>& font) {
        auto label = makeRef<Label>();
        label->setText(text);
        label->setFont(font);
        label->setTextColour(Colour::white());
        label->setBackgroundColour(Colour::clear());
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setLineBreakMode(LineBreakMode::WordWrap);
        return label;
    };
    alert->m_pTitle = makeLabel(title, Font::boldSystemFont(17));
    alert->m_pMessage = makeLabel(message, Font::systemFont(15));
    alert->m_pPanel->addSubview(alert->m_pTitle.get());
    alert->m_pPanel->addSubview(alert->m_pMessage.get());
    std::vector<std::string> titles;
    if (!cancel.empty()) {
        alert->m_nCancel = 0;
        titles.push_back(cancel);
    }
    titles.insert(titles.end(), others.begin(), others.end());
    for (size_t i = 0; i < titles.size(); ++i) {
        auto button = Button::withType(ButtonType::Custom);
        button->setTitle(titles[i], StateNormal);
        button->setBackgroundColour(static_cast<int>(i) == alert->m_nCancel ? Colour::grey(0.35, 0.9)
                                                                            : Colour::rgb255(90, 110, 160, 0.9));
        button->setTitleShadowColour(Colour::black().withAlpha(0.5), StateNormal);
        button->setTitleShadowOffset({0, -1});
        const int index = static_cast<int>(i);
        AlertView* self = alert.get();
        button->addHandler([self, index](Control&, ControlEvent) { self->tapped(index); }, TouchUpInside);
        alert->m_pPanel->addSubview(button.get());
        alert->m_buttons.push_back(button);
    }
    return alert;
}

std::string AlertView::buttonTitleAtIndex(int index) const
{
    Button* button = buttonAtIndex(index);
    return button != nullptr ? button->titleForState(StateNormal) : std::string();
}

Button* AlertView::buttonAtIndex(int index) const
{
    return index >= 0 && index < numberOfButtons() ? m_buttons[static_cast<size_t>(index)].get() : nullptr;
}

void AlertView::layoutSubviews()
{
    const Rect b = bounds();
    const double inner = PANEL_WIDTH - 2 * MARGIN;
    const Size title = m_pTitle->sizeThatFits({inner, 1000});
    const Size message = m_pMessage->sizeThatFits({inner, 1000});
    double y = MARGIN;
    m_pTitle->setFrame({MARGIN, y, inner, title.height});
    y += title.height + (m_sMessage.empty() ? 0 : 6);
    m_pMessage->setFrame({MARGIN, y, inner, message.height});
    y += message.height + MARGIN;
    // Two buttons side by side (cancel on the left); otherwise one under another.
    const size_t n = m_buttons.size();
    if (n == 2) {
        const double w = (inner - BUTTON_GAP) / 2;
        m_buttons[0]->setFrame({MARGIN, y, w, BUTTON_HEIGHT});
        m_buttons[1]->setFrame({MARGIN + w + BUTTON_GAP, y, w, BUTTON_HEIGHT});
        y += BUTTON_HEIGHT + MARGIN;
    } else {
        for (const Ref<Button>& button : m_buttons) {
            button->setFrame({MARGIN, y, inner, BUTTON_HEIGHT});
            y += BUTTON_HEIGHT + BUTTON_GAP;
        }
        y += MARGIN - (n > 0 ? BUTTON_GAP : 0);
    }
    m_pPanel->setFrame({std::floor(b.midX() - PANEL_WIDTH / 2), std::floor(b.midY() - y / 2), PANEL_WIDTH, y});
}

void AlertView::show(Window& window)
{
    if (m_bVisible)
        return;
    m_bVisible = true;
    setFrame(window.bounds());
    if (m_pDelegate != nullptr)
        m_pDelegate->willPresentAlertView(*this);
    window.addSubview(this);
    layoutIfNeeded();
    setAlpha(0.0);
    Ref<AlertView> keep(this);
    Animator::animate(FADE_SECONDS, [&] { setAlpha(1.0); }, [keep](bool) {
        if (keep->m_bVisible && keep->m_pDelegate != nullptr)
            keep->m_pDelegate->didPresentAlertView(*keep);
    });
}

void AlertView::tapped(int index)
{
    Ref<AlertView> keep(this);
    if (m_pDelegate != nullptr)
        m_pDelegate->clickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool bAnimated)
{
    if (!m_bVisible)
        return;
    m_bVisible = false;
    if (m_pDelegate != nullptr)
        m_pDelegate->willDismissWithButtonIndex(*this, index);
    Ref<AlertView> keep(this);
    auto finish = [keep, index](bool) {
        keep->removeFromSuperview();
        if (keep->m_pDelegate != nullptr)
            keep->m_pDelegate->didDismissWithButtonIndex(*keep, index);
    };
    if (!bAnimated) {
        finish(true);
        return;
    }
    Animator::animate(FADE_SECONDS, [&] { setAlpha(0.0); }, finish);
}

} // namespace platform::ui
