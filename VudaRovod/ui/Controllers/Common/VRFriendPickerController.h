// The friend picker: the local player's friends (all of them, or those who play a given game) in
// alphabetical sections under a prompt, shown modally in a framed navigation; a tap on a friend
// closes it and reports the friend to the delegate ("pickerFinishedWithSelectedUser:"), Cancel
// closes it and tells the delegate "pickerCancelled" when it answers it.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"

#include "ui/PopoverController.h"

#include <optional>
#include <string>

class VRFriendPickerController : public VRTableSequenceControllerHelper,
                                 public VRFramedNavigationControllerBehavior,
                                 public platform::ui::PopoverControllerDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kDefaultPrompt = "Select Friend";
    static constexpr const char* kNoFriends = "There are no friends.";
    static constexpr const char* kDownloadFailed = "Unable to download your friends list.";

    VRFriendPickerController() = default;

    // Loads "FriendPicker" and shows it: as the dashboard's modal content when the dashboard is
    // not up; on a large screen in a popover from the delegate's right bar button (the delegate
    // being the page that shows it), without the picker's own Cancel; else presented by the root
    // controller in a new framed navigation. An empty application id counts as none.
    static platform::Ref<VRFriendPickerController> launchPickerWithDelegate(platform::Object* delegate, const std::string& promptText,
                                                                            const std::optional<std::string>& applicationId);
    static platform::Ref<VRFriendPickerController> launchPickerWithDelegate(platform::Object* delegate, const std::string& promptText)
    {
        return launchPickerWithDelegate(delegate, promptText, std::nullopt);
    }
    static platform::Ref<VRFriendPickerController> launchPickerWithDelegate(platform::Object* delegate)
    {
        return launchPickerWithDelegate(delegate, kDefaultPrompt);
    }

    platform::Object* delegate() const { return mDelegate.get(); }
    const std::string& promptText() const { return mPromptText; }
    const std::optional<std::string>& scopedByApplicationId() const { return mScopedByApplicationId; }

    // Closes the picker, then tells the delegate.
    void cancel();
    // Error screens on again; the popover or the modal closes.
    void dismiss();
    // The popover the picker shows in on a large screen, while it shows.
    platform::ui::PopoverController* owningPopoverController() const { return mOwningPopover.get(); }
    // Closed by a tap outside it: the delegate's right bar button works again.
    void popoverControllerDidDismissPopover(platform::ui::PopoverController& popover) override;

    void viewWillAppear(bool bAnimated) override;
    bool shouldShowNavBar() override { return true; }
    const platform::ClassInfo* getService() override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    bool allowPagination() override { return false; }
    bool usePlainTableSectionHeaders() override { return true; }
    std::string getTableHeaderControllerName() override { return "PlainTableHeader"; }
    void onTableHeaderCreated(platform::ui::ViewController* header) override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    std::string getNoDataFoundMessage() override { return kNoFriends; }
    platform::Ref<platform::ui::ViewController> getNoDataFoundViewController() override;
    void _onDataFailedLoading(platform::Object* failure) override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;

private:
    // In a popover from the delegate's right bar button, when that button shows.
    bool presentInPopover();
    platform::ui::BarButtonItem* delegatesBarButtonItem() const;

    platform::Ref<platform::Object> mDelegate;
    platform::Ref<platform::ui::PopoverController> mOwningPopover;
    std::string mPromptText;
    std::optional<std::string> mScopedByApplicationId;
};
