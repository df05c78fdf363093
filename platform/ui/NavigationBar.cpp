// The navigation bar.
#include "ui/NavigationBar.h"

#include "objects/ClassDefinition.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::ui {

// Keeps a bar's title and buttons in step with the last item of its stack. Setting the items,
// style or tint, or a change in the top item, leads to refresh, which throws away the buttons and
// custom views and builds them anew; layoutSubviews then places them and gives the title the room
// between. Button colours are taken from barColour when a button is made, so a colour change needs
// a rebuild as well as a redraw. The back button comes from the item below the top one, and its
// tap goes to the bar's m_back handler.
const char* const BAR_STYLE_NAMES[3] = {"default", "black", "blackTranslucent"};

namespace {

constexpr double BAR_BUTTON_HEIGHT = 30.0;  // points
constexpr double EDGE = 5.0;            // between the bar's edge and a button
constexpr double ARROW = 10.0;          // the back button's point

// A bar button: a darker rounded body in the bar's colour (pointed on the left for the back
// button, blue for the Done style) under the button's title.
class BarButton : public Button {
public:
    BarButton() = default;
    BarButton(const Colour& body, bool bBack) : m_body(body), m_bBack(bBack)
    {
        // The body fills only its own outline, so the bar must show through at the corners and
        // beside the point.
        setOpaque(false);
        setBackgroundColour(Colour::clear());
        setFont(Font::boldSystemFont(12));
        setTitleColour(Colour::white(), StateNormal);
        setTitleShadowColour(Colour::black().withAlpha(0.5), StateNormal);
        setTitleShadowOffset({0, -1});
        // The back button's title centres on the body right of the point; the content insets
        // narrow the room it is laid out in, where title insets would clip a title that fits.
        setContentEdgeInsets({0, bBack ? ARROW - 2 : 0.0, 0, 0});
    }
    void drawRect(GraphicsContext& c, const Rect& rect) override
    {
        const Rect b = bounds().insetBy(0.5, 0.5);
        const bool bPressed = (state() & StateHighlighted) != 0;
        const Colour body = bPressed ? m_body.scaled(0.7) : m_body;
        c.beginPath();
        if (m_bBack) {
            constexpr double R = 4.0;
            // Clockwise from the tip: up to the shoulder, along the top, round two quarter circles
            // on the right, back along the bottom; closing the path draws the lower slant. In a 60
            // by 30 button the tip is at (0.5, 15) and the upper shoulder at (10.5, 0.5).
            c.moveTo({b.minX(), b.midY()});
            c.lineTo({b.minX() + ARROW, b.minY()});
            c.lineTo({b.maxX() - R, b.minY()});
            c.addArc({b.maxX() - R, b.minY() + R}, R, -std::numbers::pi / 2, 0);
            c.lineTo({b.maxX(), b.maxY() - R});
            c.addArc({b.maxX() - R, b.maxY() - R}, R, 0, std::numbers::pi / 2);
            c.lineTo({b.minX() + ARROW, b.maxY()});
            c.closePath();
        } else {
            c.addRoundedRect(b, 5);
        }
        // The clip holds for the gradient alone; it is undone before Button draws the title over
        // the body.
        c.save();
        c.clipToPath();
        c.drawLinearGradient({0, b.minY()}, body.scaled(1.25), {0, b.maxY()}, body);
        c.restore();
        Button::drawRect(c, rect);
    }

private:
    Colour m_body;
    bool m_bBack = false;
};

} // namespace

const ClassInfo& NavigationBar::staticClass()
{
    return platform::defineClassOnce<NavigationBar, View>("NavigationBar", [](ClassInfo& cls) {
        addEnumSetter(cls, "setBarStyle:", &NavigationBar::setBarStyle, BAR_STYLE_NAMES);
        addSetter(cls, "setTintColor:", &NavigationBar::setTintColour);
    });
}

NavigationBar::NavigationBar()
{
    setFrame({0, 0, 320, HEIGHT});
    setAutoresizingMask(FlexibleWidth | FlexibleBottomMargin);
    // This label stays for the bar's whole life; refresh changes its text and hides it, but does
    // not remake it.
    m_pTitle = makeRef<Label>();
    m_pTitle->setFont(Font::boldSystemFont(20));
    m_pTitle->setTextColour(Colour::white());
    m_pTitle->setShadowColour(Colour::black().withAlpha(0.5));
    m_pTitle->setShadowOffset({0, -1});
    m_pTitle->setBackgroundColour(Colour::clear());
    m_pTitle->setOpaque(false);
    m_pTitle->setTextAlignment(TextAlignment::Center);
    addSubview(m_pTitle.get());
}

NavigationBar::~NavigationBar()
{
    // The items outlive the bar (their controllers hold them): they must not call it any more.
    for (const Ref<NavigationItem>& item : m_items)
        item->setChangeHandler(nullptr);
}

void NavigationBar::applyInterfaceDefaults()
{
    setAutoresizingMask(FlexibleWidth | FlexibleBottomMargin);
}

void NavigationBar::setBarStyle(BarStyle style)
{
    m_style = style;
    // Black translucent has an alpha of 0.6, so what lies behind the bar has to be drawn too.
    setOpaque(style != BarStyle::BlackTranslucent);
    setNeedsDisplay();
    refresh();
}

void NavigationBar::setTintColour(const Colour& colour)
{
    m_tint = colour;
    setNeedsDisplay();
    refresh();
}

// A tint that is not clear wins over the style and is made fully opaque; a clear one leaves the
// choice to the style.
Colour NavigationBar::barColour() const
{
    if (!m_tint.isClear())
        return m_tint.withAlpha(1.0);
    switch (m_style) {
    case BarStyle::Default: return Colour::rgb255(110, 132, 162);
    case BarStyle::Black: return Colour::grey(0.12);
    case BarStyle::BlackTranslucent: return Colour::grey(0.0, 0.6);
    }
    return Colour::black();
}

void NavigationBar::drawRect(GraphicsContext& c, const Rect& r)
{
    const Colour base = barColour();
    // Both ends of the gradient carry the base colour's alpha, so a translucent bar is equally
    // translucent from top to bottom.
    c.drawLinearGradient({0, r.minY()}, base.scaled(1.3).withAlpha(base.a), {0, r.maxY()}, base);
    c.setFillColour(base.scaled(0.6).withAlpha(base.a));
    c.fillRect({r.minX(), r.maxY() - 1, r.size.width, 1});
}

void NavigationBar::setItems(const std::vector<Ref<NavigationItem>>& items)
{
    // Old handlers go before the new one is set, since an item may be in both lists. Going from A
    // to A, B leaves A without a handler and gives B one, so only the item on top can make the bar
    // rebuild.
    for (const Ref<NavigationItem>& item : m_items)
        item->setChangeHandler(nullptr);
    m_items = items;
    if (!m_items.empty())
        m_items.back()->setChangeHandler([this] { refresh(); });
    refresh();
}

// The button comes back sized but at the origin, with no handler and no parent; refresh adds those
// and layoutSubviews places it.
Ref<Button> NavigationBar::makeButton(BarButtonItem* item, bool bBack)
{
    const Colour body = item != nullptr && item->style() == BarButtonItemStyle::Done ? Colour::rgb255(40, 90, 200)
                                                                                     : barColour().scaled(0.8);
    // Opaque even on a translucent bar, whose colour would otherwise bring its alpha along.
    auto button = makeRef<BarButton>(body.withAlpha(1.0), bBack);
    Button& b = *button;
    if (item != nullptr) {
        b.setTitle(item->title(), StateNormal);
        if (item->image() != nullptr)
            b.setImage(Ref<Image>(item->image()), StateNormal);
        b.setEnabled(item->isEnabled());
        b.setTag(item->tag());
        if (item->style() == BarButtonItemStyle::Plain && !item->isSystemItem())
            b.setFont(Font::boldSystemFont(14));
    }
    // Measured last, as the title, image and font set above decide the size.
    Size fit = b.sizeThatFits({200, BAR_BUTTON_HEIGHT});
    // A fitting width of 40.2 becomes 41 + 16 = 57, or 77 for a back button with its point; 5
    // would give 21 and is raised to 36, and nothing goes beyond 130.
    const double width = std::clamp(std::ceil(fit.width) + 16 + (bBack ? 2 * ARROW : 0.0), 36.0, 130.0);
    b.setFrame({0, 0, width, BAR_BUTTON_HEIGHT});
    return button;
}

void NavigationBar::refresh()
{
    // Everything from the last top item comes off first, so a view used again below is added
    // afresh and none is left behind.
    for (Ref<View>* v : {&m_pTitleView, &m_pLeftCustom, &m_pRightCustom})
        if (*v) {
            (*v)->removeFromSuperview();
            *v = nullptr;
        }
    for (Ref<Button>* b : {&m_pLeftButton, &m_pRightButton})
        if (*b) {
            (*b)->removeFromSuperview();
            *b = nullptr;
        }
    m_bBack = false;
    NavigationItem* top = topItem();
    m_pTitle->setText(top != nullptr ? top->title() : "");
    m_pTitle->setHidden(top != nullptr && top->titleView() != nullptr);
    if (top == nullptr) {
        setNeedsLayout();
        return;
    }
    if (top->titleView() != nullptr) {
        m_pTitleView = Ref<View>(top->titleView());
        addSubview(m_pTitleView.get());
    }
    // A custom view takes the button's place entirely: it keeps its own size and gets no handler
    // from the bar.
    auto place = [this](BarButtonItem* item, Ref<Button>& button, Ref<View>& custom) {
        if (item->customView() != nullptr) {
            custom = Ref<View>(item->customView());
            addSubview(custom.get());
            return;
        }
        button = makeButton(item, false);
        // The handler owns a reference, so the item is still there to activate even if the
        // navigation item has let go of it.
        Ref<BarButtonItem> held(item);
        button->addHandler([held](Control&, ControlEvent) { held->activate(); }, TouchUpInside);
        addSubview(button.get());
    };
    if (top->leftBarButtonItem() != nullptr) {
        // A left item takes precedence over the back button. The top item decides whether to hide
        // it, the one below names it: with "Songs" under "Album" it reads "Songs", and with an
        // empty title "Back".
        place(top->leftBarButtonItem(), m_pLeftButton, m_pLeftCustom);
    } else if (NavigationItem* below = backItem(); below != nullptr && !top->hidesBackButton()) {
        BarButtonItem* back = below->backBarButtonItem();
        Ref<BarButtonItem> shown = back != nullptr ? Ref<BarButtonItem>(back)
                                                   : BarButtonItem::withTitle(below->title().empty() ? "Back" : below->title(),
                                                                              BarButtonItemStyle::Bordered);
        m_pLeftButton = makeButton(shown.get(), true);
        // Calls m_back and does not activate the bar button item. m_back is read at the tap, so
        // one set after this refresh works too.
        m_pLeftButton->addHandler([this](Control&, ControlEvent) {
            if (m_back)
                m_back();
        }, TouchUpInside);
        addSubview(m_pLeftButton.get());
        m_bBack = true;
    }
    if (top->rightBarButtonItem() != nullptr)
        place(top->rightBarButtonItem(), m_pRightButton, m_pRightCustom);
    setNeedsLayout();
    // Lays out at once, so the new views have their frames when refresh returns.
    layoutIfNeeded();
}

// left and right start as the bar's margins and close in past each button, leaving the title's
// room. A left button 57 wide spans 5 to 62 and moves left to 67.
void NavigationBar::layoutSubviews()
{
    const Rect b = bounds();
    double left = EDGE;
    double right = b.size.width - EDGE;
    auto centreY = [&](View& v) {
        Rect f = v.frame();
        // Rounded down to a whole point: a 30-point button in a 44-point bar sits at 7.
        f.origin.y = std::floor((b.size.height - f.size.height) / 2);
        return f;
    };
    if (View* l = m_pLeftCustom ? m_pLeftCustom.get() : m_pLeftButton.get()) {
        Rect f = centreY(*l);
        f.origin.x = EDGE;
        l->setFrame(f);
        left = f.maxX() + EDGE;
    }
    if (View* r = m_pRightCustom ? m_pRightCustom.get() : m_pRightButton.get()) {
        Rect f = centreY(*r);
        f.origin.x = b.size.width - EDGE - f.size.width;
        r->setFrame(f);
        right = f.minX() - EDGE;
    }
    // A title (label or view) centres on the bar when it fits there; else it moves over, and at
    // last narrows, to fit the whole room between the buttons.
    auto place = [&](Rect f, double width) {
        // In a 320 bar with left 140 and right 315, a title 100 wide would centre at 110 and moves
        // to 140. With 67 and 253, one 200 wide is cut to 186 and starts at 67.
        f.size.width = std::min(width, std::max(0.0, right - left));
        // std::clamp needs its lower bound no greater than its upper; the inner max keeps that so
        // when the buttons meet or overlap and the width is 0.
        f.origin.x = std::clamp(std::floor(b.midX() - f.size.width / 2), left, std::max(left, right - f.size.width));
        return f;
    };
    if (m_pTitleView)
        m_pTitleView->setFrame(place(centreY(*m_pTitleView), m_pTitleView->frame().size.width));
    const Size text = m_pTitle->sizeThatFits(b.size);
    // The label takes the bar's full height, and its width is rounded up so that a fraction of a
    // point cannot cut the text.
    m_pTitle->setFrame(place({0, 0, 0, b.size.height}, std::ceil(text.width)));
}

} // namespace platform::ui
