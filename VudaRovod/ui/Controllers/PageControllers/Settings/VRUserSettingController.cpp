// The settings page.
#include "PageControllers/Settings/VRUserSettingController.h"

#include "PageControllers/Settings/VRUserSettingCells.h"

#include "ControllerLoader/VRResourceControllerMap.h"
#include "Session/VRByName.h"
#include "UserSetting/VRUserSetting.h"
#include "UserSetting/VRUserSettingService.h"
#include "VRNSNotifications.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Shows the player's settings as a table and runs the logout question. Rows come from the settings
// service: a switch setting is saved by its own cell, while an entry row builds a further screen
// that is pushed here. Logging out runs in two steps: one method shows an action sheet and keeps
// it in mLogoutSheet, and the sheet's dismissal callback then does the work. That member also
// tells this sheet apart from others that reach the same delegate methods.
const ClassInfo& VRUserSettingController::staticClass()
{
    return defineClassOnce<VRUserSettingController, VRTableSequenceControllerHelper>(
        "VRUserSettingController", [](ClassInfo& cls) {
            cls.action<&VRUserSettingController::logout>("logout");
            cls.action<&VRUserSettingController::_logoutNow>("_logoutNow");
        });
}

const ClassInfo* VRUserSettingController::getService()
{
    return &VRUserSettingService::staticClass();
}

// The resource's class picks the row: a VRUserSetting gets the switch cell, a push entry the
// titled one.
void VRUserSettingController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRUserSetting::staticClass(), "UserSetting");
    map.addResource(VRUserSettingPushController::staticClass(), "UserSettingAction");
}

void VRUserSettingController::onCellWasClicked(Object* resource, IndexPath)
{
    // A tap on a switch setting fails this cast and does nothing, since only its switch changes
    // it.
    const auto* entry = dynamic_cast<const VRUserSettingPushController*>(resource);
    if (entry == nullptr)
        return;
    // The Ref holds the new screen until the push below; page is just a borrowed view of it.
    Ref<Object> screen = entry->getController();
    auto* page = dynamic_cast<ViewController*>(screen.get());
    if (page == nullptr)
        return;
    // Kinds are tested and setters sent by name, so the strings must match the registered classes
    // and selectors. The flags are set before the push, so the screen has them when it appears.
    const auto isKind = [&](const char* name) { return VRByName::isKindOf(page, name); };
    if (isKind("VRFacebookAccountLoginController") || isKind("VRTwitterAccountLoginController") ||
        isKind("VRHttpCredentialsCreateController"))
        page->perform("setAddingAdditionalCredential:", Number::fromBool(true).get());
    else if (isKind("VRVudaRovodAccountLoginController"))
        page->perform("setHideIntroFlowSpacer:", Number::fromBool(true).get());
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(page, true);
}

void VRUserSettingController::viewWillAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
    NotificationCenter::defaultCenter().addObserver(this, VRNSNotificationDashboardOrientationChanged, nullptr,
                                                    [this](const Notification& n) { orientationDidChange(n); });
}

void VRUserSettingController::viewWillDisappear(bool bAnimated)
{
    // The observer's lambda captures this, so it is removed with the same name and null sender it
    // was added with.
    NotificationCenter::defaultCenter().removeObserver(this, VRNSNotificationDashboardOrientationChanged, nullptr);
    VRTableSequenceControllerHelper::viewWillDisappear(bAnimated);
}

void VRUserSettingController::orientationDidChange(const Notification&)
{
    // Turning the device counts as cancelling: the cancel index is not the destructive one, so
    // nobody is logged out by it.
    if (mLogoutSheet && mLogoutSheet->superview() != nullptr)
        mLogoutSheet->dismissWithClickedButtonIndex(mLogoutSheet->cancelButtonIndex(), false);
}

void VRUserSettingController::logout()
{
    mLogoutSheet = ActionSheet::make(kLogoutQuestion, this, "Cancel", "Logout", {});
    View* where = VudaRovod::getTopLevelView();
    if (where == nullptr)
        where = view();
    mLogoutSheet->showInView(*where);
}

void VRUserSettingController::clickedButtonAtIndex(ActionSheet& sheet, int index)
{
    // Clicks on the logout sheet are left alone here, because its answer is acted on once it has
    // been dismissed.
    if (&sheet != mLogoutSheet.get())
        VRTableSequenceControllerHelper::clickedButtonAtIndex(sheet, index);
}

void VRUserSettingController::didDismissWithButtonIndex(ActionSheet& sheet, int index)
{
    if (&sheet != mLogoutSheet.get())
        return;
    const Ref<VRUserSettingController> keep(this);  // logging out closes the dashboard holding this page
    // Moving the sheet out empties the member before logout starts, yet keeps the sheet alive for
    // the index comparison.
    const Ref<ActionSheet> dismissed = std::move(mLogoutSheet);
    if (index == dismissed->destructiveButtonIndex())
        _logoutNow();
}

void VRUserSettingController::_logoutNow()
{
    VudaRovod::logoutUser();
    VudaRovod::dismissDashboard();
}

namespace {
// Registered before main: the hub's settings button opens it by name.
const bool s_bVRUserSettingControllerRegistered = (VRUserSettingController::staticClass(), true);
} // namespace
