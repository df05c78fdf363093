// Choosing the profile picture ("SelectProfilePicture"): one row per source (Twitter, Facebook,
// the player's own photo, the default icon), the current one checked. A linked network's row
// chooses it; an unlinked one opens its log-in screen and, back from it, the pictures are
// downloaded once more and refreshed. The own photo comes from the image picker (a popover on
// large screens), cut square and uploaded as 50 x 50 pixels. The refresh button asks the server
// to fetch the pictures anew and downloads them until their timestamps change, at most three
// times, three seconds apart.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "Credential/VRUsersCredential.h"

#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/ImagePickerController.h"
#include "ui/NavigationItem.h"
#include "ui/PopoverController.h"

class VRCustomImagePickerController;

class VRSelectProfilePictureController : public VRTableSequenceControllerHelper,
                                         public VRProfileFrame,
                                         public platform::ui::ImagePickerControllerDelegate,
                                         public platform::ui::PopoverControllerDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTitle = "Change Profile Picture";
    static constexpr const char* kFailedTitle = "Oops! There was a problem";
    static constexpr const char* kSaveFailed =
        "Something went wrong and we weren't able to save your change. Please try again later.";
    static constexpr const char* kRefreshFailed =
        "Something went wrong and we weren't able to refresh your profile pictures. Please try again later.";
    static constexpr int kMaxDownloads = 3;
    static constexpr double kRedownloadSeconds = 3.0;
    static constexpr int kSide = 50;  // pixels of the uploaded picture
    // The refresh mask's bits.
    static constexpr int kFacebookBit = 1, kTwitterBit = 2, kUploadBit = 4;

    VRSelectProfilePictureController() = default;
    ~VRSelectProfilePictureController() override;

    const platform::ClassInfo* getService() override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void onBeforeResourcesProcessed(VRPaginatedSeries* series) override;
    std::string getTableHeaderViewName() override { return "SelectProfilePictureHeader"; }
    void onTableHeaderCreated(platform::ui::ViewController*) override;
    std::string getNoDataFoundMessage() override { return ""; }
    void viewDidLoad() override;
    void viewDidAppear(bool bAnimated) override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    void clickedButtonAtIndex(platform::ui::ActionSheet& sheet, int index) override;

    // The picture drawn upright into 50 x 50 pixels, as uploaded.
    static platform::Ref<platform::ui::Image> uploadPicture(const platform::ui::Image& image);

    // Own photo.
    void _presentCustomImageActionSheet();
    // A new picker of that source, editing allowed, shown (in a popover on large screens).
    void _pickFrom(platform::ui::ImagePickerSourceType source);
    void _showImagePicker(VRCustomImagePickerController* picker, bool bUsingPopover);
    void imagePickerDidFinishPicking(platform::ui::ImagePickerController& picker, const platform::ui::PickedImage& picked) override;
    void imagePickerDidCancel(platform::ui::ImagePickerController& picker) override;
    void popoverControllerDidDismissPopover(platform::ui::PopoverController&) override;
    void _imageSelected(platform::ui::Image* image);
    void orientationDidChange(const platform::Notification& notification);

    // Replies.
    void _uploadSuccessWithIgnored(platform::Object*);
    void _selectSourceSuccessWithIgnored(platform::Object*, platform::Object* credential);
    void _selectSourceFailure(platform::Object*);

    // Refreshing.
    void _clickedRefresh();
    void _refreshProfilePictures(int mask);
    void _redownloadCredentials();
    void _refreshSuccess(platform::Object* series);
    void _refreshFailure(platform::Object*);

    // State, for tests.
    int refreshCount() const { return mRefreshCount; }
    platform::ui::BarButtonItem* refreshButton() const { return mRefreshButton.get(); }
    bool redownloadOnNextAppear() const { return mRedownloadOnNextAppear; }
    bool isWaitingForUpdate() const { return mFacebookWaiting || mTwitterWaiting || mHttpBasicWaiting; }
    platform::ui::PopoverController* imagePickerPopoverController() const { return mImagePickerPopover.get(); }
    VRCustomImagePickerController* imagePicker() const { return mImagePicker.get(); }
    platform::ui::ActionSheet* customImageSheet() const { return mCustomImageSheet.get(); }
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

private:
    void dropPopover(bool bDismiss);
    void setRefreshEnabled(bool bEnabled);
    // A failed request's alert, unless the request layer reported the failure itself.
    void alert(const char* message);

    int mRefreshCount = 0;
    platform::Ref<platform::ui::BarButtonItem> mRefreshButton;
    // The credentials whose picture the server was asked to refresh, until their timestamp changes
    // (copies of the rows' credentials as they were).
    platform::Ref<VRUsersCredential> mFacebookWaiting;
    platform::Ref<VRUsersCredential> mTwitterWaiting;
    platform::Ref<VRUsersCredential> mHttpBasicWaiting;
    bool mNetworkPictureAsked = false;  // the refresh began waiting for a Facebook or Twitter picture
    bool mRedownloadOnNextAppear = false;
    bool mRefreshOnNextRedownload = false;
    platform::Ref<platform::ui::PopoverController> mImagePickerPopover;
    platform::Ref<VRCustomImagePickerController> mImagePicker;
    platform::Ref<platform::ui::ActionSheet> mCustomImageSheet;
    std::optional<IndexPath> mSelectedRow;  // the e-mail row the photo was asked from
    platform::Ref<platform::ui::AlertView> mLastAlert;
};
