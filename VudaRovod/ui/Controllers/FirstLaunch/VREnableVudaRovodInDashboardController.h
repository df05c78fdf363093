// The page of the dashboard's game tab while the player has not enabled the service: enabling
// runs the account set-up inside the dashboard and switches it online; the game's leaderboards
// stay reachable (offline) when the game has any. Main thread only.
#pragma once

#include "Common/VRCallbackable.h"
#include "ControllerHelpers/VRViewController.h"

#include "ui/Button.h"
#include "ui/Label.h"

class VREnableVudaRovodInDashboardController : public VRViewController, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kAppNameFormat = "%@ is Varod Enabled!";

    VREnableVudaRovodInDashboardController() = default;

    platform::ui::Label* appNameLabel() const { return mAppNameLabel.get(); }
    void setAppNameLabel(platform::ui::Label* label) { mAppNameLabel.reset(label); }
    platform::ui::Button* enableVudaRovodButton() const { return mEnableButton.get(); }
    void setEnableVudaRovodButton(platform::ui::Button* button) { mEnableButton.reset(button); }
    platform::ui::Button* leaderboardsButton() const { return mLeaderboardsButton.get(); }
    void setLeaderboardsButton(platform::ui::Button* button) { mLeaderboardsButton.reset(button); }

    void clickedEnableVudaRovod();
    void _switchToOnlineMode(platform::Object*);
    void clickedLeaderboards();

    bool canReceiveCallbacksNow() const override { return true; }
    void viewDidLoad() override;
    void viewWillAppear(bool bAnimated) override;

private:
    platform::Ref<platform::ui::Label> mAppNameLabel;
    platform::Ref<platform::ui::Button> mEnableButton;
    platform::Ref<platform::ui::Button> mLeaderboardsButton;
};
