// A label.
#include "ui/Label.h"

#include "objects/ClassDefinition.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"
#include "ui/Utf8.h"

#include <cmath>

namespace platform::ui {

// Keeps a text with its style and draws it, laying the lines out afresh each time from the current
// text, font and bounds. Setters store a value and ask for a redraw; no layout is kept that could
// go stale. textRect() and drawRect() build on layout(), which limits the lines to the height of
// the bounds, while sizeThatFits() measures without regard to them.
const char* const TEXT_ALIGNMENT_NAMES[3] = {"left", "center", "right"};
const char* const LINE_BREAK_MODE_NAMES[6] = {"wordWrap", "characterWrap", "clip", "headTruncation", "tailTruncation",
                                              "middleTruncation"};

const ClassInfo& Label::staticClass()
{
    return platform::defineClassOnce<Label, View>("Label", [](ClassInfo& cls) {
        // The strings are what interface files reach: the key textColor is sent as
        // "setTextColor:". Renaming one breaks the files that use it.
        addSetter(cls, "setText:", &Label::setText);
        addSetter(cls, "setFont:", &Label::setFont);
        addSetter(cls, "setTextColor:", &Label::setTextColour);
        addSetter(cls, "setHighlightedTextColor:", &Label::setHighlightedTextColour);
        addSetter(cls, "setHighlighted:", &Label::setHighlighted);
        addSetter(cls, "setEnabled:", &Label::setEnabled);
        addSetter(cls, "setNumberOfLines:", &Label::setNumberOfLines);
        addSetter(cls, "setShadowColor:", &Label::setShadowColour);
        addSetter(cls, "setShadowOffset:", &Label::setShadowOffset);
        addEnumSetter(cls, "setTextAlignment:", &Label::setTextAlignment, TEXT_ALIGNMENT_NAMES);
        addEnumSetter(cls, "setLineBreakMode:", &Label::setLineBreakMode, LINE_BREAK_MODE_NAMES);
    });
}

Label::Label() : m_pFont(Font::systemFont(17))
{
    setBackgroundColour(Colour::white());
    setOpaque(true);
    setUserInteractionEnabled(false);
}

void Label::applyInterfaceDefaults()
{
    // Replaces only the constructor's background settings; the font and the disabled interaction
    // stay.
    setBackgroundColour(Colour::clear());
    setOpaque(false);
}

void Label::setText(const std::string& text)
{
    // Cleaned before the comparison because the stored text is clean too; malformed text set twice
    // would otherwise count as a change each time.
    std::string clean = sanitizeUtf8(text);
    if (clean == m_sText)
        return;
    m_sText = std::move(clean);
    setNeedsDisplay();
}

void Label::setFont(const Ref<Font>& font)
{
    // A null font brings back the default, so m_pFont is never null and the other methods use it
    // unchecked.
    m_pFont = font ? font : Font::systemFont(17);
    setNeedsDisplay();
}

void Label::setTextColour(const Colour& colour)
{
    m_textColour = colour;
    setNeedsDisplay();
}

void Label::setHighlightedTextColour(const Colour& colour)
{
    m_highlightedColour = colour;
    setNeedsDisplay();
}

void Label::setHighlighted(bool b)
{
    m_bHighlighted = b;
    setNeedsDisplay();
}

void Label::setEnabled(bool b)
{
    m_bEnabled = b;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    m_lineBreak = mode;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int n)
{
    // Negative counts become 0, which means as many lines as fit.
    m_nLines = std::max(0, n);
    setNeedsDisplay();
}

void Label::setShadowColour(const Colour& colour)
{
    m_shadowColour = colour;
    setNeedsDisplay();
}

void Label::setShadowOffset(Size offset)
{
    m_shadowOffset = offset;
    setNeedsDisplay();
}

TextLayout Label::layout() const
{
    int nLines = m_nLines;
    const double lineHeight = m_pFont->lineHeight();
    // At least one line, even in bounds lower than a line. A height of 50 with lines of 20 holds
    // 2, so a setting of 0 or 5 gives 2 and a setting of 1 stays 1.
    const int nFit = lineHeight > 0 ? std::max(1, static_cast<int>(std::floor(bounds().size.height / lineHeight))) : 1;
    if (nLines == 0 || nLines > nFit)
        nLines = nLines == 1 ? 1 : nFit;
    return layoutText(m_sText, *m_pFont, bounds().size.width, m_lineBreak, nLines);
}

Rect Label::textRect() const
{
    const TextLayout l = layout();
    const Rect b = bounds();
    // Text taller than the bounds sticks out on both sides: 21 in a height of 10 starts at -6.
    const double y = std::floor(b.origin.y + (b.size.height - l.size.height) / 2.0);
    return {b.origin.x, y, b.size.width, l.size.height};
}

void Label::drawRect(GraphicsContext& context, const Rect&)
{
    const TextLayout l = layout();
    const Rect r = textRect();
    // Drawn first, so that the text lies over its shadow.
    if (!m_shadowColour.isClear()) {
        context.setFillColour(m_shadowColour);
        context.drawTextLayout(l, r.offsetBy(m_shadowOffset.width, m_shadowOffset.height), *m_pFont, m_alignment);
    }
    Colour colour = m_textColour;
    if (m_bHighlighted && !m_highlightedColour.isClear())
        colour = m_highlightedColour;
    // Scales the colour's own alpha, so 0.5 becomes 0.22; the shadow is not dimmed.
    if (!m_bEnabled)
        colour = colour.withAlpha(colour.a * 0.44);
    context.setFillColour(colour);
    context.drawTextLayout(l, r, *m_pFont, m_alignment);
}

Size Label::sizeThatFits(Size size) const
{
    // A single line ignores the width offered. Otherwise a width of zero or less counts as
    // unlimited, and the line count is passed on without the limit layout() sets.
    if (m_nLines == 1)
        return layoutText(m_sText, *m_pFont, UNLIMITED_WIDTH, m_lineBreak, 1).size;
    const double width = size.width > 0 ? size.width : UNLIMITED_WIDTH;
    return layoutText(m_sText, *m_pFont, width, m_lineBreak, m_nLines).size;
}

} // namespace platform::ui
