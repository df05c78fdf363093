// Buttons: a custom button (its pictures and title only) or the rounded-rectangle style, with a
// title, title colour, shadow colour, picture and background picture for each state, and edge
// insets for the content, title and picture.
#pragma once

#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/Image.h"

#include <map>
#include <optional>
#include <utility>
#include <string>

namespace platform::ui {

enum class ButtonType { Custom = 0, RoundedRect, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class Button : public Control {
    PLATFORM_OBJECT_CLASS()
public:
    // Made in code a button is custom; from an interface file it has the rounded-rectangle
    // style unless the file says otherwise.
    Button();
    static Ref<Button> withType(ButtonType type);

    ButtonType buttonType() const { return m_type; }
    void setButtonType(ButtonType type);

    // Per-state values; a state without its own value shows the normal state's.
    void setTitle(const std::string& title, unsigned state);
    void setTitleColour(const Colour& colour, unsigned state);
    void setTitleShadowColour(const Colour& colour, unsigned state);
    void setImage(const Ref<Image>& image, unsigned state);
    void setBackgroundImage(const Ref<Image>& image, unsigned state);
    std::string titleForState(unsigned state) const;
    Colour titleColourForState(unsigned state) const;
    Colour titleShadowColourForState(unsigned state) const;
    Image* imageForState(unsigned state) const;
    Image* backgroundImageForState(unsigned state) const;
    // The values shown now.
    std::string currentTitle() const { return titleForState(state()); }
    Colour currentTitleColour() const { return titleColourForState(state()); }
    Image* currentImage() const { return imageForState(state()); }
    Image* currentBackgroundImage() const { return backgroundImageForState(state()); }

    Font& font() const { return *m_pFont; }
    void setFont(const Ref<Font>& font);
    Size titleShadowOffset() const { return m_shadowOffset; }
    void setTitleShadowOffset(Size offset);
    EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const EdgeInsets& insets);

    // Where the title and the picture are drawn (both centred together in the content rect).
    Rect titleRect() const;
    Rect imageRect() const;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    Size sizeThatFits(Size size) const override;
    void applyInterfaceDefaults() override;

    // Interface-file forms of the per-state setters for the normal state.
    void setNormalTitle(const std::string& title) { setTitle(title, StateNormal); }
    void setNormalTitleColour(const Colour& colour) { setTitleColour(colour, StateNormal); }
    void setNormalTitleShadowColour(const Colour& colour) { setTitleShadowColour(colour, StateNormal); }
    void setNormalImage(const Ref<Image>& image) { setImage(image, StateNormal); }
    void setNormalBackgroundImage(const Ref<Image>& image) { setBackgroundImage(image, StateNormal); }
    void setHighlightedTitle(const std::string& title) { setTitle(title, StateHighlighted); }
    void setHighlightedTitleColour(const Colour& colour) { setTitleColour(colour, StateHighlighted); }
    void setHighlightedImage(const Ref<Image>& image) { setImage(image, StateHighlighted); }
    void setHighlightedBackgroundImage(const Ref<Image>& image) { setBackgroundImage(image, StateHighlighted); }

private:
    struct StateValues {
        std::optional<std::string> title;
        std::optional<Colour> titleColour;
        std::optional<Colour> shadowColour;
        Ref<Image> image;
        Ref<Image> background;
    };
    template <class F>
    auto lookup(unsigned state, F get) const -> decltype(get(std::declval<const StateValues&>()));
    Size titleSize() const;
    Size imageSize() const;

    ButtonType m_type = ButtonType::Custom;
    std::map<unsigned, StateValues> m_states;  // by control state
    Ref<Font> m_pFont;
    Size m_shadowOffset;                        // points
    EdgeInsets m_contentInsets;
    EdgeInsets m_titleInsets;
    EdgeInsets m_imageInsets;
};

extern const char* const BUTTON_TYPE_NAMES[6];

} // namespace platform::ui
