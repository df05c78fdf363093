// "Choose Account": the accounts known on this device; a tap logs in as that account, and the
// footer's button opens the log-in form for another one. Either way the standard logged-in page
// follows. Main thread only.
#pragma once

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "CustomViews/VRSelectUserWidget.h"

#include "ui/Button.h"

class VRUseNewOrOldAccountController : public VRTableSequenceControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTitle = "Choose Account";
    static constexpr const char* kHeaderName = "UseNewOrOldAccountHeader";
    static constexpr const char* kFooterName = "UseNewOrOldAccountFooter";

    VRUseNewOrOldAccountController() = default;

    platform::ui::Button* footerButton() const { return mFooterButton.get(); }
    void setFooterButton(platform::ui::Button* button) { mFooterButton.reset(button); }
    platform::ui::View* footerView() const { return mFooterView.get(); }

    void clickedUseOld();
    void _bootstrapSuccess(platform::Object*);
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

private:
    double pageWidth();

    platform::Ref<platform::ui::Button> mFooterButton;
    platform::Ref<platform::ui::View> mFooterView;
};
