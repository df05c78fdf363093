// "Choose Account": the accounts known on this device; a tap logs in as that account, and the
// footer's button opens the log-in form for another one. Either way the standard logged-in page
// follows. Main thread only.
#pragma once

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "CustomViews/VRSelectUserWidget.h"

#include "ui/AlertView.h"
#include "ui/Button.h"

class VRUseNewOrOldAccountController : public VRTableSequenceControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTitle = "Choose Account";
    static constexpr const char* kHeaderName = "UseNewOrOldAccountHeader";
    static constexpr const char* kFooterName = "UseNewOrOldAccountFooter";
    // A switch whose login failed: the player is logged in as nobody and may choose again.
    static constexpr const char* kSwitchFailedTitle = "Switch Accounts";
    static constexpr const char* kSwitchFailedMessage =
        "VudaRovod was unable to log you in. Please check that you are online and choose an account again.";

    VRUseNewOrOldAccountController() = default;

    platform::ui::Button* footerButton() const { return mFooterButton.get(); }
    void setFooterButton(platform::ui::Button* button) { mFooterButton.reset(button); }
    platform::ui::View* footerView() const { return mFooterView.get(); }

    void clickedUseOld();
    // The login ended: the logged-in page when it logged somebody in, else the failure alert.
    void _bootstrapSuccess(platform::Object*);
    void _bootstrapFailure(platform::Object*);
    void _popBackToRoot();

    void viewWillAppear(bool bAnimated) override;
    const platform::ClassInfo* getService() override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    bool allowPagination() override { return false; }
    // The device's accounts, as the select-user widget lists them.
    std::string getNoDataFoundMessage() override { return VRSelectUserController::kNoDataMessage; }
    bool usePlainTableSectionHeaders() override { return false; }
    std::string getTableHeaderViewName() override { return kHeaderName; }
    void onTableHeaderCreated(platform::ui::ViewController* header) override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

private:
    double pageWidth();

    platform::Ref<platform::ui::Button> mFooterButton;
    platform::Ref<platform::ui::View> mFooterView;
    platform::Ref<platform::ui::AlertView> mLastAlert;
};
