// Buttons.
#include "ui/Button.h"

#include "objects/ClassDefinition.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"
#include "ui/TextLayout.h"
#include "ui/Utf8.h"

#include <cmath>

namespace platform::ui {

// Draws a push button whose title, colours and pictures can differ by control state. The setters
// store values in m_states under the state bits and ask for a redraw; lookup finds the value for a
// state, falling back towards normal, and the title getters add a default when nothing is stored.
// titleSize and imageSize feed both imageRect and titleRect, which place picture and title side by
// side for drawRect. sizeThatFits measures with the same two sizes.
const char* const BUTTON_TYPE_NAMES[6] = {"custom", "roundedRect", "detailDisclosure", "infoLight", "infoDark",
                                          "contactAdd"};

namespace {

const Colour ROUNDED_TITLE = Colour::rgb255(50, 79, 133);
const Colour ROUNDED_BORDER = Colour::grey(0.6);
const double ROUNDED_RADIUS = 9.0;  // points

} // namespace

const ClassInfo& Button::staticClass()
{
    return platform::defineClassOnce<Button, Control>("Button", [](ClassInfo& cls) {
        addEnumSetter(cls, "setButtonType:", &Button::setButtonType, BUTTON_TYPE_NAMES);
        addSetter(cls, "setTitle:", &Button::setNormalTitle);
        addSetter(cls, "setTitleColor:", &Button::setNormalTitleColour);
        addSetter(cls, "setTitleShadowColor:", &Button::setNormalTitleShadowColour);
        addSetter(cls, "setImage:", &Button::setNormalImage);
        addSetter(cls, "setBackgroundImage:", &Button::setNormalBackgroundImage);
        addSetter(cls, "setHighlightedTitle:", &Button::setHighlightedTitle);
        addSetter(cls, "setHighlightedTitleColor:", &Button::setHighlightedTitleColour);
        addSetter(cls, "setHighlightedImage:", &Button::setHighlightedImage);
        addSetter(cls, "setHighlightedBackgroundImage:", &Button::setHighlightedBackgroundImage);
        addSetter(cls, "setFont:", &Button::setFont);
        addSetter(cls, "setTitleShadowOffset:", &Button::setTitleShadowOffset);
        addSetter(cls, "setContentEdgeInsets:", &Button::setContentEdgeInsets);
        addSetter(cls, "setTitleEdgeInsets:", &Button::setTitleEdgeInsets);
        addSetter(cls, "setImageEdgeInsets:", &Button::setImageEdgeInsets);
    });
}

Button::Button() : m_pFont(Font::boldSystemFont(15))
{
    setOpaque(false);
}

Ref<Button> Button::withType(ButtonType type)
{
    auto button = makeRef<Button>();
    button->setButtonType(type);
    return button;
}

void Button::applyInterfaceDefaults()
{
    setButtonType(ButtonType::RoundedRect);
}

void Button::setButtonType(ButtonType type)
{
    m_type = type;
    setNeedsDisplay();
}

// Stores what sanitizeUtf8 returns, so titleForState can differ from the text passed in. An empty
// title is still a value: it stops the fallback in lookup and leaves that state blank instead of
// showing the normal title.
void Button::setTitle(const std::string& title, unsigned s)
{
    m_states[s].title = sanitizeUtf8(title);
    setNeedsDisplay();
}

void Button::setTitleColour(const Colour& colour, unsigned s)
{
    m_states[s].titleColour = colour;
    setNeedsDisplay();
}

void Button::setTitleShadowColour(const Colour& colour, unsigned s)
{
    m_states[s].shadowColour = colour;
    setNeedsDisplay();
}

// A null picture counts as not set, so the state falls back as if it had none of its own.
void Button::setImage(const Ref<Image>& image, unsigned s)
{
    m_states[s].image = image;
    setNeedsDisplay();
}

void Button::setBackgroundImage(const Ref<Image>& image, unsigned s)
{
    m_states[s].background = image;
    setNeedsDisplay();
}

// Returns the first value set for s, trying the exact combination, highlighted alone, selected
// alone, then normal. get returns an optional or a pointer, and both test false when nothing is
// set. For highlighted and selected together, with only a selected and a normal title stored, the
// exact and highlighted searches fail and the selected title is returned.
template <class F>
auto Button::lookup(unsigned s, F get) const -> decltype(get(std::declval<const StateValues&>()))
{
    auto it = m_states.find(s);
    if (it != m_states.end())
        if (auto value = get(it->second))
            return value;
    // A combined state falls back to highlighted or selected alone, then to normal.
    for (unsigned single : {static_cast<unsigned>(StateHighlighted), static_cast<unsigned>(StateSelected)})
        if ((s & single) != 0 && s != single) {
            it = m_states.find(single);
            if (it != m_states.end())
                if (auto value = get(it->second))
                    return value;
        }
    it = m_states.find(StateNormal);
    if (it != m_states.end())
        return get(it->second);
    return {};
}

std::string Button::titleForState(unsigned s) const
{
    return lookup(s, [](const StateValues& v) { return v.title; }).value_or("");
}

// A stored colour wins over the type's default, even one found by falling back: once the normal
// colour is set, a pressed rounded button no longer turns its title white by itself.
Colour Button::titleColourForState(unsigned s) const
{
    if (auto c = lookup(s, [](const StateValues& v) { return v.titleColour; }))
        return *c;
    if (m_type == ButtonType::RoundedRect)
        return (s & StateHighlighted) != 0 ? Colour::white() : ROUNDED_TITLE;
    return Colour::white();
}

Colour Button::titleShadowColourForState(unsigned s) const
{
    return lookup(s, [](const StateValues& v) { return v.shadowColour; }).value_or(Colour::clear());
}

// The pointer is borrowed from the Ref in m_states, so it should not be kept across a change of
// pictures. It is null when no state in the fallback supplies one.
Image* Button::imageForState(unsigned s) const
{
    return lookup(s, [](const StateValues& v) { return v.image.get(); });
}

Image* Button::backgroundImageForState(unsigned s) const
{
    return lookup(s, [](const StateValues& v) { return v.background.get(); });
}

void Button::setFont(const Ref<Font>& font)
{
    // Null restores the default, so titleSize and drawRect can dereference m_pFont without a test.
    m_pFont = font ? font : Font::boldSystemFont(15);
    setNeedsDisplay();
}

void Button::setTitleShadowOffset(Size offset)
{
    m_shadowOffset = offset;
    setNeedsDisplay();
}

void Button::setContentEdgeInsets(const EdgeInsets& insets)
{
    m_contentInsets = insets;
    setNeedsDisplay();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    m_titleInsets = insets;
    setNeedsDisplay();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    m_imageInsets = insets;
    setNeedsDisplay();
}

Size Button::titleSize() const
{
    const std::string title = currentTitle();
    if (title.empty())
        return {};
    // Measured as one line of unlimited width; titleRect applies the limit set by the button.
    return layoutText(title, *m_pFont, UNLIMITED_WIDTH, LineBreakMode::MiddleTruncation, 1).size;
}

Size Button::imageSize() const
{
    const Image* image = currentImage();
    return image != nullptr ? image->size() : Size{};
}

Rect Button::imageRect() const
{
    const Rect content = m_contentInsets.apply(bounds());
    const Size image = imageSize();
    const Size title = titleSize();
    // The title gets only what the picture leaves, and never less than 0. In content 100 wide, a
    // picture of 20 and a title of 50 make 70 and start at 15; a title of 120 is cut to 80 and the
    // pair starts at 0.
    const double total = image.width + std::min(title.width, std::max(0.0, content.size.width - image.width));
    const double x = std::floor(content.midX() - total / 2);
    const double y = std::floor(content.midY() - image.height / 2);
    return m_imageInsets.apply({x, y, image.width, image.height}).offsetBy(0, 0);
}

// Must compute the width and the total as imageRect does, or picture and title would overlap or
// part. With a picture of 20 and a title of 50 in content 100 wide, the title starts at 15 + 20 =
// 35. The title insets come last, so they move the title without shifting the picture.
Rect Button::titleRect() const
{
    const Rect content = m_contentInsets.apply(bounds());
    const Size image = imageSize();
    const Size title = titleSize();
    const double width = std::min(title.width, std::max(0.0, content.size.width - image.width));
    const double total = image.width + width;
    const double x = std::floor(content.midX() - total / 2) + image.width;
    const double y = std::floor(content.midY() - title.height / 2);
    return m_titleInsets.apply({x, y, width, title.height});
}

void Button::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    const unsigned s = state();
    const Image* background = currentBackgroundImage();
    if (m_type == ButtonType::RoundedRect && background == nullptr) {
        // A white (or, pressed, blue) body inside a grey hairline border; a background picture
        // takes its place, so a disabled button's faded picture never shows the white body.
        context.beginPath();
        // Half a point in, the one-point border fills just the outermost point of the bounds.
        context.addRoundedRect(b.insetBy(0.5, 0.5), ROUNDED_RADIUS);
        if ((s & StateHighlighted) != 0) {
            context.save();
            context.clipToPath();
            context.drawLinearGradient({0, b.minY()}, Colour::rgb255(5, 140, 245), {0, b.maxY()}, Colour::rgb255(1, 93, 230));
            context.restore();
            context.beginPath();
            context.addRoundedRect(b.insetBy(0.5, 0.5), ROUNDED_RADIUS);
        } else {
            context.setFillColour(Colour::white());
            context.fillPath();
            context.beginPath();
            context.addRoundedRect(b.insetBy(0.5, 0.5), ROUNDED_RADIUS);
        }
        context.setStrokeColour(ROUNDED_BORDER);
        context.setLineWidth(1.0);
        context.strokePath();
    }
    if (background != nullptr)
        context.drawImage(*background, b, ImageFit::Stretch, isEnabled() ? 1.0 : 0.5);
    if (const Image* image = currentImage())
        context.drawImage(*image, imageRect(), ImageFit::Stretch, isEnabled() ? 1.0 : 0.5);
    const std::string title = currentTitle();
    if (!title.empty()) {
        const Rect r = titleRect();
        // Laid out again at the width titleRect allows, where a long title is shortened in the
        // middle. Shadow and title share this one layout.
        const TextLayout layout = layoutText(title, *m_pFont, r.size.width, LineBreakMode::MiddleTruncation, 1);
        const Colour shadow = titleShadowColourForState(s);
        if (!shadow.isClear()) {
            context.setFillColour(shadow);
            context.drawTextLayout(layout, r.offsetBy(m_shadowOffset.width, m_shadowOffset.height), *m_pFont,
                                   TextAlignment::Center);
        }
        Colour colour = titleColourForState(s);
        // Halves whatever alpha the colour has, 0.8 becoming 0.4, in step with the 0.5 used for
        // the pictures.
        if (!isEnabled())
            colour = colour.withAlpha(colour.a * 0.5);
        context.setFillColour(colour);
        context.drawTextLayout(layout, r, *m_pFont, TextAlignment::Center);
    }
}

// Ignores the size offered. A picture of 20 by 20 and a title of 50 by 18, with content insets of
// 10 at the sides and 5 above and below, ask for 90 by 30; a background of 100 by 25 raises that
// to 100 by 30. The title and image insets do not count.
Size Button::sizeThatFits(Size) const
{
    const Size image = imageSize();
    const Size title = titleSize();
    Size size{image.width + title.width + m_contentInsets.left + m_contentInsets.right,
              std::max(image.height, title.height) + m_contentInsets.top + m_contentInsets.bottom};
    if (const Image* background = currentBackgroundImage()) {
        size.width = std::max(size.width, background->size().width);
        size.height = std::max(size.height, background->size().height);
    }
    return size;
}

} // namespace platform::ui
