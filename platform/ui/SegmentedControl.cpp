// Segmented controls.
#include "ui/SegmentedControl.h"

#include "objects/ClassDefinition.h"
#include "ui/Font.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {
// Shows a row of equally wide segments and turns touches into a selected index. The tracking
// methods map the finger to a segment through segmentAtPoint() and keep it in m_nTouched, apart
// from the lasting m_nSelected, which a touch changes only when it lifts over a segment. Drawing
// asks highlightedSegmentIndex() which of the two to show, so each change to either requests a
// redraw.
constexpr double RADIUS = 5.0;  // points, the bar's corners
}

const ClassInfo& SegmentedControl::staticClass()
{
    return platform::defineClassOnce<SegmentedControl, Control>("SegmentedControl");
}

Ref<SegmentedControl> SegmentedControl::withItems(std::vector<Item> items)
{
    Ref<SegmentedControl> control = makeRef<SegmentedControl>();
    control->m_items = std::move(items);
    control->m_style = SegmentedControlStyle::Bar;
    // Sized last, because sizeThatFits() depends on both the items and the style.
    control->setFrame({{0, 0}, control->sizeThatFits({})});
    return control;
}

std::string SegmentedControl::titleForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() ? m_items[static_cast<size_t>(index)].title : std::string();
}

Image* SegmentedControl::imageForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() ? m_items[static_cast<size_t>(index)].image.get() : nullptr;
}

void SegmentedControl::setMomentary(bool b)
{
    m_bMomentary = b;
    setNeedsDisplay();
}

void SegmentedControl::setSegmentedControlStyle(SegmentedControlStyle style)
{
    m_style = style;
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // An index out of range clears the selection. No ValueChanged is sent from here; only a
    // finished touch sends it.
    m_nSelected = index >= 0 && index < numberOfSegments() ? index : NO_SEGMENT;
    setNeedsDisplay();
}

int SegmentedControl::highlightedSegmentIndex() const
{
    // The segment under the finger comes before the selection. Between touches a momentary control
    // shows none, though m_nSelected still holds the last tap.
    if (m_nTouched != NO_SEGMENT)
        return m_nTouched;
    return m_bMomentary ? NO_SEGMENT : m_nSelected;
}

double SegmentedControl::segmentWidth() const
{
    return m_items.empty() ? 0.0 : bounds().size.width / static_cast<double>(m_items.size());
}

int SegmentedControl::segmentAtPoint(Point local) const
{
    const Rect b = bounds();
    if (m_items.empty() || local.x < 0 || local.y < 0 || local.x >= b.size.width || local.y >= b.size.height)
        return NO_SEGMENT;
    // The min guards against a quotient that rounds up to the segment count just inside the right
    // edge. Three segments over 300 points put x = 299 in segment 2.
    return std::min(numberOfSegments() - 1, static_cast<int>(local.x / segmentWidth()));
}

Size SegmentedControl::sizeThatFits(Size) const
{
    const Ref<Font> font = Font::boldSystemFont(12);
    double widest = 0.0;
    for (const Item& item : m_items) {
        // An image takes the place of a title. Every segment gets the widest one's width, so needs
        // of 40, 60 and 50 points make a control 180 wide.
        const double width = item.image ? item.image->size().width + 2 * IMAGE_PADDING
                                        : std::ceil(font->widthOf(item.title)) + 2 * TITLE_PADDING;
        widest = std::max(widest, width);
    }
    return {widest * static_cast<double>(m_items.size()),
            m_style == SegmentedControlStyle::Bar ? BAR_HEIGHT : PLAIN_HEIGHT};
}

bool SegmentedControl::beginTracking(const Touch& touch)
{
    m_nTouched = segmentAtPoint(touch.locationInView(this));
    setNeedsDisplay();
    return m_nTouched != NO_SEGMENT;
}

bool SegmentedControl::continueTracking(const Touch& touch)
{
    // A finger that slides off gives NO_SEGMENT and clears the touch highlight; tracking goes on,
    // so sliding back in highlights again.
    const int under = segmentAtPoint(touch.locationInView(this));
    if (under != m_nTouched) {
        m_nTouched = under;
        setNeedsDisplay();
    }
    return true;
}

void SegmentedControl::endTracking(const Touch& touch)
{
    const int tapped = segmentAtPoint(touch.locationInView(this));
    m_nTouched = NO_SEGMENT;
    setNeedsDisplay();
    if (tapped == NO_SEGMENT)
        return;
    // A momentary control reports every tap; a lasting selection only a change.
    const bool bChanged = m_bMomentary || tapped != m_nSelected;
    // Stored after the comparison above and before the event below, so a handler reads the new
    // index, also from a momentary control.
    m_nSelected = tapped;
    if (bChanged)
        sendActionsForControlEvents(ValueChanged);
}

void SegmentedControl::cancelTracking()
{
    // The selection stays as it was before the touch.
    m_nTouched = NO_SEGMENT;
    setNeedsDisplay();
}

void SegmentedControl::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    if (m_items.empty() || b.size.width <= 0 || b.size.height <= 0)
        return;
    const bool bBar = m_style == SegmentedControlStyle::Bar;
    const Colour top = bBar ? Colour::rgb255(120, 140, 128) : Colour::grey(0.98);
    const Colour bottom = bBar ? Colour::rgb255(54, 74, 64) : Colour::grey(0.82);
    const Colour pressedTop = bBar ? Colour::rgb255(40, 60, 50) : Colour::rgb255(90, 150, 230);
    const Colour pressedBottom = bBar ? Colour::rgb255(70, 96, 82) : Colour::rgb255(40, 100, 200);
    const Colour ink = bBar ? Colour::white() : Colour::grey(0.25);
    const double width = segmentWidth();
    const int pressed = highlightedSegmentIndex();
    context.save();
    context.beginPath();
    // Insetting by half a point lets the one-point border, centred on this path, lie wholly inside
    // the bounds.
    context.addRoundedRect(b.insetBy(0.5, 0.5), RADIUS);
    context.clipToPath();
    context.drawLinearGradient({0, 0}, top, {0, b.size.height}, bottom);
    if (pressed != NO_SEGMENT) {
        // The inner save confines the clip to the pressed segment; without the restore the other
        // segments would not be drawn.
        context.save();
        context.clipToRect({width * pressed, 0, width, b.size.height});
        context.drawLinearGradient({0, 0}, pressedTop, {0, b.size.height}, pressedBottom);
        context.restore();
    }
    const Ref<Font> font = Font::boldSystemFont(12);
    for (int i = 0; i < numberOfSegments(); ++i) {
        const Rect cell{width * i, 0, width, b.size.height};
        const Item& item = m_items[static_cast<size_t>(i)];
        if (item.image) {
            const Size size = item.image->size();
            // Images keep their own size, centred and rounded to whole points: one 21 high in a
            // 30-point cell starts at 4.5, rounded to 5.
            context.drawImage(*item.image, {std::round(cell.midX() - size.width / 2), std::round(cell.midY() - size.height / 2),
                                            size.width, size.height});
        } else {
            context.setFillColour(ink);
            context.drawText(item.title, {cell.minX(), std::round(cell.midY() - font->lineHeight() / 2), cell.size.width,
                                          font->lineHeight()},
                             *font, LineBreakMode::TailTruncation, TextAlignment::Center, 1);
        }
        // Each divider lies on a segment's left edge, so the first has none.
        if (i > 0) {
            context.setFillColour(Colour::black().withAlpha(0.45));
            context.fillRect({std::round(cell.minX()), 0, 1, b.size.height});
        }
    }
    // The clip has to go before the border is stroked, or it would cut off the line's outer half.
    context.restore();
    context.beginPath();
    context.addRoundedRect(b.insetBy(0.5, 0.5), RADIUS);
    context.setStrokeColour(Colour::black().withAlpha(0.6));
    context.setLineWidth(1.0);
    context.strokePath();
}

} // namespace platform::ui
