// The account type choice.
#include "AccountSetup/VRSelectAccountTypeController.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Registers the choice screen with its view setters and button handlers under selector names, so
// that they can be called by name at run time. The screen submits nothing itself: a button press
// pushes the chosen network's log-in form. While it is on show it holds the intro in full screen.
const ClassInfo& VRSelectAccountTypeController::staticClass()
{
    return defineClassOnce<VRSelectAccountTypeController, VRAccountSetupBaseController>(
        "VRSelectAccountTypeController", [](ClassInfo& cls) {
            // A trailing colon belongs to a selector that takes an argument, so the setters have
            // one and the two button handlers do not.
            cls.action<&VRSelectAccountTypeController::setSocialNetworkNotice>("setSocialNetworkNotice:");
            cls.action<&VRSelectAccountTypeController::setVudaRovodNotice>("setVudaRovodNotice:");
            cls.action<&VRSelectAccountTypeController::setTwitterButton>("setTwitterButton:");
            cls.action<&VRSelectAccountTypeController::setFacebookButton>("setFacebookButton:");
            cls.action<&VRSelectAccountTypeController::twitterButtonPressed>("twitterButtonPressed");
            cls.action<&VRSelectAccountTypeController::facebookButtonPressed>("facebookButtonPressed");
        });
}

void VRSelectAccountTypeController::viewWillAppear(bool bAnimated)
{
    VRAccountSetupBaseController::viewWillAppear(bAnimated);
    setIntroFullscreen(true);
}

void VRSelectAccountTypeController::viewWillDisappear(bool bAnimated)
{
    VRAccountSetupBaseController::viewWillDisappear(bAnimated);
    // Undoes the call in viewWillAppear; without it the full-screen setting would outlast this
    // screen.
    setIntroFullscreen(false);
}

namespace {
const bool s_bVRSelectAccountTypeControllerRegistered = (VRSelectAccountTypeController::staticClass(), true);
} // namespace
