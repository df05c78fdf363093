// The first-launch screens' shared steps.
#include "FirstLaunch/VRFirstLaunchFlow.h"

#include "FirstLaunch/VRIntroNavigationController.h"

#include "Common/VRDelegateChained.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "PageControllers/VRPageHelpers.h"
#include "VudaRovod.h"

#include "objects/Values.h"

#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/NavigationBar.h"

using namespace platform;
using namespace platform::ui;

namespace VRFirstLaunchFlow {

namespace {
// Free functions that the first-launch controllers call for their common steps; they keep no state
// of their own. Some work on what the caller passes in, such as a root view or a navigation
// controller, and others reach the active intro frame or the VudaRovod dashboard. Null views,
// navigation controllers and frames are accepted and lead to no action.
constexpr int kPanelCap = 7;
constexpr double kBarTop = 4.0;
constexpr double kBarSlideSeconds = 0.5;
} // namespace

// A null pointer also gives false, because the cast of null is null.
bool truthOf(const Object* value)
{
    const auto* number = dynamic_cast<const Number*>(value);
    return number != nullptr && number->boolValue();
}

// Builds the form by name and wires it through selectors, so it needs no knowledge of the form's
// class. A form lacking one of the two setters is still returned, just without that callback.
Ref<ViewController> accountLogin(Object* owner, const char* cancel, const char* complete)
{
    Ref<ViewController> login = VRControllerLoader::load("VudaRovodAccountLogin", nullptr);
    if (!login)
        return nullptr;
    const Selector setCancel = Selector::named("setCancelDelegate:");
    const Selector setCompletion = Selector::named("setCompletionDelegate:");
    if (login->respondsTo(setCancel))
        login->perform(setCancel, VRDelegateChained::delegateWith(VRDelegate(owner, Selector::named(cancel))).get());
    if (login->respondsTo(setCompletion))
        login->perform(setCompletion, VRDelegateChained::delegateWith(VRDelegate(owner, Selector::named(complete))).get());
    return login;
}

void setIntroFrameFullscreen(bool bFullscreen, bool bAnimated)
{
    if (VRIntroNavigationController* frame = VRIntroNavigationController::activeIntroNavigationController())
        frame->setFullscreenFrame(bFullscreen, bAnimated);
}

bool isIntroFrameActive()
{
    return VRIntroNavigationController::activeIntroNavigationController() != nullptr;
}

std::string withDisplayName(const std::string& format)
{
    // A missing name is filled in as empty text, so "Now Playing %@" becomes "Now Playing " with
    // nothing after it.
    return VRPageHelpers::filled(format, {VudaRovod::applicationDisplayName().value_or("")});
}

void stretchPanelBackground(View* root)
{
    // A null root, no view with the tag, or a view of another kind all fail both casts below, and
    // nothing changes.
    View* panel = root != nullptr ? root->viewWithTag(1) : nullptr;
    if (auto* button = dynamic_cast<Button*>(panel)) {
        if (Image* background = button->backgroundImageForState(StateNormal))
            button->setBackgroundImage(background->stretchable(kPanelCap, kPanelCap), StateNormal);
    } else if (auto* picture = dynamic_cast<ImageView*>(panel)) {
        if (picture->image())
            picture->setImage(picture->image()->stretchable(kPanelCap, kPanelCap));
    }
}

void slideNavigationBar(NavigationController* navigation, bool bIn)
{
    if (navigation == nullptr)
        return;
    NavigationBar& bar = navigation->navigationBar();
    navigation->setNavigationBarHidden(!bIn, false);
    Rect frame = bar.frame();
    const double shown = kBarTop;
    // With a bar 44 high, hidden is 4 - 44 = -40: sliding in runs from -40 to 4, sliding out from
    // 4 to -40.
    const double hidden = kBarTop - frame.size.height;
    frame.origin.y = bIn ? hidden : shown;
    // The starting position is set outside the animation block, so the bar jumps there and only
    // the second setFrame is animated.
    bar.setFrame(frame);
    Animator& animator = Animator::shared();
    animator.beginAnimations("VRNavigationBarSlide");
    animator.setAnimationDuration(kBarSlideSeconds);
    frame.origin.y = bIn ? shown : hidden;
    bar.setFrame(frame);
    animator.commitAnimations();
}

void closeDashboard()
{
    // Error screens are allowed again before the dismissal, so they are already on while the
    // dashboard goes away.
    VudaRovod::allowErrorScreens(true);
    VudaRovod::dismissRootControllerOrItsModal();
}

} // namespace VRFirstLaunchFlow
