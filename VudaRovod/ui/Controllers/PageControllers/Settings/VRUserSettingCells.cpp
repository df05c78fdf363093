// The settings rows.
#include "PageControllers/Settings/VRUserSettingCells.h"

#include "PageControllers/Settings/VRUserSettingController.h"
#include "PageControllers/Settings/VRUserSettingDelegate.h"

#include "Common/VRPageAlert.h"

#include "UserSetting/VRUserSettingService.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Properties.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRUserSettingCell::staticClass()
{
    return defineClassOnce<VRUserSettingCell, VRTableCellHelper>("VRUserSettingCell", [](ClassInfo& cls) {
        cls.action<&VRUserSettingCell::setName>("setName:");
        cls.action<&VRUserSettingCell::setBooleanSwitch>("setBooleanSwitch:");
        cls.action<&VRUserSettingCell::setOwner>("setOwner:");
        cls.action<&VRUserSettingCell::switchToggled>("switchToggled");
        cls.action<&VRUserSettingCell::onSubmitSuccess>("onSubmitSuccess:");
        cls.action<&VRUserSettingCell::onSubmitFailure>("onSubmitFailure:");
    });
}

void VRUserSettingCell::setOwner(Object* owner)
{
    mOwner = dynamic_cast<VRUserSettingController*>(owner);
}

VRUserSettingController* VRUserSettingCell::liveOwner() const
{
    // The page forgets its cells when it goes: a cell that lost its table has no page to use.
    return mOwner != nullptr && owningTable() == mOwner ? mOwner : nullptr;
}

VRUserSetting* VRUserSettingCell::shownSetting() const
{
    return dynamic_cast<VRUserSetting*>(resource());
}

void VRUserSettingCell::onResourceChanged(Object* resource)
{
    auto* setting = dynamic_cast<VRUserSetting*>(resource);
    if (setting == nullptr)
        return;
    if (mName)
        mName->setText(setting->m_sName.value_or(""));
    setControlToSettingValue(*setting);
}

void VRUserSettingCell::setControlToSettingValue(const VRUserSetting& setting)
{
    if (!mBooleanSwitch)
        return;
    if (setting.m_sValueType.value_or("") != kBool) {
        mBooleanSwitch->setEnabled(false);
        mBooleanSwitch->setOn(false);
        return;
    }
    // Without an e-mail credential no newsletter can reach the player: the switch shows it off
    // whatever the server keeps.
    const bool on = textTruth(setting.m_sValue.value_or("")) && !VRUserSettingDelegate::needsCredentialFirst(setting);
    mBooleanSwitch->setOn(on);
    mBooleanSwitch->setEnabled(true);
}

void VRUserSettingCell::setSettingToControlValue(VRUserSetting& setting)
{
    if (mBooleanSwitch && setting.m_sValueType.value_or("") == kBool)
        setting.m_sValue = mBooleanSwitch->isOn() ? "1" : "0";
}

void VRUserSettingCell::switchToggled()
{
    VRUserSetting* setting = shownSetting();
    if (setting == nullptr || !mBooleanSwitch)
        return;
    const bool value = mBooleanSwitch->isOn();
    if (value && VRUserSettingDelegate::needsCredentialFirst(*setting)) {
        // Turned on without an e-mail credential: the switch stays off and the server is not
        // told, so the two agree; the player is taken to add one first.
        mBooleanSwitch->setOn(false);
        VRUserSettingDelegate::settingValueToggled(*setting, true, liveOwner());
        return;
    }
    if (VRUserSettingController* page = liveOwner())
        page->showLoadingScreen();
    mSaving.reset(setting);
    mSavingValue = value;
    VRUserSettingService::setUserSettingWithId(setting->resourceId(), value, VRDelegate(this, Selector::named("onSubmitSuccess:")),
                                               VRDelegate(this, Selector::named("onSubmitFailure:")));
    VRUserSettingDelegate::settingValueToggled(*setting, value, liveOwner());
}

void VRUserSettingCell::hideOwnersLoadingScreen()
{
    if (VRUserSettingController* page = liveOwner())
        page->hideLoadingScreen();
}

void VRUserSettingCell::onSubmitSuccess(Object*)
{
    hideOwnersLoadingScreen();
    const Ref<VRUserSetting> saved = std::move(mSaving);
    if (saved)
        saved->m_sValue = mSavingValue ? "1" : "0";
}

void VRUserSettingCell::onSubmitFailure(Object*)
{
    hideOwnersLoadingScreen();
    const Ref<VRUserSetting> refused = std::move(mSaving);
    if (refused) {
        // The server keeps its value: the switch and this device's effects go back to it.
        VRUserSettingDelegate::settingValueRefused(*refused, mSavingValue);
        if (refused.get() == shownSetting())
            setControlToSettingValue(*refused);
    }
    if (VRUserSettingController* page = liveOwner())
        mLastAlert = VRPageAlert::showFailure(*page, kFailedTitle, kFailedMessage, "OK");
    setNeedsLayout();
}

const ClassInfo& VRUserSettingActionCell::staticClass()
{
    return defineClassOnce<VRUserSettingActionCell, VRTableCellHelper>("VRUserSettingActionCell", [](ClassInfo& cls) {
        cls.action<&VRUserSettingActionCell::setOwner>("setOwner:");
    });
}

void VRUserSettingActionCell::onResourceChanged(Object* resource)
{
    const auto* entry = dynamic_cast<const VRUserSettingPushController*>(resource);
    if (entry == nullptr)
        return;
    if (auto* title = dynamic_cast<Label*>(viewWithTag(1)))
        title->setText(entry->m_sSettingTitle.value_or(""));
}

namespace {
// Registered before main: the settings page's rows load as "UserSetting" and "UserSettingAction".
const bool s_bVRUserSettingCellsRegistered = (VRUserSettingCell::staticClass(), VRUserSettingActionCell::staticClass(), true);
} // namespace
