// Removing the account from the device.
#include "PageControllers/Settings/VRRemoveDeviceFromAccountController.h"

#include "VudaRovod.h"

#include "device/DeviceIdentifier.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Warns about and carries out the removal of the account from the device. Whether the user has an
// e-mail credential is read each time the page appears and decides the text and whether the base's
// sheet comes up. Continue submits nothing by itself; the form's own submission sends the user and
// device ids, and its success logs out and closes the dashboard.
const ClassInfo& VRRemoveDeviceFromAccountController::staticClass()
{
    return defineClassOnce<VRRemoveDeviceFromAccountController, VRAccountRemovalForm>(
        "VRRemoveDeviceFromAccountController", [](ClassInfo& cls) {
            cls.action<&VRRemoveDeviceFromAccountController::setWarningText>("setWarningText:");
            cls.action<&VRRemoveDeviceFromAccountController::setTitleLabel>("setTitleLabel:");
        });
}

void VRRemoveDeviceFromAccountController::viewWillAppear(bool bAnimated)
{
    VRAccountRemovalForm::viewWillAppear(bAnimated);
    navigationItem().setHidesBackButton(false);
    const bool recoverable = VudaRovod::loggedInUserHasHttpBasicCredential();
    if (mWarningText)
        mWarningText->setText(recoverable ? kRecoverable : kUnrecoverable);
    // Nothing records an earlier answer, so the sheet comes up again whenever the page reappears
    // without an e-mail credential.
    if (!recoverable)
        showWarningSheet(kSheetWarning);
    // In landscape the label is left with the text it already has.
    if (mTitleLabel && !VudaRovod::isInLandscapeMode())
        mTitleLabel->setText("Remove Account");
}

void VRRemoveDeviceFromAccountController::warningAnswered(bool bContinue)
{
    if (!bContinue)
        goBack();
}

void VRRemoveDeviceFromAccountController::addHiddenParameters(VRHttpNestedQueryStringWriter& writer)
{
    writer.addAsciiParameter("user_id", VudaRovod::lastLoggedInUserId());
    writer.addAsciiParameter("udid", DeviceIdentifier::current());
}

void VRRemoveDeviceFromAccountController::onFormSubmitted()
{
    const Ref<VRRemoveDeviceFromAccountController> keep(this);  // closing the dashboard lets the page go
    VudaRovod::logoutUser();
    VudaRovod::dismissDashboard();
}

namespace {
// Registered before main: a settings entry opens it by name.
const bool s_bVRRemoveDeviceFromAccountControllerRegistered = (VRRemoveDeviceFromAccountController::staticClass(), true);
} // namespace
