// The player's settings ("UserSetting"): the server's settings as switch rows and entries that
// open further account screens, reloaded each time the page shows; its header's Logout button
// asks first and then logs out and closes the dashboard.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"

#include "ui/ActionSheet.h"

class VRUserSettingController : public VRTableSequenceControllerHelper, public VRProfileFrame {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kNoSettings = "There are no settings available right now";
    static constexpr const char* kLogoutQuestion = "Logging out will disable all VudaRovod features.  Are you sure?";

    VRUserSettingController() = default;

    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    std::string getNoDataFoundMessage() override { return kNoSettings; }
    std::string getTableHeaderViewName() override { return "UserSettingHeader"; }
    bool usePlainTableSectionHeaders() override { return true; }
    bool shouldAlwaysRefreshWhenShown() override { return true; }
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    void viewWillAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;

    // The header's button: the logout question.
    void logout();
    platform::ui::ActionSheet* logoutSheet() const { return mLogoutSheet.get(); }
    void didDismissWithButtonIndex(platform::ui::ActionSheet& sheet, int index) override;
    void clickedButtonAtIndex(platform::ui::ActionSheet& sheet, int index) override;
    void orientationDidChange(const platform::Notification&);
    void _logoutNow();

private:
    platform::Ref<platform::ui::ActionSheet> mLogoutSheet;
};
