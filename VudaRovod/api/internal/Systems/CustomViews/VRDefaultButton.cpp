// Styled buttons.
#include "CustomViews/VRDefaultButton.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ImageManagement/VRImageLoader.h"
#include "NSCategories/VRUICategories.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

#include <cmath>

using namespace platform;
using namespace platform::ui;

namespace {

// Styles buttons by two routes: buttonWithFrame applies the pictures it is given, while
// awakeFromNib calls the virtual setupButton so that each class picks its own. Most styles then
// load pictures, which also fixes the height, before the title attributes are set. A separate icon
// view is kept in step with the button: its width sets the title's inset, and its position and
// hidden state follow the button's.
bool near(const Colour& a, const Colour& b)
{
    // Half of one 0-255 step, so colours that differ only by floating-point rounding still match.
    const double e = 0.5 / 255;
    return std::abs(a.r - b.r) <= e && std::abs(a.g - b.g) <= e && std::abs(a.b - b.b) <= e && std::abs(a.a - b.a) <= e;
}

} // namespace

const ClassInfo& VRDefaultButton::staticClass()
{
    return defineClassOnce<VRDefaultButton, Button>("VRDefaultButton", [](ClassInfo& cls) {
        cls.action<&VRDefaultButton::setIconImageView>("setIconImageView:");
    });
}

// The class name doubles as the registered name. A new style needs a line in this list and a call
// in the registration below, which is what makes it known before main.
#define VR_BUTTON_STYLE_CLASS(Name)                                                                \
    const ClassInfo& Name::staticClass()                                                           \
    {                                                                                              \
        return defineClassOnce<Name, VRDefaultButton>(#Name);                                      \
    }
VR_BUTTON_STYLE_CLASS(VRGreenBorderedButton)
VR_BUTTON_STYLE_CLASS(VRRedBorderedButton)
VR_BUTTON_STYLE_CLASS(VRGreyBorderedButton)
VR_BUTTON_STYLE_CLASS(VRGreenButton)
VR_BUTTON_STYLE_CLASS(VRGreyButton)
VR_BUTTON_STYLE_CLASS(VRTextButton)
VR_BUTTON_STYLE_CLASS(VRShadowedGreenButton)
VR_BUTTON_STYLE_CLASS(VRShadowedGreyButton)
VR_BUTTON_STYLE_CLASS(VRBevelButton)
#undef VR_BUTTON_STYLE_CLASS

namespace {
// Registered before main: interface files name every style.
const bool s_bVRDefaultButtonRegistered = (VRGreenBorderedButton::staticClass(), VRRedBorderedButton::staticClass(),
                            VRGreyBorderedButton::staticClass(), VRGreenButton::staticClass(),
                            VRGreyButton::staticClass(), VRTextButton::staticClass(),
                            VRShadowedGreenButton::staticClass(), VRShadowedGreyButton::staticClass(),
                            VRBevelButton::staticClass(), true);
} // namespace

std::string VRDefaultButton::buttonImageName(const std::string& style)
{
    // The size suffix follows the whole style word, so "GreenHit" on a large screen gives
    // "VRButtonGreenHitIPad.png".
    return "VRButton" + style + (VRDashboardScreen::isLargeScreen() ? "IPad" : "") + ".png";
}

Ref<VRDefaultButton> VRDefaultButton::buttonWithFrame(const Rect& frame, const std::string& normalImage,
                                                      const std::string& hitImage)
{
    (void)s_bVRDefaultButtonRegistered;
    // This makes the base class and never calls setupButton; the pictures come from the arguments
    // alone. The frame's height holds only when the normal picture is missing.
    auto button = View::make<VRDefaultButton>(frame);
    button->_setupBackgroundImage(normalImage, hitImage);
    button->_setupStandardButtonAttributes();
    return button;
}

Ref<VRDefaultButton> VRDefaultButton::textButton(const Rect& frame)
{
    // Empty names load nothing, so the frame keeps its given height.
    return buttonWithFrame(frame, "", "");
}

Ref<VRDefaultButton> VRDefaultButton::greenButton(const Rect& frame)
{
    return buttonWithFrame(frame, "VRButtonSmallGreen.png", "VRButtonSmallGreenHit.png");
}

Ref<VRDefaultButton> VRDefaultButton::greenBoderedButton(const Rect& frame)
{
    return buttonWithFrame(frame, buttonImageName("Green"), "VRButtonGreenHit.png");
}

Ref<VRDefaultButton> VRDefaultButton::redBorderedButton(const Rect& frame)
{
    return buttonWithFrame(frame, "VRButtonRed.png", "VRButtonRedHit.png");
}

void VRDefaultButton::_setupBackgroundImage(const std::string& normalImage, const std::string& hitImage)
{
    const auto stretchable = [](const std::string& name) -> Ref<Image> {
        if (name.empty())
            return nullptr;
        Ref<Image> image = VRImageLoader::loadImage(name);
        // The left cap of half the width keeps both rounded ends in shape while the middle
        // stretches. There is no top cap, which is why the height is matched to the picture below.
        return image ? image->stretchable(image->width() / 2, 0) : nullptr;
    };
    Ref<Image> normal = stretchable(normalImage);
    Ref<Image> hit = stretchable(hitImage);
    if (normal) {
        // Only the height changes. The call goes through the virtual setFrame, so the icon's inset
        // is refreshed as well.
        Rect f = frame();
        f.size.height = normal->height();
        setFrame(f);
    }
    setBackgroundImage(normal, StateNormal);
    setBackgroundImage(hit ? hit : normal, StateHighlighted);
}

bool VRDefaultButton::hasDefaultTitleColour() const
{
    // Once a style has turned the title white this is false, so running a setup again leaves the
    // colours alone, as it does a colour chosen in an interface file.
    const Colour colour = currentTitleColour();
    return near(colour, Colour::black()) || near(colour, Colour::grey(0)) || near(colour, Colour::rgb255(50, 79, 133));
}

void VRDefaultButton::_setupStandardButtonAttributes()
{
    // The offset applies to every title, the colours below only to a default one.
    setTitleShadowOffset({0, -1});
    if (hasDefaultTitleColour()) {
        VRButtonCategory::setTitleColorForAllStates(*this, Colour::white());
        VRButtonCategory::setTitleShadowColorForAllStates(*this, Colour::grey(1.0 / 3.0));
    }
}

void VRDefaultButton::setupButton()
{
    _setupBackgroundImage(buttonImageName("Green"), buttonImageName("GreenHit"));
    _setupStandardButtonAttributes();
}

void VRDefaultButton::setupAsBordered(bool bRed)
{
    // Both states change together, so no pressed picture of the other colour stays behind. The
    // height follows the new normal picture.
    _setupBackgroundImage(buttonImageName(bRed ? "Red" : "Green"), buttonImageName(bRed ? "RedHit" : "GreenHit"));
    _setupStandardButtonAttributes();
}

void VRGreenBorderedButton::setupButton()
{
    _setupBackgroundImage(buttonImageName("Green"), buttonImageName("GreenHit"));
    _setupStandardButtonAttributes();
}

void VRRedBorderedButton::setupButton()
{
    _setupBackgroundImage(buttonImageName("Red"), buttonImageName("RedHit"));
    _setupStandardButtonAttributes();
}

void VRGreyBorderedButton::setupButton()
{
    // One picture serves both states, so pressing does not change the background.
    _setupBackgroundImage("VRButtonGrey.png", "VRButtonGrey.png");
    _setupStandardButtonAttributes();
}

void VRGreenButton::setupButton()
{
    _setupBackgroundImage("VRButtonSmallGreen.png", "VRButtonSmallGreenHit.png");
    _setupStandardButtonAttributes();
}

void VRGreyButton::setupButton()
{
    _setupBackgroundImage("VRButtonSmallGrey.png", "VRButtonSmallGreyHit.png");
    _setupStandardButtonAttributes();
}

void VRTextButton::setupButton()
{
    // Background and height stay as the interface file set them.
    _setupStandardButtonAttributes();
}

namespace {

void setNormalPicture(Button& button, const char* name, int leftCap, int topCap)
{
    // A picture that fails to load leaves the current background in place. Unlike
    // _setupBackgroundImage this keeps the button's height, so the picture may have to stretch
    // both ways.
    if (Ref<Image> image = VRImageLoader::loadImage(name))
        button.setBackgroundImage(image->stretchable(leftCap, topCap), StateNormal);
}

} // namespace

void VRShadowedGreenButton::setupButton()
{
    setNormalPicture(*this, "VRButtonShadowGreen.png", 20, 20);
}

void VRShadowedGreyButton::setupButton()
{
    setNormalPicture(*this, "VRButtonShadowGrey.png", 20, 20);
}

void VRBevelButton::setupButton()
{
    setNormalPicture(*this, "VRButtonBevel.png", 0, 1);
    // The pressed state is touched only when its own picture loads; the normal one is not put in
    // its place.
    if (Ref<Image> hit = VRImageLoader::loadImage("VRButtonBevelHit.png"))
        setBackgroundImage(hit->stretchable(0, 1), StateHighlighted);
    setTitleShadowOffset({0, -1});
    if (hasDefaultTitleColour()) {
        VRButtonCategory::setTitleColorForAllStates(*this, Colour::white());
        VRButtonCategory::setTitleShadowColorForAllStates(*this, Colour::grey(0, 0.5));
    }
}

void VRDefaultButton::setIconImageView(ImageView* icon)
{
    // Only keeps the reference: the icon is not added to any view here, and its inset and position
    // are set by later calls such as awakeFromNib.
    mIconImageView.reset(icon);
}

void VRDefaultButton::setTitleForAllStates(const std::string& title)
{
    VRButtonCategory::setTitleForAllStates(*this, title);
    updateIconInset();
}

void VRDefaultButton::awakeFromNib()
{
    Button::awakeFromNib();
    // Runs before the icon steps because it may change the height, from which placeIcon works out
    // the vertical centre.
    setupButton();
    updateIconInset();
    placeIcon();
}

void VRDefaultButton::setFrame(const Rect& frame)
{
    Button::setFrame(frame);
    updateIconInset();
}

void VRDefaultButton::setHidden(bool bHidden)
{
    Button::setHidden(bHidden);
    // The icon is not inside the button, so hiding the button alone would leave it on screen.
    if (mIconImageView)
        mIconImageView->setHidden(bHidden);
}

void VRDefaultButton::layoutSubviews()
{
    Button::layoutSubviews();
    placeIcon();
}

void VRDefaultButton::updateIconInset()
{
    if (!mIconImageView)
        return;
    EdgeInsets insets = contentEdgeInsets();
    // Assigned, not added, so repeated calls do not widen it: a 20-point icon always gives 24. The
    // other three insets keep their values.
    insets.left = mIconImageView->bounds().size.width + 4;
    setContentEdgeInsets(insets);
}

void VRDefaultButton::placeIcon()
{
    if (!mIconImageView)
        return;
    // Frame, not bounds, because the icon shares the button's superview. For a button at (100, 50)
    // and 44 high, a 20-point icon is centred at (120, 72), its left edge at 110. Rounding the
    // halves down adds no fractions to the position.
    const Rect button = frame();
    mIconImageView->setCenter({button.origin.x + 10 + std::floor(mIconImageView->bounds().size.width / 2),
                               button.origin.y + std::floor(button.size.height / 2)});
}
