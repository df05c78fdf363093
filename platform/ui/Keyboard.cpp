// The keyboard stand-in.
#include "ui/Keyboard.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "ui/Font.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"
#include "ui/TextInput.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

// Slides a panel of keys in and out at the bottom of a window and turns taps on it into edits of
// the window's first responder. m_bShown is the state show() and hide() share: each changes it at
// once, and the completion of a slide reads it again to learn whether the other was called
// meanwhile. The key rectangles are not stored; keys() reckons them from the current bounds, and
// drawing, labels and hit testing all go through it, so they agree after a resize.
const char* const KEYBOARD_WILL_SHOW_NOTIFICATION = "UIKeyboardWillShowNotification";
const char* const KEYBOARD_DID_SHOW_NOTIFICATION = "UIKeyboardDidShowNotification";
const char* const KEYBOARD_WILL_HIDE_NOTIFICATION = "UIKeyboardWillHideNotification";
const char* const KEYBOARD_DID_HIDE_NOTIFICATION = "UIKeyboardDidHideNotification";
const char* const KEYBOARD_FRAME_BEGIN_KEY = "UIKeyboardFrameBeginUserInfoKey";
const char* const KEYBOARD_FRAME_END_KEY = "UIKeyboardFrameEndUserInfoKey";
const char* const KEYBOARD_BOUNDS_KEY = "UIKeyboardBoundsUserInfoKey";
const char* const KEYBOARD_CENTER_BEGIN_KEY = "UIKeyboardCenterBeginUserInfoKey";
const char* const KEYBOARD_CENTER_END_KEY = "UIKeyboardCenterEndUserInfoKey";
const char* const KEYBOARD_DURATION_KEY = "UIKeyboardAnimationDurationUserInfoKey";

const ClassInfo& Keyboard::staticClass()
{
    return platform::defineClassOnce<Keyboard, View>("Keyboard");
}

Keyboard::Keyboard()
{
    // The width and the gap above the panel stretch with the window, so it stays on the bottom
    // edge; the height stays as show() chose it.
    setBackgroundColour(Colour::rgb255(172, 179, 190));
    setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
}

void Keyboard::post(const char* name, const Rect& begin, const Rect& end)
{
    // For a 320 x 480 window sliding in, the begin frame starts at y 480 and the end frame at 264,
    // so the centres go from (160, 588) to (160, 372). The bounds entry carries the end size
    // alone.
    auto info = Dictionary::make();
    info->set(KEYBOARD_FRAME_BEGIN_KEY, BoxedValue::make(begin));
    info->set(KEYBOARD_FRAME_END_KEY, BoxedValue::make(end));
    info->set(KEYBOARD_BOUNDS_KEY, BoxedValue::make(Rect{{0, 0}, end.size}));
    info->set(KEYBOARD_CENTER_BEGIN_KEY, BoxedValue::make(Point{begin.midX(), begin.midY()}));
    info->set(KEYBOARD_CENTER_END_KEY, BoxedValue::make(Point{end.midX(), end.midY()}));
    info->set(KEYBOARD_DURATION_KEY, Number::fromDouble(SLIDE_SECONDS));
    NotificationCenter::defaultCenter().post(name, nullptr, info);
}

void Keyboard::show(View& window)
{
    if (m_bShown)
        return;
    m_bShown = true;
    const Rect b = window.bounds();
    // A square window counts as portrait. Only the height is taken from this size; the panel is as
    // wide as the window.
    const Size size = sizeFor(b.size.width > b.size.height);
    const Rect below{0, b.maxY(), b.size.width, size.height};
    const Rect shown{0, b.maxY() - size.height, b.size.width, size.height};
    // The start frame is set outside the animation, so that the slide begins below the window and
    // not where the panel was last.
    setFrame(below);
    setNeedsDisplay();
    window.addSubview(this);
    post(KEYBOARD_WILL_SHOW_NOTIFICATION, below, shown);
    // The completion holds this reference and copies of both frames, as it may run after this call
    // has returned.
    Ref<Keyboard> keep(this);
    Animator::animate(
        SLIDE_SECONDS, [&] { setFrame(shown); },
        [keep, below, shown](bool) {
            // If hide() came before the slide ended, the panel is no longer shown and this
            // notification is left out.
            if (keep->m_bShown)
                keep->post(KEYBOARD_DID_SHOW_NOTIFICATION, below, shown);
        },
        0.0, AnimationCurve::EaseInOut);
}

void Keyboard::hide(View& window)
{
    if (!m_bShown)
        return;
    // Cleared before the notification, so an observer that asks isShown() already gets the new
    // state.
    m_bShown = false;
    const Rect b = window.bounds();
    // Taken from the panel and not from sizeFor(), so it leaves at the size it has now.
    const Rect shown = frame();
    const Rect below{0, b.maxY(), shown.size.width, shown.size.height};
    post(KEYBOARD_WILL_HIDE_NOTIFICATION, shown, below);
    Ref<Keyboard> keep(this);
    Animator::animate(
        SLIDE_SECONDS, [&] { setFrame(below); },
        [keep, shown, below](bool) {
            // Without this test the old completion would take a panel that was shown again out of
            // its window.
            if (keep->m_bShown)
                return;  // shown again meanwhile
            // Leaving the window may drop the window's reference; keep holds the panel for the
            // notification that follows.
            keep->removeFromSuperview();
            keep->post(KEYBOARD_DID_HIDE_NOTIFICATION, shown, below);
        },
        0.0, AnimationCurve::EaseInOut);
}

// Four rows of equal height on a grid ten keys wide. In portrait a cell is 32 x 54; the nine
// letters of the second row start at (320 - 288) / 2 = 16, and the seven of the third run from 48
// to 272, where backspace begins. The insets leave gaps between keys that belong to none.
std::vector<Keyboard::Key> Keyboard::keys() const
{
    static const char* const s_rows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const Rect b = bounds();
    const double rowHeight = b.size.height / 4.0;
    const double keyWidth = b.size.width / 10.0;
    std::vector<Key> out;
    for (int row = 0; row < 3; ++row) {
        const std::string letters = s_rows[row];
        const double x0 = (b.size.width - keyWidth * static_cast<double>(letters.size())) / 2.0;
        for (size_t i = 0; i < letters.size(); ++i)
            out.push_back({Rect{x0 + keyWidth * static_cast<double>(i), rowHeight * row, keyWidth, rowHeight}.insetBy(2, 3),
                           std::string(1, letters[i]), std::string(1, letters[i])});
    }
    out.push_back({Rect{b.size.width - keyWidth * 1.5, rowHeight * 2, keyWidth * 1.5, rowHeight}.insetBy(2, 3), "\b", "\xE2\x8C\xAB"});
    out.push_back({Rect{keyWidth * 2, rowHeight * 3, keyWidth * 6, rowHeight}.insetBy(2, 3), " ", "space"});
    out.push_back({Rect{keyWidth * 8, rowHeight * 3, keyWidth * 2, rowHeight}.insetBy(2, 3), "\n", "return"});
    return out;
}

std::string Keyboard::keyAt(Point point) const
{
    for (const Key& key : keys())
        if (key.rect.contains(point))
            return key.value;
    return "";
}

// The key is chosen where the finger lifts, not where it went down, and only the first touch
// counts. The list must not be empty.
void Keyboard::touchesEnded(const TouchList& touches)
{
    const std::string key = keyAt(touches.front()->locationInView(this));
    Window* w = window();
    // Null too when the first responder is no text input; the tap is then dropped.
    auto* input = w != nullptr ? dynamic_cast<TextInput*>(w->firstResponder()) : nullptr;
    if (key.empty() || input == nullptr)
        return;
    if (key == "\b")
        input->editingKey(EditingKey::Backspace);
    else if (key == "\n")
        input->editingKey(EditingKey::Return);
    else
        input->insertText(key);
}

Ref<Font> Keyboard::labelFont(const Key& key) const
{
    constexpr double kSidePadding = 4.0;  // points between the label and each side of its key
    double size = std::round(bounds().size.height / 10.0);
    Ref<Font> font = Font::systemFont(size);
    const double room = key.rect.size.width - 2 * kSidePadding;
    const double wide = layoutText(key.label, *font, UNLIMITED_WIDTH, LineBreakMode::Clip, 1).size.width;
    // With no room at all the normal size is kept. Past this test wide is above zero, so the
    // division below is sound.
    if (wide > room && room > 0) {
        // A long word ("return" on the portrait panel) in the largest whole size that fits.
        size = std::max(1.0, std::floor(size * room / wide));
        font = Font::systemFont(size);
        // A text's width need not shrink in exact proportion to its font size, so the estimate is
        // measured again and lowered a point at a time, down to 1 at the least.
        while (size > 1.0 && layoutText(key.label, *font, UNLIMITED_WIDTH, LineBreakMode::Clip, 1).size.width > room)
            font = Font::systemFont(--size);
    }
    return font;
}

std::vector<TextLayout> Keyboard::labelLayouts() const
{
    std::vector<TextLayout> out;
    // Same font, width and line mode as in drawRect(); change them together, or the layouts
    // reported are no longer those drawn.
    for (const Key& key : keys())
        out.push_back(layoutText(key.label, *labelFont(key), key.rect.size.width, LineBreakMode::Clip, 1));
    return out;
}

void Keyboard::drawRect(GraphicsContext& context, const Rect&)
{
    for (const Key& key : keys()) {
        context.beginPath();
        context.addRoundedRect(key.rect, 5);
        context.setFillColour(Colour::white());
        context.fillPath();
        const Ref<Font> font = labelFont(key);
        const TextLayout layout = layoutText(key.label, *font, key.rect.size.width, LineBreakMode::Clip, 1);
        // The top is rounded down to a whole point; the text is centred across the full width of
        // the key.
        const Rect text{key.rect.origin.x, std::floor(key.rect.midY() - layout.size.height / 2), key.rect.size.width,
                        layout.size.height};
        context.setFillColour(Colour::black());
        context.drawTextLayout(layout, text, *font, TextAlignment::Center);
    }
}

} // namespace platform::ui
