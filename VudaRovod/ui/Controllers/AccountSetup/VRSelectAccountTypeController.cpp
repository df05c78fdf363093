// The account type choice.
#include "AccountSetup/VRSelectAccountTypeController.h"

#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRSelectAccountTypeController::staticClass()
{
    static const ClassInfo& s_class = *[] {
        ClassInfo* cls = ClassInfo::define<VRSelectAccountTypeController>("VRSelectAccountTypeController",
                                                                          VRAccountSetupBaseController::staticClass());
        cls->action<&VRSelectAccountTypeController::setSocialNetworkNotice>("setSocialNetworkNotice:");
        cls->action<&VRSelectAccountTypeController::setVudaRovodNotice>("setVudaRovodNotice:");
        cls->action<&VRSelectAccountTypeController::setTwitterButton>("setTwitterButton:");
        cls->action<&VRSelectAccountTypeController::setFacebookButton>("setFacebookButton:");
        cls->action<&VRSelectAccountTypeController::twitterButtonPressed>("twitterButtonPressed");
        cls->action<&VRSelectAccountTypeController::facebookButtonPressed>("facebookButtonPressed");
        return cls;
    }();
    return s_class;
}

void VRSelectAccountTypeController::viewWillAppear(bool bAnimated)
{
    VRAccountSetupBaseController::viewWillAppear(bAnimated);
    setIntroFullscreen(true);
}

void VRSelectAccountTypeController::viewWillDisappear(bool bAnimated)
{
    VRAccountSetupBaseController::viewWillDisappear(bAnimated);
    setIntroFullscreen(false);
}

namespace {
const bool s_bRegistered = (VRSelectAccountTypeController::staticClass(), true);
} // namespace
