// A setting's effects on this device.
#include "PageControllers/Settings/VRUserSettingDelegate.h"

#include "Common/VRPageAlert.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "Session/VRByName.h"
#include "VudaRovod.h"

#include "objects/Values.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

namespace {

// The static reference keeps the alert alive after settingValueToggled returns, which is what lets
// lastAlert hand out a plain pointer. It is null until the first alert and is replaced by each
// later one.
Ref<AlertView>& shownAlert()
{
    static Ref<AlertView> s_alert;
    return s_alert;
}

} // namespace

AlertView* VRUserSettingDelegate::lastAlert()
{
    return shownAlert().get();
}

bool VRUserSettingDelegate::needsCredentialFirst(const VRUserSetting& setting)
{
    // A setting without a key reads as "", which equals none of the key constants, so it never
    // asks for a credential.
    return setting.m_sKey.value_or("") == kNewsletter && !VudaRovod::loggedInUserHasHttpBasicCredential();
}

void VRUserSettingDelegate::applyReversible(const std::string& key, bool value)
{
    // Keys other than location and presence fall through both branches, so callers may pass any
    // key and nothing happens.
    if (key == kLocation) {
        if (value) {
            VudaRovod::setUserDistanceUnit(kDistanceUnitShared);
            VudaRovod::startLocationManagerIfAllowed();
        } else {
            VudaRovod::setUserDistanceUnit(kDistanceUnitHidden);
            VudaRovod::setUserLocation(nullptr);
        }
    } else if (key == kPresence) {
        // By name: the dashboard does not link the presence connection.
        if (value)
            VRByName::onSharedInstance("VRPresenceService", "connect");
        else
            VRByName::onSharedInstance("VRPresenceService", "disconnectAndShutdown:", Number::fromBool(false).get());
    }
}

void VRUserSettingDelegate::pushCredentialScreen(const char* name, ViewController* page)
{
    Ref<ViewController> screen = VRControllerLoader::load(name, nullptr);
    if (!screen)
        return;
    // The flag is set before the push, so the screen already knows it is adding a credential when
    // it comes up.
    screen->perform("setAddingAdditionalCredential:", Number::fromBool(true).get());
    auto* navigation = dynamic_cast<NavigationController*>(VudaRovod::getActiveNavigationController());
    // The page's own navigation is only a fallback for when the active one is missing or is not a
    // NavigationController.
    if (navigation == nullptr && page != nullptr)
        navigation = page->navigationController();
    if (navigation != nullptr)
        navigation->pushViewController(screen.get(), true);
}

void VRUserSettingDelegate::settingValueToggled(const VRUserSetting& setting, bool value, ViewController* page)
{
    const std::string key = setting.m_sKey.value_or("");
    if (key == kLocation || key == kPresence) {
        applyReversible(key, value);
    } else if (!value) {
        // The settings handled below need something only when turned on, so turning them off ends
        // here.
        return;
    } else if (key == kFacebookStream && !VudaRovod::loggedInUserHasFbconnectCredential()) {
        pushCredentialScreen("FacebookAccountLogin", page);
    } else if (key == kTwitterStream && !VudaRovod::loggedInUserHasTwitterCredential()) {
        pushCredentialScreen("TwitterAccountLogin", page);
    } else if (needsCredentialFirst(setting)) {
        pushCredentialScreen("HttpCredentialsCreate", page);
        if (page != nullptr)
            shownAlert() = VRPageAlert::show(*page, kEnableTitle, kEnableMessage, "OK");
    }
}

void VRUserSettingDelegate::settingValueRefused(const VRUserSetting& setting, bool refusedValue)
{
    // The value is inverted because the server still holds the opposite one: a refused true for
    // location applies false, which hides the distance unit and clears the location. Going through
    // applyReversible instead of settingValueToggled keeps a refusal from pushing a credential
    // screen or showing an alert.
    applyReversible(setting.m_sKey.value_or(""), !refusedValue);
}
