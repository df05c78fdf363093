// Popovers.
#include "ui/PopoverController.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/GraphicsContext.h"
#include "ui/Window.h"

#include <algorithm>

namespace platform::ui {

namespace {

// Under the panel, over the whole window: a tap on it dismisses the popover.
class PopoverCover final : public View {
public:
    explicit PopoverCover(PopoverController& popover) : m_pPopover(&popover) {}
    // Overridden to stop the touch here; Responder's version would hand it up the chain.
    void touchesBegan(const TouchList&) override {}
    // The tap counts when the finger lifts. Dismissing calls forget() on this cover before it
    // returns, so m_pPopover must not be used after the call.
    void touchesEnded(const TouchList&) override
    {
        if (m_pPopover != nullptr)
            m_pPopover->dismissFromOutside();
    }
    void forget() { m_pPopover = nullptr; }

private:
    PopoverController* m_pPopover;  // borrowed; cleared when the popover goes
};

// The panel's frame and the arrow toward the rectangle.
class PopoverPanel final : public View {
public:
    PopoverPanel(PopoverController::ArrowDirection arrow, Point tip) : m_arrow(arrow), m_tip(tip)
    {
        // The corners and the strip beside the arrow stay unpainted, so what lies behind has to
        // show through.
        setOpaque(false);
        setBackgroundColour(Colour::clear());
    }
    bool drawsContent() const override { return true; }
    // The panel's bounds include a strip of ARROW points on the side the arrow points to; body is
    // what remains. A 336 x 428 panel with ArrowUp has its body at y = 12, 416 high.
    void drawRect(GraphicsContext& context, const Rect&) override
    {
        const double a = PopoverController::ARROW;
        Rect body = bounds();
        switch (m_arrow) {
        case PopoverController::ArrowUp: body = {body.minX(), body.minY() + a, body.size.width, body.size.height - a}; break;
        case PopoverController::ArrowDown: body.size.height -= a; break;
        case PopoverController::ArrowLeft: body = {body.minX() + a, body.minY(), body.size.width - a, body.size.height}; break;
        default: body.size.width -= a; break;
        }
        context.setFillColour(Colour::rgb255(28, 40, 56, 0.96));
        context.beginPath();
        context.addRoundedRect(body, 8);
        context.fillPath();
        const Point t = m_tip;
        context.beginPath();
        // The triangle's base lies on the body's edge, ARROW to either side of the tip, so it is
        // 24 wide and 12 high.
        if (m_arrow == PopoverController::ArrowUp || m_arrow == PopoverController::ArrowDown) {
            const double y = m_arrow == PopoverController::ArrowUp ? body.minY() : body.maxY();
            context.moveTo({t.x - a, y});
            context.lineTo(t);
            context.lineTo({t.x + a, y});
        } else {
            const double x = m_arrow == PopoverController::ArrowLeft ? body.minX() : body.maxX();
            context.moveTo({x, t.y - a});
            context.lineTo(t);
            context.lineTo({x, t.y + a});
        }
        context.closePath();
        context.fillPath();
    }

private:
    PopoverController::ArrowDirection m_arrow;
    Point m_tip;  // the arrow's point, in the panel's coordinates
};

} // namespace

const ClassInfo& PopoverController::staticClass()
{
    return platform::defineClassOnce<PopoverController, Object>("UIPopoverController");
}

// Calls takeDown directly, since dismissPopoverAnimated would take a new reference to an object
// already being destroyed.
PopoverController::~PopoverController()
{
    takeDown();
}

void PopoverController::setContentViewController(ViewController* controller)
{
    m_pContent.reset(controller);
}

// Picks a side, places the panel in window coordinates, then adds the cover and the panel to the
// window. Without a window or content it returns before touching a popover already shown.
void PopoverController::presentPopoverFromRect(const Rect& rect, View& inView, unsigned arrowDirections, bool)
{
    Window* window = inView.window();
    if (window == nullptr || !m_pContent)
        return;
    // Presenting again while visible first takes the old cover and panel down, so there is one
    // pair at a time.
    dismissPopoverAnimated(false);
    const Rect target = inView.convertRectTo(rect, nullptr);
    const Rect area = window->bounds();
    const double a = ARROW, b = BORDER;
    // The default 320 x 400 content gives 336 x 416 with its borders. In a window 320 wide, w
    // becomes 312, leaving 4 points at each side.
    const double w = std::min(m_contentSize.width + 2 * b, area.size.width - 8);
    const double h = std::min(m_contentSize.height + 2 * b, area.size.height - 8);
    // The room on each side of the rectangle; the panel goes where an allowed arrow has the most.
    struct Side {
        ArrowDirection arrow;
        double room;
    };
    // A direction tells where the arrow points, so the panel lies opposite: ArrowUp means below
    // the rectangle, and its room is measured from there to the window's bottom.
    const Side sides[] = {{ArrowUp, area.maxY() - target.maxY()}, {ArrowDown, target.minY() - area.minY()},
                          {ArrowLeft, area.maxX() - target.maxX()}, {ArrowRight, target.minX() - area.minX()}};
    const Side* best = nullptr;
    // The strict comparison lets the earlier entry win a tie. A mask with none of the four bits
    // leaves best null, and ArrowUp is used.
    for (const Side& side : sides)
        if ((arrowDirections & side.arrow) != 0 && (best == nullptr || side.room > best->room))
            best = &side;
    m_arrow = best != nullptr ? best->arrow : ArrowUp;
    Rect frame;
    // std::clamp needs its low bound not above its high one; w and h were limited to the window's
    // size less 8 for this.
    const auto clampX = [&](double x) { return std::clamp(x, area.minX() + 4, area.maxX() - 4 - w); };
    const auto clampY = [&](double y) { return std::clamp(y, area.minY() + 4, area.maxY() - 4 - h); };
    switch (m_arrow) {
    // The panel touches the rectangle if it fits, else it slides back over it. With a window 768
    // high, a target ending at 700 and h = 416, the top is min(700, 340) = 340.
    case ArrowUp: frame = {clampX(target.midX() - w / 2), std::min(target.maxY(), area.maxY() - h - a), w, h + a}; break;
    case ArrowDown: frame = {clampX(target.midX() - w / 2), std::max(area.minY(), target.minY() - h - a), w, h + a}; break;
    case ArrowLeft: frame = {std::min(target.maxX(), area.maxX() - w - a), clampY(target.midY() - h / 2), w + a, h}; break;
    default: frame = {std::max(area.minX(), target.minX() - w - a), clampY(target.midY() - h / 2), w + a, h}; break;
    }
    // Aims at the target's centre but stays 2 * a = 24 from the panel's ends, so the arrow's base,
    // 12 to each side, clears the corners of radius 8. Subtracting the frame's origin gives panel
    // coordinates.
    const Point tip{std::clamp(target.midX(), frame.minX() + 2 * a, frame.maxX() - 2 * a) - frame.minX(),
                    std::clamp(target.midY(), frame.minY() + 2 * a, frame.maxY() - 2 * a) - frame.minY()};
    const Point arrowTip = m_arrow == ArrowUp     ? Point{tip.x, 0}
                           : m_arrow == ArrowDown ? Point{tip.x, frame.size.height}
                           : m_arrow == ArrowLeft ? Point{0, tip.y}
                                                  : Point{frame.size.width, tip.y};
    m_pCover = makeRef<PopoverCover>(*this);
    m_pCover->setFrame(area);
    m_pCover->setBackgroundColour(Colour::grey(0, 0.15));
    m_pCover->setOpaque(false);
    m_pPanel = makeRef<PopoverPanel>(m_arrow, arrowTip);
    m_pPanel->setFrame(frame);
    // Only an arrow at the top or left shifts the content; for the other two the strip is on the
    // far side. With ArrowUp and the default size the content is at (8, 20), 320 x 400.
    const double top = m_arrow == ArrowUp ? a : 0, left = m_arrow == ArrowLeft ? a : 0;
    View* content = m_pContent->view();
    content->setFrame({left + b, top + b, w - 2 * b, h - 2 * b});
    content->setClipsToBounds(true);
    // The transition brackets the insertion: it begins before the content's view enters the window
    // and ends once it is there.
    m_pContent->beginAppearanceTransition(true, false);
    m_pPanel->addSubview(content);
    // The cover goes in first so that the panel lies above it and gets its own touches.
    window->addSubview(m_pCover.get());
    window->addSubview(m_pPanel.get());
    m_pContent->endAppearanceTransition();
}

void PopoverController::dismissPopoverAnimated(bool)
{
    if (!m_pCover)
        return;
    const Ref<PopoverController> keep(this);  // the content's hooks may let go of the popover
    takeDown();
}

// Shared by dismissal and the destructor. It does nothing while hidden and never tells the
// delegate; dismissFromOutside does that.
void PopoverController::takeDown()
{
    if (!m_pCover)
        return;
    // A touch keeps its view alive, so the cover can outlast the popover and must lose its pointer
    // first. The cast holds because m_pCover is only ever set to a PopoverCover.
    static_cast<PopoverCover*>(m_pCover.get())->forget();
    m_pContent->beginAppearanceTransition(false, false);
    m_pCover->removeFromSuperview();
    m_pPanel->removeFromSuperview();
    // Takes the content out of the panel too, leaving it free to be shown elsewhere.
    if (m_pContent->isViewLoaded())
        m_pContent->view()->removeFromSuperview();
    m_pContent->endAppearanceTransition();
    // Cleared after the hooks, so isPopoverVisible still answers true while they run.
    m_pCover = nullptr;
    m_pPanel = nullptr;
}

void PopoverController::dismissFromOutside()
{
    // Keeps the popover alive through the delegate's call, which may drop the last other
    // reference. The delegate is told after the takedown, when the popover is already hidden.
    const Ref<PopoverController> keep(this);
    dismissPopoverAnimated(true);
    if (m_pDelegate != nullptr)
        m_pDelegate->popoverControllerDidDismissPopover(*this);
}

namespace {
// The comma expression runs staticClass during static initialisation, so the class is defined
// before any code uses it.
const bool s_bPopoverControllerRegistered = (PopoverController::staticClass(), true);
} // namespace

} // namespace platform::ui
