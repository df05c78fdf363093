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
    static const ClassInfo& s_class = *ClassInfo::define<AlertView>("AlertView", ButtonPanel::staticClass());
    return s_class;
}

Ref<AlertView> AlertView::make(const std::string& title, const std::string& message, AlertViewDelegate* delegate,
                               const std::string& cancel, const std::vector<std::string>& others)
{
    auto alert = makeRef<AlertView>();
    alert->m_sTitle = title;
    alert->m_sMessage = message;
    alert->m_pDelegate = delegate;
    alert->m_pPanel = makeRef<AlertPanel>();
    alert->m_pPanel->setOpaque(false);
    alert->addSubview(alert->m_pPanel.get());
    alert->m_pTitle = makePanelLabel(title, Font::boldSystemFont(17), Colour::white());
    alert->m_pMessage = makePanelLabel(message, Font::systemFont(15), Colour::white());
    alert->m_pPanel->addSubview(alert->m_pTitle.get());
    alert->m_pPanel->addSubview(alert->m_pMessage.get());
    std::vector<std::string> titles;
    if (!cancel.empty()) {
        alert->setCancelButtonIndex(0);
        titles.push_back(cancel);
    }
    titles.insert(titles.end(), others.begin(), others.end());
    for (size_t i = 0; i < titles.size(); ++i) {
        const bool bCancel = static_cast<int>(i) == alert->cancelButtonIndex();
        Button& button = alert->addButton(*alert->m_pPanel, titles[i],
                                          bCancel ? Colour::grey(0.35, 0.9) : Colour::rgb255(90, 110, 160, 0.9));
        button.setTitleShadowColour(Colour::black().withAlpha(0.5), StateNormal);
        button.setTitleShadowOffset({0, -1});
    }
    return alert;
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
    const size_t n = buttons().size();
    if (n == 2) {
        const double w = (inner - BUTTON_GAP) / 2;
        buttons()[0]->setFrame({MARGIN, y, w, BUTTON_HEIGHT});
        buttons()[1]->setFrame({MARGIN + w + BUTTON_GAP, y, w, BUTTON_HEIGHT});
        y += BUTTON_HEIGHT + MARGIN;
    } else {
        for (const Ref<Button>& button : buttons()) {
            button->setFrame({MARGIN, y, inner, BUTTON_HEIGHT});
            y += BUTTON_HEIGHT + BUTTON_GAP;
        }
        y += MARGIN - (n > 0 ? BUTTON_GAP : 0);
    }
    m_pPanel->setFrame({std::floor(b.midX() - PANEL_WIDTH / 2), std::floor(b.midY() - y / 2), PANEL_WIDTH, y});
}

void AlertView::show(Window& window)
{
    if (isVisible())
        return;
    setVisible(true);
    setFrame(window.bounds());
    if (m_pDelegate != nullptr)
        m_pDelegate->willPresentAlertView(*this);
    window.addSubview(this);
    layoutIfNeeded();
    setAlpha(0.0);
    Ref<AlertView> keep(this);
    Animator::animate(FADE_SECONDS, [&] { setAlpha(1.0); }, [keep](bool) {
        if (keep->isVisible() && keep->m_pDelegate != nullptr)
            keep->m_pDelegate->didPresentAlertView(*keep);
    });
}

void AlertView::notifyClicked(int index)
{
    if (m_pDelegate != nullptr)
        m_pDelegate->clickedButtonAtIndex(*this, index);
}

void AlertView::notifyWillDismiss(int index)
{
    if (m_pDelegate != nullptr)
        m_pDelegate->willDismissWithButtonIndex(*this, index);
}

void AlertView::notifyDidDismiss(int index)
{
    if (m_pDelegate != nullptr)
        m_pDelegate->didDismissWithButtonIndex(*this, index);
}

} // namespace platform::ui
