// A one-line text field.
#include "ui/TextField.h"

#include "objects/ClassDefinition.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"
#include "ui/Properties.h"
#include "ui/Utf8.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

// Edits and draws one line of text. Typed text comes in through insertText and keys through
// editingKey; both change m_editor, which asks the delegate through check() and reports whether
// the text changed. A change is followed by scrollToCaret, a redraw and EditingChanged.
// scrollToCaret keeps the caret in view through m_dScrollX, and drawRect paints with the same
// textRect, displayedText and font, so measuring and painting agree. m_bEditing, switched by the
// two first responder callbacks, decides whether there is a caret or any scroll.
const char* const BORDER_STYLE_NAMES[4] = {"none", "line", "bezel", "roundedRect"};
const char* const RETURN_KEY_NAMES[11] = {"default", "go", "google", "join", "next", "route",
                                          "search", "send", "yahoo", "done", "emergencyCall"};

const ClassInfo& TextField::staticClass()
{
    return platform::defineClassOnce<TextField, Control>("TextField", [](ClassInfo& cls) {
        addSetter(cls, "setText:", &TextField::setText);
        addSetter(cls, "setPlaceholder:", &TextField::setPlaceholder);
        addSetter(cls, "setFont:", &TextField::setFont);
        // The registered name is spelled with Color, the method with Colour.
        addSetter(cls, "setTextColor:", &TextField::setTextColour);
        addSetter(cls, "setSecureTextEntry:", &TextField::setSecureTextEntry);
        addSetter(cls, "setKeyboardType:", &TextField::setKeyboardType);
        addSetter(cls, "setAutocorrectionType:", &TextField::setAutocorrectionType);
        addSetter(cls, "setAutocapitalizationType:", &TextField::setAutocapitalizationType);
        addSetter(cls, "setClearsOnBeginEditing:", &TextField::setClearsOnBeginEditing);
        addEnumSetter(cls, "setTextAlignment:", &TextField::setTextAlignment, TEXT_ALIGNMENT_NAMES);
        addEnumSetter(cls, "setBorderStyle:", &TextField::setBorderStyle, BORDER_STYLE_NAMES);
        addEnumSetter(cls, "setReturnKeyType:", &TextField::setReturnKeyType, RETURN_KEY_NAMES);
    });
}

TextField::TextField() : m_pFont(Font::systemFont(12))
{
    // With no border or a plain line nothing is painted behind the text, so what lies beneath must
    // still show.
    setOpaque(false);
}

void TextField::applyInterfaceDefaults()
{
    setBorderStyle(BorderStyle::RoundedRect);
}

// Puts the cursor at the end and sends no EditingChanged: that event is kept for typing, deleting
// and clear(). The delegate is not asked either.
void TextField::setText(const std::string& text)
{
    m_editor.setText(text);
    scrollToCaret();
    setNeedsDisplay();
}

void TextField::setPlaceholder(const std::string& text)
{
    m_sPlaceholder = sanitizeUtf8(text);
    setNeedsDisplay();
}

void TextField::setFont(const Ref<Font>& font)
{
    // A null font falls back to the 12-point system font, because measuring and drawing use
    // m_pFont without a null check. The scroll is brought up to date by drawRect.
    m_pFont = font ? font : Font::systemFont(12);
    setNeedsDisplay();
}

void TextField::setTextColour(const Colour& colour)
{
    m_textColour = colour;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void TextField::setBorderStyle(BorderStyle style)
{
    m_border = style;
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool b)
{
    m_bSecure = b;
    setNeedsDisplay();
}

// Wraps the delegate's veto for m_editor; without a delegate every change is allowed. The closure
// holds a bare this, so it must not outlive the field; the callers here use it only within one
// edit.
TextEditor::ChangeCheck TextField::check()
{
    return [this](TextRange range, const std::string& replacement) {
        return m_pDelegate == nullptr || m_pDelegate->shouldChangeCharacters(*this, range, replacement);
    };
}

bool TextField::becomeFirstResponder()
{
    // A field already being edited succeeds at once, without asking the delegate a second time.
    if (isFirstResponder())
        return true;
    if (m_pDelegate != nullptr && !m_pDelegate->textFieldShouldBeginEditing(*this))
        return false;
    return Control::becomeFirstResponder();
}

bool TextField::canResignFirstResponder() const
{
    return m_pDelegate == nullptr || m_pDelegate->textFieldShouldEndEditing(const_cast<TextField&>(*this));
}

void TextField::didBecomeFirstResponder()
{
    // Must be set before scrollToCaret, which resets the scroll to 0 while the field is not being
    // edited.
    m_bEditing = true;
    // This clearing skips textFieldShouldClear and sends no EditingChanged, unlike clear().
    if (m_bClearsOnBegin)
        m_editor.setText("");
    scrollToCaret();
    setNeedsDisplay();
    if (m_pDelegate != nullptr)
        m_pDelegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(EditingDidBegin);
}

void TextField::didResignFirstResponder()
{
    // Cleared first so that scrollToCaret returns the scroll to 0 and the text shows from its
    // start again.
    m_bEditing = false;
    scrollToCaret();
    setNeedsDisplay();
    if (m_pDelegate != nullptr)
        m_pDelegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(EditingDidEnd);
}

void TextField::insertText(std::string_view utf8)
{
    // A return's delegate or action may take the field away and drop its last owner; it goes
    // once the typing is done.
    const Ref<Object> keep(this);
    // Taken before any typing, since the field may have left its window by the time the rest of
    // the text needs the new first responder.
    const Ref<Window> window(this->window());
    // A field that was not first responder to begin with keeps taking the text after a return. For
    // one that was, "ab\ncd" types "ab" and presses return; "cd" then goes to the new first
    // responder if the return moved it, otherwise it is typed here too.
    const bool bWasEditing = isFirstResponder();
    // A line of its own: line feeds typed into a one-line field are return presses.
    const std::string clean = sanitizeUtf8(utf8);
    std::string line;
    auto typeLine = [&] {
        // Each run between returns is offered to the delegate as one change. insert also returns
        // false when the delegate set the text itself, and then no EditingChanged is sent.
        if (!line.empty() && m_editor.insert(line, check())) {
            scrollToCaret();
            setNeedsDisplay();
            sendActionsForControlEvents(EditingChanged);
        }
        line.clear();
    };
    for (size_t i = 0; i < clean.size(); ++i) {
        const char ch = clean[i];
        if (ch == '\n' || ch == '\r') {
            typeLine();
            editingKey(EditingKey::Return);
            if (bWasEditing && !isFirstResponder()) {
                // The return ended this field's editing (a form moved on to its next field, or
                // was sent): the rest goes where typing goes now, if anywhere.
                auto* next = window ? dynamic_cast<TextInput*>(window->firstResponder()) : nullptr;
                if (next != nullptr && i + 1 < clean.size())
                    next->insertText(std::string_view(clean).substr(i + 1));
                return;
            }
        } else if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t') {
            line.push_back(ch);
        }
    }
    // Types what follows the last return, or the whole text when there was none.
    typeLine();
}

void TextField::editingKey(EditingKey key)
{
    const Ref<Object> keep(this);  // the delegate or an action may take the field away
    bool bChanged = false;
    switch (key) {
    case EditingKey::Backspace:
        bChanged = m_editor.deleteBackward(check());
        break;
    case EditingKey::Delete:
        bChanged = m_editor.deleteForward(check());
        break;
    case EditingKey::Return:
        // The delegate can hold back the event by answering false. Editing is not ended here;
        // insertText checks afterwards whether the delegate or an action did so.
        if (m_pDelegate == nullptr || m_pDelegate->textFieldShouldReturn(*this))
            sendActionsForControlEvents(EditingDidEndOnExit);
        return;
    case EditingKey::Tab:
    case EditingKey::Up:
    case EditingKey::Down:
        return;
    default:
        // Moving the cursor changes no text, so only the scroll and the drawing follow.
        m_editor.move(key);
        scrollToCaret();
        setNeedsDisplay();
        return;
    }
    if (bChanged) {
        scrollToCaret();
        setNeedsDisplay();
        sendActionsForControlEvents(EditingChanged);
    }
}

bool TextField::clear()
{
    if (m_pDelegate != nullptr && !m_pDelegate->textFieldShouldClear(*this))
        return false;
    m_editor.setText("");
    scrollToCaret();
    setNeedsDisplay();
    sendActionsForControlEvents(EditingChanged);
    return true;
}

std::string TextField::displayedText() const
{
    if (!m_bSecure)
        return m_editor.text();
    std::string bullets;
    // One bullet (three bytes of UTF-8) for each character, not each byte, so the editor's cursor
    // index fits the displayed text as well.
    for (size_t i = 0; i < m_editor.length(); ++i)
        bullets += "\xE2\x80\xA2";
    return bullets;
}

// The text's box: inset by the border's width at the sides and one line high, centred vertically.
// With a rounded border, bounds of 200 x 31 at the origin and a line height of 15 give x 8, y
// floor(15.5 - 7.5) = 8 and width 184.
Rect TextField::textRect() const
{
    const Rect b = bounds();
    const double inset = m_border == BorderStyle::None ? 0.0 : (m_border == BorderStyle::RoundedRect ? 8.0 : 4.0);
    const double h = m_pFont->lineHeight();
    return {b.origin.x + inset, std::floor(b.midY() - h / 2), std::max(0.0, b.size.width - 2 * inset), h};
}

namespace {
constexpr double kCaretWidth = 2.0;  // points
} // namespace

void TextField::scrollToCaret()
{
    if (!m_bEditing) {
        m_dScrollX = 0.0;
        return;
    }
    const std::string shown = displayedText();
    const Rect r = textRect();
    // Room is kept for the caret itself, so it is still visible after the last character.
    const double room = std::max(0.0, r.size.width - kCaretWidth);
    const double full = shown.empty() ? 0.0 : m_pFont->lineExtent(shown).width;
    const std::u32string chars = decodeUtf8(shown);
    const double caret = m_pFont->widthOf(encodeUtf8(std::u32string_view(chars).substr(0, m_editor.cursor())));
    // A quarter of the field on each side of the caret, where there is that much text.
    const double context = std::floor(r.size.width / 4);
    const double before = std::min(context, caret);
    const double after = std::min(context, std::max(0.0, full - caret));
    // Scrolls only as far as needed. With a box 184 wide, room is 182 and context 46. A caret at
    // the end of a text 400 wide moves the scroll from 0 to 400 - 182 = 218; moved back to 250 it
    // would have just 32 before it, so the scroll drops to 204.
    if (caret - m_dScrollX < before)
        m_dScrollX = caret - before;
    if (caret + after - m_dScrollX > room)
        m_dScrollX = caret + after - room;
    // Never past either end of the text.
    m_dScrollX = std::clamp(m_dScrollX, 0.0, std::max(0.0, full - room));
}

void TextField::endTracking(const Touch& touch)
{
    // Editing starts when the touch ends, and only if it ends on the field or within its slop.
    if (isInsideWithSlop(touch.locationInView(this)))
        becomeFirstResponder();
}

void TextField::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    switch (m_border) {
    case BorderStyle::None:
        break;
    case BorderStyle::Line:
        context.setStrokeColour(Colour::black());
        context.setLineWidth(1);
        context.beginPath();
        // Half the line width, so that the stroke stays inside the bounds; the bezel's 2-point
        // line is inset by 1 for the same reason.
        context.addRect(b.insetBy(0.5, 0.5));
        context.strokePath();
        break;
    case BorderStyle::Bezel:
        context.setFillColour(Colour::white());
        context.fillRect(b);
        context.setStrokeColour(Colour::grey(0.45));
        context.setLineWidth(2);
        context.beginPath();
        context.addRect(b.insetBy(1, 1));
        context.strokePath();
        break;
    case BorderStyle::RoundedRect:
        context.beginPath();
        context.addRoundedRect(b.insetBy(0.5, 0.5), 6);
        context.setFillColour(Colour::white());
        context.fillPath();
        context.beginPath();
        context.addRoundedRect(b.insetBy(0.5, 0.5), 6);
        context.setStrokeColour(Colour::grey(0.6));
        context.setLineWidth(1);
        context.strokePath();
        break;
    }
    const Rect r = textRect();
    context.save();
    // Cuts scrolled text at the sides of the box, but leaves 2 points more above and below the
    // line.
    context.clipToRect(r.insetBy(0, -2));
    const std::string shown = displayedText();
    const bool bPlaceholder = shown.empty();
    context.setFillColour(bPlaceholder ? Colour::grey(0.7) : m_textColour);
    const TextLayout layout =
        layoutText(bPlaceholder ? m_sPlaceholder : shown, *m_pFont, r.size.width, LineBreakMode::Clip, 1);
    // The field may have been resized since the last edit.
    scrollToCaret();
    // A text being edited that is wider than the field is laid from its start, whatever the
    // alignment, and moved left by the scroll.
    const bool bOverflows = m_bEditing && !bPlaceholder && m_pFont->lineExtent(shown).width > r.size.width - kCaretWidth;
    // Centre or right alignment would shift the line on top of the scroll, which is measured from
    // the start of the text.
    const TextAlignment alignment = bOverflows ? TextAlignment::Left : m_alignment;
    const Rect textArea{r.origin.x - std::round(m_dScrollX), r.origin.y, r.size.width, r.size.height};
    context.drawTextLayout(layout, textArea, *m_pFont, alignment);
    if (m_bEditing) {
        // The cursor after the characters before it.
        std::u32string before = m_editor.characters().substr(0, m_editor.cursor());
        std::string prefix = m_bSecure ? std::string() : encodeUtf8(before);
        if (m_bSecure)
            for (size_t i = 0; i < before.size(); ++i)
                prefix += "\xE2\x80\xA2";
        // Starts from the scrolled origin, so the caret moves with the text.
        double x = textArea.origin.x + (prefix.empty() ? 0 : m_pFont->widthOf(prefix));
        if (!layout.lines.empty() && !bPlaceholder) {
            if (alignment == TextAlignment::Center)
                x += std::floor((r.size.width - layout.lines[0].width) / 2);
            else if (alignment == TextAlignment::Right)
                x += r.size.width - layout.lines[0].width;
            x += layout.lines[0].offset;
        }
        context.setFillColour(Colour::rgb255(66, 107, 242));
        context.fillRect({std::round(x), r.origin.y, kCaretWidth, r.size.height});
    }
    context.restore();
}

} // namespace platform::ui
