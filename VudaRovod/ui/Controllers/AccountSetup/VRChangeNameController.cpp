// Changing the name.
#include "AccountSetup/VRChangeNameController.h"

#include "AccountSetup/VRAccountSetupBaseController.h"

#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Shows the current name and, after a submission, spreads the new one. The typed name is copied
// before the form is sent; afterwards that copy is handed to the facade, the label and the message
// page, so all three agree.
const ClassInfo& VRChangeNameController::staticClass()
{
    return defineClassOnce<VRChangeNameController, VRFormControllerHelper>(
        "VRChangeNameController", [](ClassInfo& cls) {
            cls.action<&VRChangeNameController::setCurrentNameLabel>("setCurrentNameLabel:");
        });
}

void VRChangeNameController::viewWillAppear(bool bAnimated)
{
    VRFormControllerHelper::viewWillAppear(bAnimated);
    if (currentNameLabel)
        currentNameLabel->setText(VudaRovod::lastLoggedInUserName().value_or(""));
    // Checked on each appearance, so a credential added since the last visit hides the note.
    if (View* note = view()->viewWithTag(kDeviceOnlyNoteTag))
        note->setHidden(VudaRovod::loggedInUserHasNonDeviceCredential());
}

void VRChangeNameController::onBeforeFormSubmitted()
{
    nameAttemptingToClaim = VRAccountSetupBaseController::textOfField(view(), 1);
}

void VRChangeNameController::onFormSubmitted()
{
    // The facade learns the name before the inactive tab bars reload, so whatever they read from
    // it is already new.
    VudaRovod::loggedInUserChangedNameTo(nameAttemptingToClaim);
    if (currentNameLabel)
        currentNameLabel->setText(nameAttemptingToClaim);
    VudaRovod::reloadInactiveTabBars();
    VRAccountSetupBaseController::pushMessagePage(*this, "Change Name",
                                                  "You have changed your VudaRovod name to " + nameAttemptingToClaim + ".");
}

namespace {
const bool s_bVRChangeNameControllerRegistered = (VRChangeNameController::staticClass(), true);
} // namespace
