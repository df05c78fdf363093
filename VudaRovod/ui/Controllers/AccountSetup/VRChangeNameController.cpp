// Changing the name.
#include "AccountSetup/VRChangeNameController.h"

#include "AccountSetup/VRAccountSetupBaseController.h"

#include "VudaRovod.h"

#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRChangeNameController::staticClass()
{
    static const ClassInfo& s_class = *[] {
        ClassInfo* cls = ClassInfo::define<VRChangeNameController>("VRChangeNameController", VRFormControllerHelper::staticClass());
        cls->action<&VRChangeNameController::setCurrentNameLabel>("setCurrentNameLabel:");
        return cls;
    }();
    return s_class;
}

void VRChangeNameController::viewWillAppear(bool bAnimated)
{
    VRFormControllerHelper::viewWillAppear(bAnimated);
    if (currentNameLabel)
        currentNameLabel->setText(VudaRovod::lastLoggedInUserName().value_or(""));
    if (View* note = view()->viewWithTag(kDeviceOnlyNoteTag))
        note->setHidden(VudaRovod::loggedInUserHasNonDeviceCredential());
}

void VRChangeNameController::onBeforeFormSubmitted()
{
    nameAttemptingToClaim = VRAccountSetupBaseController::textOfField(view(), 1);
}

void VRChangeNameController::onFormSubmitted()
{
    VudaRovod::loggedInUserChangedNameTo(nameAttemptingToClaim);
    if (currentNameLabel)
        currentNameLabel->setText(nameAttemptingToClaim);
    VudaRovod::reloadInactiveTabBars();
    VRAccountSetupBaseController::pushMessagePage(*this, "Change Name",
                                                  "You have changed your VudaRovod name to " + nameAttemptingToClaim + ".");
}

namespace {
const bool s_bRegistered = (VRChangeNameController::staticClass(), true);
} // namespace
