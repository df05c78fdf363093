// Choosing the friends to invite ("SelectFriendsToInvite", titled "Invite Friends"): the
// invitable friends with check boxes under a header showing the invitation's incentive and icon;
// "Invite" goes on to the message ("InviteFriends") with the chosen ones. The page asks each
// time it shows for the invitation definition and whether the player follows anybody, and holds
// its loading screen until every answer is in; the list loads once the follow check answered.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "ImageManagement/VRImageView.h"
#include "Invite/VRInvite.h"
#include "PageControllers/Profile/VRUserSelection.h"
#include "USer/VRUser.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

#include <optional>
#include <string>
#include <vector>

class VRSelectFriendsToInviteController;

// The selection page's header: the incentive text and the invitation's icon in its frame.
class VRSelectFriendsToInviteHeaderController : public platform::ui::ViewController, public VRTableControllerHeader {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kBottomMargin = 10.0;  // points under the incentive

    VRSelectFriendsToInviteHeaderController() = default;

    platform::ui::Label* enticeLabel() const { return mEnticeLabel.get(); }
    VRImageView* inviteIcon() const { return mInviteIcon.get(); }
    platform::ui::ImageView* inviteIconFrame() const { return mInviteIconFrame.get(); }
    void setEnticeLabel(platform::ui::Label* label) { mEnticeLabel.reset(label); }
    void setInviteIcon(VRImageView* view) { mInviteIcon.reset(view); }
    void setInviteIconFrame(platform::ui::ImageView* view) { mInviteIconFrame.reset(view); }
    void setSelectFriendsToInviteController(platform::Object*) {}

    // The frame's picture stretches around its middle; the icon shows unframed, the default
    // invitation icon until its own arrives.
    void awakeFromNib();
    void resizeView(platform::ui::View* screenView) override;

private:
    platform::Ref<platform::ui::Label> mEnticeLabel;
    platform::Ref<VRImageView> mInviteIcon;
    platform::Ref<platform::ui::ImageView> mInviteIconFrame;
};

class VRSelectFriendsToInviteController : public VRTableSequenceControllerHelper, public VRFramedNavigationControllerBehavior {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTitle = "Invite Friends";
    static constexpr int64_t kStallMicros = 5'000'000;  // a refresh after the first waits so long
    static constexpr const char* kNoneSelectedTitle = "No Friends Selected";
    static constexpr const char* kNoneSelectedMessage = "You must select at least one friend to invite.";
    static constexpr int kImportMessageTag = 2;  // the import message's text in its interface file

    VRSelectFriendsToInviteController() = default;
    ~VRSelectFriendsToInviteController() override;

    // Loads "SelectFriendsToInvite" for the definition (the game's default when none), with its
    // "Invite" button.
    static platform::Ref<VRSelectFriendsToInviteController> inviteControllerWithInviteIdentifier(
        const std::optional<std::string>& inviteIdentifier);
    static platform::Ref<VRSelectFriendsToInviteController> inviteController() { return inviteControllerWithInviteIdentifier(std::nullopt); }
    // Shown as the dashboard's modal page (Cancel closes the dashboard), or over the dashboard
    // (Cancel closes that modal page).
    void openAsModal();
    void openAsModalInDashboard();
    void cancel();

    const std::optional<std::string>& inviteIdentifier() const { return mInviteIdentifier; }
    const std::vector<platform::Ref<VRUser>>& selectedUsers() const { return mSelection.users(); }
    VRInviteDefinition* definition() const { return mDefinition.get(); }
    VRSelectFriendsToInviteHeaderController* header() const { return mHeader; }
    bool followingAnyone() const { return mFollowingAnyone; }
    bool anyDownloadOutstanding() const
    {
        return mDefinitionDownloadOutstanding || mFriendsDownloadOutstanding || mAnyFriendsDownloadOutstanding;
    }

    // Checks or unchecks the user's row.
    void toggleSelectionOfUser(VRUser* user);
    // "Invite": on to the message with the chosen friends.
    void advance();
    // Leaves the invitation flow where it began.
    void _closeInviteFlow();
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;
    bool shouldShowNavBar() override { return true; }
    bool canReceiveCallbacksNow() const override { return true; }
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    bool autoLoadData() override { return false; }
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    std::string getTableHeaderControllerName() override { return "SelectFriendsToInviteHeader"; }
    void onTableHeaderCreated(platform::ui::ViewController* header) override;
    bool usePlainTableSectionHeaders() override { return true; }
    void onSectionsCreated(std::optional<Sections>& sections) override;
    std::string getDataNotLoadedYetMessage() override { return "Loading Invitation..."; }
    std::string getNoDataFoundMessage() override { return ""; }
    platform::Ref<platform::ui::ViewController> getNoDataFoundViewController() override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    void onCellResourceChanged(VRTableCellHelper* cell, platform::Object* resource) override;
    void showLoadingScreen() override;
    void hideLoadingScreen() override;
    void _onDataFailedLoading(platform::Object* failure) override;
    void onResourcesDownloaded(VRPaginatedSeries* series) override;

    // Replies.
    void downloadedDefinition(platform::Object* series);
    void failedDownloadingDefinition(platform::Object*);
    void localUserFollowingAnyone(platform::Object* number);
    void localUserFollowingAnyoneFail(platform::Object*);

private:
    void setUIFromDefinition();
    void refreshList();

    std::optional<std::string> mInviteIdentifier;
    VRUserSelection mSelection;
    platform::Ref<VRInviteDefinition> mDefinition;
    VRSelectFriendsToInviteHeaderController* mHeader = nullptr;  // borrowed: the table holds its header
    platform::Ref<platform::ui::AlertView> mLastAlert;
    platform::RunLoop::TimerId mStallTimer = 0;
    bool mStallNextRefresh = false;
    bool mDefinitionDownloadOutstanding = false;
    bool mFriendsDownloadOutstanding = false;
    bool mAnyFriendsDownloadOutstanding = false;
    bool mFollowingAnyone = false;
};
