// The settings list's rows: a switch setting (its name and switch, saved at once, with its
// effects on this device) and an entry that opens a further screen (its title at tag 1).
#pragma once

#include "Common/VRCallbackable.h"
#include "ControllerHelpers/VRTableCellHelper.h"
#include "UserSetting/VRUserSetting.h"

#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/Switch.h"

class VRUserSettingController;

class VRUserSettingCell : public VRTableCellHelper, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kBool = "bool";
    static constexpr const char* kFailedTitle = "Oops! There was a problem";
    static constexpr const char* kFailedMessage =
        "Something went wrong and we weren't able to save your change. Please try again later.";

    VRUserSettingCell() = default;
    bool hasConstantHeight() const override { return true; }

    platform::ui::Label* name() const { return mName.get(); }
    platform::ui::Switch* booleanSwitch() const { return mBooleanSwitch.get(); }
    void setName(platform::ui::Label* label) { mName.reset(label); }
    void setBooleanSwitch(platform::ui::Switch* control) { mBooleanSwitch.reset(control); }
    // The settings page (borrowed): it shows the loading screen while a change is saved.
    void setOwner(platform::Object* owner);
    VRUserSettingController* owner() const { return mOwner; }
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    void onResourceChanged(platform::Object* resource) override;
    // A "bool" setting's switch is on for a true value and enabled; any other is off and disabled.
    void setControlToSettingValue(const VRUserSetting& setting);
    void setSettingToControlValue(VRUserSetting& setting);

    // The switch's action: saves the setting and applies its effects here.
    void switchToggled();
    void onSubmitSuccess(platform::Object*);
    void onSubmitFailure(platform::Object*);
    bool canReceiveCallbacksNow() const override { return true; }

private:
    // The owner while it still shows this cell, else null.
    VRUserSettingController* liveOwner() const;
    VRUserSetting* shownSetting() const;
    void hideOwnersLoadingScreen();

    platform::Ref<platform::ui::Label> mName;
    platform::Ref<platform::ui::Switch> mBooleanSwitch;
    VRUserSettingController* mOwner = nullptr;    // borrowed; the page outlives its cells
    platform::Ref<VRUserSetting> mSaving;         // the setting whose change is under way
    bool mSavingValue = false;
    platform::Ref<platform::ui::AlertView> mLastAlert;
};

class VRUserSettingActionCell : public VRTableCellHelper, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    VRUserSettingActionCell() = default;
    bool hasConstantHeight() const override { return true; }
    void setOwner(platform::Object* owner) { mOwner = owner; }
    platform::Object* owner() const { return mOwner; }
    void onResourceChanged(platform::Object* resource) override;
    bool canReceiveCallbacksNow() const override { return true; }

private:
    platform::Object* mOwner = nullptr;  // borrowed
};
