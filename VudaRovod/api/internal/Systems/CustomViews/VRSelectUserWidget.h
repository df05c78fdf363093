// The list of the player accounts known on this device (from the service, or given), shown in a
// page's interface file: one section "Device Users" under the "SelectUserWidgetHeader" view unless
// the header is hidden, a tapped player told to the delegate, and a player removed from the device
// after the player confirms (the account is lost when it is not secured).
#pragma once

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "ui/ActivityIndicator.h"
#include "ui/View.h"

#include <string>

class VRUser;
class VRSelectUserWidget;

class VRSelectUserWidgetDelegate {
public:
    virtual ~VRSelectUserWidgetDelegate() = default;
    virtual void selectUserWidgetDidSelectUser(VRSelectUserWidget& widget, VRUser& user) = 0;
};

// The widget's table: the device's players through the user service, the cell "User" for each,
// no paging.
class VRSelectUserController : public VRTableSequenceControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kSectionTitle = "Device Users";
    static constexpr const char* kHeaderViewName = "SelectUserWidgetHeader";
    static constexpr const char* kCellName = "User";
    static constexpr const char* kRemovePath = "users/remove_from_device.xml";
    static constexpr const char* kRemovePrompt =
        "You are about to remove %s from this device. If %s is not secured then the account will be lost!";
    static constexpr double kLoadingAlpha = 0.75;
    static constexpr const char* kNoDataMessage = "There are no accounts on this device.";

    VRSelectUserController() = default;

    // The widget (borrowed); it forgets itself before it goes.
    VRSelectUserWidget* owner() const { return mOwner; }
    void setOwner(VRSelectUserWidget* owner) { mOwner = owner; }
    // Covers the table while the list loads.
    platform::ui::View* loadingView() const { return mLoadingView.get(); }

    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    bool allowPagination() override { return false; }
    std::string getNoDataFoundMessage() override { return kNoDataMessage; }
    // The players as one titled section with the header view, unless the widget hides it.
    void _onDataLoaded(VRPaginatedSeries* result, bool isIncremental) override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    bool allowEditing() override;
    bool shouldConfirmResourceDeletion() override { return true; }
    std::string getResourceDeletePromptText(platform::Object* resource) override;
    std::string getResourceDeleteCancelText() override { return "Cancel"; }
    std::string getResourceDeleteConfirmText() override { return "Remove"; }
    // Tells the service to forget the player on this device, without the player's token.
    void onResourceWasDeleted(platform::Object* resource) override;
    void showLoadingScreen() override;
    void hideLoadingScreen() override;
    // The widget's table is in no navigation controller: replies reach it while the widget lives.
    bool canReceiveCallbacksNow() const override { return mOwner != nullptr; }

private:
    VRSelectUserWidget* mOwner = nullptr;  // borrowed
    platform::Ref<platform::ui::View> mLoadingView;
};

class VRSelectUserWidget : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    VRSelectUserWidget() = default;
    ~VRSelectUserWidget() override;

    // Clear, with its controller's plain table filling it.
    void awakeFromNib() override;

    // Shows the given players.
    void setUserResources(VRPaginatedSeries* users);
    // Asks the service for the device's players again.
    void reloadUserList();
    // The table's editing (deleting rows), animated.
    void setEditing(bool bEditing);

    VRSelectUserController* widgetController() const { return mWidgetController.get(); }
    VRSelectUserWidgetDelegate* delegate() const { return mDelegate; }
    // Borrowed; clear it before the delegate goes.
    void setDelegate(VRSelectUserWidgetDelegate* delegate) { mDelegate = delegate; }
    bool hideHeader() const { return mHideHeader; }
    void setHideHeader(bool b) { mHideHeader = b; }
    bool disallowEdit() const { return mDisallowEdit; }
    void setDisallowEdit(bool b) { mDisallowEdit = b; }

private:
    platform::Ref<VRSelectUserController> mWidgetController;
    VRSelectUserWidgetDelegate* mDelegate = nullptr;  // borrowed
    bool mHideHeader = false;
    bool mDisallowEdit = false;
};
