// The multi-line text view.
#include "ui/TextView.h"

#include "objects/ClassDefinition.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"
#include "ui/Properties.h"
#include "ui/Utf8.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// The text view's drawn text and cursor, as tall as the text.
class TextViewContent : public View {
public:
    explicit TextViewContent(TextView* owner = nullptr) : m_pOwner(owner)
    {
        setOpaque(false);
        setBackgroundColour(Colour::clear());
        setUserInteractionEnabled(false);
    }
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& c, const Rect& r) override
    {
        if (m_pOwner == nullptr)
            return;
        // The text is laid out afresh on each draw, so there is no stored layout to keep in step
        // with the owner's text or font.
        const TextLayout layout = m_pOwner->layout();
        c.setFillColour(m_pOwner->textColour());
        c.drawTextLayout(layout, {TextView::INSET, TextView::INSET, r.size.width - 2 * TextView::INSET, layout.size.height},
                         m_pOwner->font(), m_pOwner->textAlignment());
        if (m_pOwner->isEditing()) {
            c.setFillColour(Colour::rgb255(66, 107, 242));
            // caretRect is in content coordinates, which match this view's own because relayout
            // places its frame at 0, 0.
            c.fillRect(m_pOwner->caretRect());
        }
    }

private:
    TextView* m_pOwner;  // borrowed; the text view holds this view
};

} // namespace

const ClassInfo& TextView::staticClass()
{
    return platform::defineClassOnce<TextView, ScrollView>("TextView", [](ClassInfo& cls) {
        addSetter(cls, "setText:", &TextView::setText);
        addSetter(cls, "setFont:", &TextView::setFont);
        addSetter(cls, "setTextColor:", &TextView::setTextColour);
        addSetter(cls, "setEditable:", &TextView::setEditable);
        addEnumSetter(cls, "setTextAlignment:", &TextView::setTextAlignment, TEXT_ALIGNMENT_NAMES);
    });
}

TextView::TextView() : m_pFont(Font::systemFont(17))
{
    setBackgroundColour(Colour::white());
    // The setters use m_pText without a null check, so it has to exist before any of them runs.
    m_pText = makeRef<TextViewContent>(this);
    addSubview(m_pText.get());
}

void TextView::applyInterfaceDefaults()
{
    setBackgroundColour(Colour::white());
}

// The delegate is neither asked nor told here, unlike for typed text, which goes through check()
// and changed().
void TextView::setText(const std::string& text)
{
    m_editor.setText(text);
    relayout();
}

void TextView::setFont(const Ref<Font>& font)
{
    // A null font leaves the old one in place, because font() and the layout code dereference
    // m_pFont unchecked.
    if (font)
        m_pFont = font;
    relayout();
}

void TextView::setTextColour(const Colour& colour)
{
    m_textColour = colour;
    // Colour does not affect line breaks or height, so a redraw is enough without relayout().
    m_pText->setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    m_pText->setNeedsDisplay();
}

void TextView::setEditable(bool b)
{
    m_bEditable = b;
    // Even if the view stayed first responder, insertText and editingKey test m_bEditable and
    // would ignore input.
    if (!b && isFirstResponder())
        resignFirstResponder();
}

void TextView::setDelegate(TextViewDelegate* delegate)
{
    // The delegate is held twice, here for the text calls and in ScrollView for the scrolling
    // ones. Both must be set together, also when clearing it.
    m_pDelegate = delegate;
    ScrollView::setDelegate(delegate);
}

TextLayout TextView::layout() const
{
    // A 320 point view wraps at 304. The minimum of 1 keeps the width positive when the view is
    // narrower than its two insets.
    const double width = std::max(1.0, bounds().size.width - 2 * INSET);
    return layoutText(m_editor.text(), *m_pFont, width, LineBreakMode::WordWrap);
}

Point TextView::caretAt(size_t n) const
{
    const std::u32string& chars = m_editor.characters();
    n = std::min(n, chars.size());
    if (n == 0)
        return {INSET, INSET};
    const double width = std::max(1.0, bounds().size.width - 2 * INSET);
    // Only the text before the cursor is laid out, so the end of its last line is the caret's
    // place. For "ab\n" the layout has an empty second line, and the caret stands there.
    const TextLayout prefix = layoutText(encodeUtf8(std::u32string_view(chars).substr(0, n)), *m_pFont, width, LineBreakMode::WordWrap);
    const double lineHeight = m_pFont->lineHeight();
    if (prefix.lines.empty())
        return {INSET, INSET};
    size_t line = prefix.lines.size() - 1;
    double x = prefix.lines.back().width;
    // A line feed just typed puts the cursor at the start of the next line.
    if (chars[n - 1] == U'\n' && !prefix.lines.back().text.empty()) {
        ++line;
        x = 0;
    }
    // The cap keeps the caret within the text area when a line is wider than it, as with one
    // character too wide to fit.
    return {INSET + std::min(x, width), INSET + static_cast<double>(line) * lineHeight};
}

Rect TextView::caretRect() const
{
    const Point p = caretAt(m_editor.cursor());
    return {std::floor(p.x), p.y, 2, std::ceil(m_pFont->lineHeight())};
}

void TextView::relayout()
{
    const Rect b = bounds();
    const TextLayout laid = layout();
    // The content is at least as tall as the view: text 203 points high in a view of 100 gives
    // 219, while text of 40 gives 100.
    const double height = std::max(b.size.height, std::ceil(laid.size.height) + 2 * INSET);
    m_dLaidOutWidth = b.size.width;
    m_pText->setFrame({0, 0, b.size.width, height});
    m_pText->setNeedsDisplay();
    setContentSize({b.size.width, height});
}

void TextView::setBounds(const Rect& b)
{
    // The old size must be read before the base class replaces it. A change that only moves the
    // origin asks for no layout, so the text is not wrapped again.
    const double oldWidth = bounds().size.width;
    const double oldHeight = bounds().size.height;
    ScrollView::setBounds(b);
    if (b.size.width != oldWidth || b.size.height != oldHeight)
        setNeedsLayout();
}

void TextView::layoutSubviews()
{
    // m_dLaidOutWidth starts at -1, so the first pass always lays the text out. Later passes do so
    // only for a new width or when the content is shorter than the view.
    if (bounds().size.width != m_dLaidOutWidth || m_pText->frame().size.height < bounds().size.height)
        relayout();
}

void TextView::scrollRangeToVisible(TextRange range)
{
    const Point start = caretAt(range.location);
    const Point end = caretAt(range.location + range.length);
    const double lineHeight = std::ceil(m_pFont->lineHeight());
    scrollRectToVisible({0, start.y - INSET, 1, end.y - start.y + lineHeight + 2 * INSET}, false);
}

void TextView::setSelectedRange(TextRange range)
{
    // Only the location counts; the length is ignored, since selectedRange() always reports a bare
    // cursor.
    m_editor.setCursor(range.location);
    m_pText->setNeedsDisplay();
    if (m_pDelegate != nullptr)
        m_pDelegate->textViewDidChangeSelection(*this);
}

TextEditor::ChangeCheck TextView::check()
{
    // The delegate is looked up when the check runs, not when it is made, and having none allows
    // every change. The check holds a bare this, so it must not outlive the view.
    return [this](TextRange range, const std::string& replacement) {
        return m_pDelegate == nullptr || m_pDelegate->shouldChangeTextInRange(*this, range, replacement);
    };
}

void TextView::changed()
{
    // The content needs its new size before it is scrolled to the cursor. The delegate comes last
    // and so finds the layout up to date.
    relayout();
    scrollRangeToVisible(selectedRange());
    if (m_pDelegate != nullptr)
        m_pDelegate->textViewDidChange(*this);
}

bool TextView::becomeFirstResponder()
{
    // Asking again while already editing succeeds without putting the question to the delegate a
    // second time.
    if (isFirstResponder())
        return true;
    if (!m_bEditable || (m_pDelegate != nullptr && !m_pDelegate->textViewShouldBeginEditing(*this)))
        return false;
    return ScrollView::becomeFirstResponder();
}

bool TextView::canResignFirstResponder() const
{
    return m_pDelegate == nullptr || m_pDelegate->textViewShouldEndEditing(const_cast<TextView&>(*this));
}

void TextView::didBecomeFirstResponder()
{
    // Set before the delegate is told, so that isEditing() already answers true in its callback.
    m_bEditing = true;
    m_pText->setNeedsDisplay();
    if (m_pDelegate != nullptr)
        m_pDelegate->textViewDidBeginEditing(*this);
}

void TextView::didResignFirstResponder()
{
    m_bEditing = false;
    m_pText->setNeedsDisplay();
    if (m_pDelegate != nullptr)
        m_pDelegate->textViewDidEndEditing(*this);
}

void TextView::insertText(std::string_view utf8)
{
    const Ref<Object> keep(this);  // the delegate may take the view away while it is asked
    if (!m_bEditable)
        return;
    // Carriage returns become line feeds; other control characters but tab are dropped.
    std::string clean;
    for (char ch : sanitizeUtf8(utf8)) {
        if (ch == '\r')
            ch = '\n';
        // The cast matters where char is signed: the bytes of multi-byte characters would be
        // negative there and be dropped.
        if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\n' || ch == '\t')
            clean.push_back(ch);
    }
    if (!clean.empty() && m_editor.insert(clean, check()))
        changed();
}

void TextView::moveVertically(int direction)
{
    const Point here = caretAt(m_editor.cursor());
    const double target = here.y + direction * m_pFont->lineHeight();
    const size_t n = m_editor.length();
    // Up on the first line puts the cursor at the start of the text.
    if (target < INSET) {
        m_editor.setCursor(0);
        return;
    }
    // The character place on the target line nearest the cursor's column (searched near the
    // cursor: a line holds at most a few hundred characters).
    const size_t from = direction < 0 ? (m_editor.cursor() > 400 ? m_editor.cursor() - 400 : 0) : m_editor.cursor();
    const size_t to = direction < 0 ? m_editor.cursor() : std::min(n, m_editor.cursor() + 400);
    // This stands if no place on the target line is found, so Down on the last line goes to the
    // end of the text.
    size_t best = direction < 0 ? 0 : n;
    double bestDistance = 1e300;
    for (size_t i = from; i <= to; ++i) {
        const Point p = caretAt(i);
        // Half a point of slack absorbs rounding in the line positions. Each caretAt call lays out
        // a whole prefix, which is why the search is bounded.
        if (std::fabs(p.y - target) > 0.5)
            continue;
        const double d = std::fabs(p.x - here.x);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    m_editor.setCursor(best);
}

void TextView::editingKey(EditingKey key)
{
    const Ref<Object> keep(this);  // the delegate may take the view away while it is asked
    if (!m_bEditable)
        return;
    switch (key) {
    case EditingKey::Backspace:
        if (m_editor.deleteBackward(check()))
            changed();
        // changed() has already redrawn and scrolled, so an edit skips the steps below, which
        // serve plain cursor moves.
        return;
    case EditingKey::Delete:
        if (m_editor.deleteForward(check()))
            changed();
        return;
    case EditingKey::Return:
        // Return and Tab are typed as text, so they pass the same filter and delegate question as
        // other input.
        insertText("\n");
        return;
    case EditingKey::Tab:
        insertText("\t");
        return;
    case EditingKey::Up:
    case EditingKey::Down:
        moveVertically(key == EditingKey::Up ? -1 : 1);
        break;
    default:
        m_editor.move(key);
        break;
    }
    m_pText->setNeedsDisplay();
    scrollRangeToVisible(selectedRange());
    if (m_pDelegate != nullptr)
        m_pDelegate->textViewDidChangeSelection(*this);
}

void TextView::touchesEnded(const TouchList& touches)
{
    // Read before the base class handles the touch, which may end the drag; otherwise lifting the
    // finger after scrolling could start editing.
    const bool bWasDragging = isDragging();
    ScrollView::touchesEnded(touches);
    if (!bWasDragging && m_bEditable && !isFirstResponder())
        becomeFirstResponder();
}

} // namespace platform::ui
