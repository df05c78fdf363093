// An alert.
#include "ui/AlertView.h"

#include "objects/ClassDefinition.h"
#include "ui/Animation.h"
#include "ui/GraphicsContext.h"
#include "ui/PaintedImage.h"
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
        // The clip has to go before the rim is drawn, or it would cut off the outer half of the
        // stroke. Two points wide on a path inset by 1, the rim reaches just to the edge of r.
        c.restore();
        c.beginPath();
        c.addRoundedRect(r.insetBy(1, 1), 10);
        c.setStrokeColour(Colour::grey(0.9));
        c.setLineWidth(2);
        c.strokePath();
    }
};

constexpr double ALERT_MARGIN = 12.0;        // points inside the panel
constexpr double ALERT_BUTTON_HEIGHT = 43.0;
constexpr double BUTTON_GAP = 8.0;
constexpr int BUTTON_CAP = 8;          // the rounded ends of a button's picture

// A button of the panel, raised as the panel is: a rounded body lit from above, a gloss over its
// upper half and a light rim; pressed, the body is darker and the gloss fainter. As high as the
// button, stretched about its middle column.
Ref<Image> buttonPicture(const Colour& body, bool bPressed)
{
    // The picture is 17 points wide: two caps of 8 and one middle column to stretch. The corners,
    // radius 6 after an inset of 1, end 7 points in and so stay inside the caps, undistorted when
    // the button is wider.
    const int w = 2 * BUTTON_CAP + 1;
    const int h = static_cast<int>(ALERT_BUTTON_HEIGHT);
    const Ref<Image> picture = paintedImage(w, h, [&](GraphicsContext& c) {
        const Rect r{0, 0, static_cast<double>(w), static_cast<double>(h)};
        // Black takes the body's own alpha so that the mix darkens the colour without changing how
        // much shows through.
        const Colour base = bPressed ? body.mixedWith(Colour::black().withAlpha(body.a), 0.3) : body;
        c.beginPath();
        c.addRoundedRect(r.insetBy(1, 1), 6);
        c.save();
        c.clipToPath();
        c.drawLinearGradient({0, r.minY()}, base.mixedWith(Colour::white().withAlpha(base.a), 0.3), {0, r.maxY()},
                             base.mixedWith(Colour::black().withAlpha(base.a), 0.15));
        c.setFillColour(Colour::white().withAlpha(bPressed ? 0.06 : 0.16));
        c.fillRect({r.minX(), r.minY(), r.size.width, std::floor(r.size.height / 2)});
        c.restore();
        c.beginPath();
        c.addRoundedRect(r.insetBy(1, 1), 6);
        c.setStrokeColour(Colour::grey(0.9, 0.7));
        c.setLineWidth(1.5);
        c.strokePath();
    });
    return picture ? picture->stretchable(BUTTON_CAP, 0) : picture;
}

} // namespace

const ClassInfo& AlertView::staticClass()
{
    return platform::defineClassOnce<AlertView, ButtonPanel>("AlertView");
}

// Builds the whole view tree without showing it. The titles go into one list and a button's place
// there is its index: cancel "No" with others "Yes" and "Later" gives 0, 1 and 2. Without a cancel
// title the others start at 0.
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
        // Set before the loop below, which picks the grey body by comparing each position with
        // this index.
        alert->setCancelButtonIndex(0);
        titles.push_back(cancel);
    }
    titles.insert(titles.end(), others.begin(), others.end());
    for (size_t i = 0; i < titles.size(); ++i) {
        const bool bCancel = static_cast<int>(i) == alert->cancelButtonIndex();
        const Colour body = bCancel ? Colour::grey(0.35, 0.9) : Colour::rgb255(90, 110, 160, 0.9);
        Button& button = alert->addButton(*alert->m_pPanel, titles[i], Colour::clear());
        button.setNormalBackgroundImage(buttonPicture(body, false));
        button.setHighlightedBackgroundImage(buttonPicture(body, true));
        button.setTitleShadowColour(Colour::black().withAlpha(0.5), StateNormal);
        button.setTitleShadowOffset({0, -1});
    }
    return alert;
}

// Stacks title, message and buttons from the top, with y as the running height, and places the
// panel last because its height is known only then.
void AlertView::layoutSubviews()
{
    const Rect b = bounds();
    const double inner = PANEL_WIDTH - 2 * ALERT_MARGIN;
    const Size title = m_pTitle->sizeThatFits({inner, 1000});
    const Size message = m_pMessage->sizeThatFits({inner, 1000});
    double y = ALERT_MARGIN;
    m_pTitle->setFrame({ALERT_MARGIN, y, inner, title.height});
    y += title.height + (m_sMessage.empty() ? 0 : 6);
    m_pMessage->setFrame({ALERT_MARGIN, y, inner, message.height});
    y += message.height + ALERT_MARGIN;
    // Two buttons side by side (cancel on the left); otherwise one under another.
    const size_t n = buttons().size();
    if (n == 2) {
        // With inner at 260, each button is 126 wide: the first starts at 12, the second at 146
        // and ends at 272, one margin short of 284.
        const double w = (inner - BUTTON_GAP) / 2;
        buttons()[0]->setFrame({ALERT_MARGIN, y, w, ALERT_BUTTON_HEIGHT});
        buttons()[1]->setFrame({ALERT_MARGIN + w + BUTTON_GAP, y, w, ALERT_BUTTON_HEIGHT});
        y += ALERT_BUTTON_HEIGHT + ALERT_MARGIN;
    } else {
        for (const Ref<Button>& button : buttons()) {
            button->setFrame({ALERT_MARGIN, y, inner, ALERT_BUTTON_HEIGHT});
            y += ALERT_BUTTON_HEIGHT + BUTTON_GAP;
        }
        // The loop leaves a gap after the last button, which is taken back here: three buttons add
        // 3 * 51 + 12 - 8 = 157.
        y += ALERT_MARGIN - (n > 0 ? BUTTON_GAP : 0);
    }
    m_pPanel->setFrame({std::floor(b.midX() - PANEL_WIDTH / 2), std::floor(b.midY() - y / 2), PANEL_WIDTH, y});
}

void AlertView::show(Window& window)
{
    if (isVisible())
        return;
    // Set before the delegate is told, so a call to show from willPresentAlertView returns at once
    // instead of adding the view again.
    setVisible(true);
    setFrame(window.bounds());
    if (m_pDelegate != nullptr)
        m_pDelegate->willPresentAlertView(*this);
    window.addSubview(this);
    // Layout is forced before the animation block below opens, so that block animates the alpha
    // and not the frames.
    layoutIfNeeded();
    setAlpha(0.0);
    // The completion runs from a later Animator::update, so it holds a reference that keeps the
    // alert alive until then. If the alert is no longer visible by that time, didPresentAlertView
    // is skipped.
    Ref<AlertView> keep(this);
    Animator::animate(FADE_SECONDS, [&] { setAlpha(1.0); }, [keep](bool) {
        if (keep->isVisible() && keep->m_pDelegate != nullptr)
            keep->m_pDelegate->didPresentAlertView(*keep);
    });
}

// This and the two hooks below pass the panel's events on; without a delegate they do nothing. The
// delegate is not kept alive by the alert, so it must outlast these calls.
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
