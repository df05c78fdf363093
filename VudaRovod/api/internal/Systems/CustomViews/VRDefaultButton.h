// Buttons styled from bundle pictures: a stretchable background (split at its middle column) for
// the normal and pressed states, the button as high as its picture, and white titles where the
// title kept the toolkit's default colour. Nine style classes pick the pictures; a button from an
// interface file is set up by its own class once the file is read. An optional icon beside the
// button (a sibling image view) sits 10 points in from its left edge, the title moved over it.
#pragma once

#include "ui/Button.h"
#include "ui/ImageView.h"

#include <string>

class VRDefaultButton : public platform::ui::Button {
    PLATFORM_OBJECT_CLASS()
public:
    VRDefaultButton() = default;

    // A button with a stretchable normal and pressed picture (names of bundle pictures; empty
    // for none) and the standard title attributes.
    static platform::Ref<VRDefaultButton> buttonWithFrame(const platform::ui::Rect& frame, const std::string& normalImage,
                                                          const std::string& hitImage);
    static platform::Ref<VRDefaultButton> textButton(const platform::ui::Rect& frame);
    static platform::Ref<VRDefaultButton> greenButton(const platform::ui::Rect& frame);
    static platform::Ref<VRDefaultButton> greenBoderedButton(const platform::ui::Rect& frame);
    static platform::Ref<VRDefaultButton> redBorderedButton(const platform::ui::Rect& frame);

    // "VRButton" + the style word + "IPad" on a large screen + ".png".
    static std::string buttonImageName(const std::string& style);

    // The style's pictures and attributes (the green bordered ones here).
    virtual void setupButton();
    // The red or the green bordered style on any button of these classes (a button that turns
    // from adding to removing).
    void setupAsBordered(bool bRed);

    platform::ui::ImageView* iconImageView() const { return mIconImageView.get(); }
    void setIconImageView(platform::ui::ImageView* icon);
    // Every state's title, then the icon's inset again.
    void setTitleForAllStates(const std::string& title);

    void awakeFromNib() override;
    void setFrame(const platform::ui::Rect& frame) override;
    void setHidden(bool bHidden) override;
    void layoutSubviews() override;

protected:
    // Loads the pictures (stretchable at floor(width / 2), 0); the normal one also sets the
    // button's height. Without a hit picture the normal one serves when pressed.
    void _setupBackgroundImage(const std::string& normalImage, const std::string& hitImage);
    // Title shadow offset (0, -1); a black or default-blue title becomes white in every state
    // with a dark grey shadow.
    void _setupStandardButtonAttributes();
    // True when the current title colour is one of the defaults the styles replace.
    bool hasDefaultTitleColour() const;

private:
    void updateIconInset();
    void placeIcon();

    platform::Ref<platform::ui::ImageView> mIconImageView;  // a sibling, when there is one
};

class VRGreenBorderedButton : public VRDefaultButton {
    PLATFORM_OBJECT_CLASS()
public:
    void setupButton() override;
};

class VRRedBorderedButton : public VRDefaultButton {
    PLATFORM_OBJECT_CLASS()
public:
    void setupButton() override;
};

class VRGreyBorderedButton : public VRDefaultButton {
    PLATFORM_OBJECT_CLASS()
public:
    void setupButton() override;
};

class VRGreenButton : public VRDefaultButton {
    PLATFORM_OBJECT_CLASS()
public:
    void setupButton() override;
};

class VRGreyButton : public VRDefaultButton {
    PLATFORM_OBJECT_CLASS()
public:
    void setupButton() override;
};

// The standard attributes only, no pictures.
class VRTextButton : public VRDefaultButton {
    PLATFORM_OBJECT_CLASS()
public:
    void setupButton() override;
};

// A picture with 20-point caps for the normal state only, the title left as it is.
class VRShadowedGreenButton : public VRDefaultButton {
    PLATFORM_OBJECT_CLASS()
public:
    void setupButton() override;
};

class VRShadowedGreyButton : public VRDefaultButton {
    PLATFORM_OBJECT_CLASS()
public:
    void setupButton() override;
};

// Stretched across, keeping its rows; a default title becomes white over a half-transparent
// black shadow.
class VRBevelButton : public VRDefaultButton {
    PLATFORM_OBJECT_CLASS()
public:
    void setupButton() override;
};
