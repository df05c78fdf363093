// The message page.
#include "Common/VRShowMessageAndReturnController.h"

#include "ControllerHelpers/VRDashboardScreen.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Runs a message page whose continue button leaves by the first route that applies: a page to pop
// to, then a prepared call, then closing the modal that holds the page, then the root of the
// navigation. The actions registered by name let a page description fill in the labels and button
// and reach clickedContinue. Separately, appearing and disappearing switch the intro frame to full
// screen and back.
const ClassInfo& VRShowMessageAndReturnController::staticClass()
{
    return defineClassOnce<VRShowMessageAndReturnController, VRViewController>(
        "VRShowMessageAndReturnController", [](ClassInfo& cls) {
            cls.action<&VRShowMessageAndReturnController::setControllerToPopTo>("setControllerToPopTo:");
            cls.action<&VRShowMessageAndReturnController::setContinueInvocation>("setContinueInvocation:");
            cls.action<&VRShowMessageAndReturnController::setMessageLabel>("setMessageLabel:");
            cls.action<&VRShowMessageAndReturnController::setMessageTitleLabel>("setMessageTitleLabel:");
            cls.action<&VRShowMessageAndReturnController::setContinueButton>("setContinueButton:");
            cls.action<&VRShowMessageAndReturnController::clickedContinue>("clickedContinue");
        });
}

void VRShowMessageAndReturnController::clickedContinue()
{
    // Popping or dismissing can drop the last outside reference to this page, so it holds itself
    // until the method returns.
    const Ref<VRShowMessageAndReturnController> keep(this);
    NavigationController* navigation = navigationController();
    if (mControllerToPopTo) {
        // The target is used once: it moves into a local and the member is cleared, so a second
        // click falls through to the routes below. The return holds even without a navigation
        // controller, so a set target means the prepared call is not run on that click.
        const Ref<ViewController> target = std::move(mControllerToPopTo);
        mControllerToPopTo = nullptr;
        if (navigation != nullptr)
            navigation->popToViewController(target.get(), true);
        return;
    }
    if (mContinueInvocation) {
        // The local reference keeps the call alive if running it replaces or clears the member.
        // The member itself is not cleared here, so a later click can run the call again.
        const Ref<VRInvocation> invocation = mContinueInvocation;
        invocation->invoke();
        return;
    }
    if (navigation == nullptr)
        return;
    ViewController* parent = navigation->parentViewController();
    if (parent != nullptr && parent->modalViewController() != nullptr) {
        parent->dismissModalViewControllerAnimated(true);
        return;
    }
    navigation->popToRootViewControllerAnimated(true);
}

void VRShowMessageAndReturnController::setIntroFullscreen(bool bFullscreen)
{
    // The frame around the intro navigation, not the navigation itself, changes its size.
    if (VRDashboardScreen::activeIntroNavigationController() == nullptr)
        return;
    // The frame class is looked up by name, so this file needs no header for it. An unregistered
    // class, a null frame or a frame that does not answer the selector leaves the size alone.
    const ClassInfo* frameClass = ClassRegistry::instance().find("VRIntroNavigationController");
    const Ref<Object> frame = frameClass != nullptr ? frameClass->performClassAction(Selector::named("activeIntroNavigationController")) : nullptr;
    if (frame && frame->respondsTo(Selector::named("setFullscreenFrame:")))
        frame->perform("setFullscreenFrame:", Number::fromBool(bFullscreen).get());
}

void VRShowMessageAndReturnController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    setIntroFullscreen(true);
}

void VRShowMessageAndReturnController::viewWillDisappear(bool bAnimated)
{
    VRViewController::viewWillDisappear(bAnimated);
    setIntroFullscreen(false);
}

namespace {
// The comma expression runs staticClass() during static initialisation, which defines the class by
// name before a lookup needs it.
const bool s_bVRShowMessageAndReturnControllerRegistered = (VRShowMessageAndReturnController::staticClass(), true);
} // namespace
