// Toolkit extensions.
#include "NSCategories/VRUICategories.h"

#include "Session/VRByName.h"

#include "objects/ClassRegistry.h"
#include "ui/Font.h"
#include "ui/StatusBar.h"

using namespace platform;
using namespace platform::ui;

namespace VRApplicationCategory {

// Small helpers over the toolkit's windows, buttons, labels and navigation. They keep no state:
// the button helpers repeat one setting over a table of states, the label makers share one builder
// that varies font and grey level, and the navigation lookups return borrowed pointers or null.
void VRhideStatusBar(Window& window, bool bHidden, bool bAnimated)
{
    window.statusBar().setStatusBarHidden(window, bHidden, bAnimated);
}

} // namespace VRApplicationCategory

namespace VRButtonCategory {

namespace {
// Both tables hold the same four single states in a different order. Combined states, such as
// selected and highlighted together, are not set by these helpers.
const unsigned kTitleStates[] = {StateNormal, StateHighlighted, StateDisabled, StateSelected};
const unsigned kImageStates[] = {StateNormal, StateDisabled, StateSelected, StateHighlighted};
} // namespace

void setTitleForAllStates(Button& button, const std::string& title)
{
    for (unsigned state : kTitleStates)
        button.setTitle(title, state);
}

void setTitleColorForAllStates(Button& button, const Colour& colour)
{
    for (unsigned state : kTitleStates)
        button.setTitleColour(colour, state);
}

void setBackgroundImageForAllStates(Button& button, const Ref<Image>& image)
{
    // The four states are given the same image reference, not copies of it.
    for (unsigned state : kImageStates)
        button.setBackgroundImage(image, state);
}

void setTitleShadowColorForAllStates(Button& button, const Colour& colour)
{
    for (unsigned state : kImageStates)
        button.setTitleShadowColour(colour, state);
}

void setTitleShadowOffsetSafe(Button& button, Size offset)
{
    button.setTitleShadowOffset(offset);
}

} // namespace VRButtonCategory

namespace VRLabelCategory {

namespace {
Ref<Label> label(Ref<Font> font, int white)
{
    // The frame is empty, so the caller has to size and place the label.
    auto l = View::make<Label>({0, 0, 0, 0});
    l->setFont(font);
    // One level for red, green and blue gives a neutral grey: 89 is dark, 231 nearly white.
    l->setTextColour(Colour::rgb255(white, white, white));
    return l;
}
} // namespace

// Style           font        text colour (white level of 255)
// title           bold 14     89
// explanation     regular 12  89
// headline        bold 18     89
// small           bold 12     89
// table subtext 2 italic 12   119
// table subtext 1 bold 12     119
// item w/ subtext bold 14     89
// table item      bold 16     89
// table header    bold 17     231, shadow 134 at (0, 1)
Ref<Label> labelForTitleText() { return label(Font::boldSystemFont(14), 89); }
Ref<Label> labelForExplanationText() { return label(Font::systemFont(12), 89); }
Ref<Label> labelForHeadlineText() { return label(Font::boldSystemFont(18), 89); }
Ref<Label> labelForSmallText() { return label(Font::boldSystemFont(12), 89); }
Ref<Label> labelForTableSubtext2() { return label(Font::italicSystemFont(12), 119); }
Ref<Label> labelForTableSubtext1() { return label(Font::boldSystemFont(12), 119); }
Ref<Label> labelForTableItemWithSubtext() { return label(Font::boldSystemFont(14), 89); }
Ref<Label> labelForTableItem() { return label(Font::boldSystemFont(16), 89); }

Ref<Label> labelForTableHeader()
{
    Ref<Label> l = label(Font::boldSystemFont(17), 231);
    l->setShadowColour(Colour::rgb255(134, 134, 134));
    // One unit down and none sideways; the darker grey sets off the light text.
    l->setShadowOffset(Size{0, 1});
    return l;
}

} // namespace VRLabelCategory

namespace VRNavigationCategory {

ViewController* previousViewController(const NavigationController& navigation, const ViewController* page)
{
    const auto& stack = navigation.viewControllers();
    // Starts at 1 because the root page has nothing before it. The root and a page that is not on
    // the stack therefore both give null.
    for (size_t i = 1; i < stack.size(); ++i)
        if (stack[i].get() == page)
            return stack[i - 1].get();
    return nullptr;
}

} // namespace VRNavigationCategory

namespace VRViewControllerCategory {

NavigationController* webNavController(const ViewController& page)
{
    NavigationController* nav = page.navigationController();
    // The class is matched by its name, so this code needs no declaration of it; the result keeps
    // the general controller type.
    if (!VRByName::isKindOf(nav, "VRWebNavController"))
        return nullptr;
    return nav;
}

} // namespace VRViewControllerCategory
