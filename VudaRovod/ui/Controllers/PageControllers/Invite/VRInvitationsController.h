// The invitations the player received ("Invitations"): one row each (the sender's picture, the
// game, who invited and their words, a mark on the new ones), Edit to remove them (each removal
// ignores the invitation on the service, and a refusal is reported), and a tap opens the
// invitation's web page. The unread count drops by the new ones each page shows.
#pragma once

#include "ControllerHelpers/VRTableCellHelper.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "ImageManagement/VRImageView.h"

#include "ui/AlertView.h"
#include "ui/Label.h"

// An invitation row.
class VRInviteCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRInviteCell() = default;
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;

    VRImageView* inviteIcon() const { return mInviteIcon.get(); }
    platform::ui::Label* gameTitle() const { return mGameTitle.get(); }
    platform::ui::Label* invitedBy() const { return mInvitedBy.get(); }
    platform::ui::Label* userMessage() const { return mUserMessage.get(); }
    platform::ui::View* freshnessIndicator() const { return mFreshnessIndicator.get(); }
    void setInviteIcon(VRImageView* view) { mInviteIcon.reset(view); }
    void setGameTitle(platform::ui::Label* label) { mGameTitle.reset(label); }
    void setInvitedBy(platform::ui::Label* label) { mInvitedBy.reset(label); }
    void setUserMessage(platform::ui::Label* label) { mUserMessage.reset(label); }
    void setFreshnessIndicator(platform::ui::View* view) { mFreshnessIndicator.reset(view); }

private:
    platform::Ref<VRImageView> mInviteIcon;
    platform::Ref<platform::ui::Label> mGameTitle;
    platform::Ref<platform::ui::Label> mInvitedBy;
    platform::Ref<platform::ui::Label> mUserMessage;
    platform::Ref<platform::ui::View> mFreshnessIndicator;
};

class VRInvitationsController : public VRTableSequenceControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTitle = "Invitations";
    static constexpr const char* kNoInvitations = "You have no unviewed game invitations at this time.";
    static constexpr const char* kIgnoreFailedTitle = "Error Occurred";
    static constexpr const char* kIgnoreFailedMessage = "Could not remove the invitation. Please try again later.";

    VRInvitationsController() = default;

    bool reloadOnWillAppear() const { return mReloadOnWillAppear; }
    // The invitation's web page ignored it.
    void notifyInviteIgnored(platform::Object* inviteId);
    void _toggleEditing();
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    void viewDidLoad() override;
    void viewWillAppear(bool bAnimated) override;
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    std::string getNoDataFoundMessage() override { return kNoInvitations; }
    bool usePlainTableSectionHeaders() override { return true; }
    bool allowEditing() override { return true; }
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    void onResourceWasDeleted(platform::Object* resource) override;
    void onResourcesDownloaded(VRPaginatedSeries* series) override;

    void _onIgnoreFailed(platform::Object*);
    void _onIgnored(platform::Object*) {}

private:
    void updateEditButtonState();

    platform::Ref<platform::ui::AlertView> mLastAlert;
    bool mReloadOnWillAppear = false;  // an invitation was ignored from its web page
};
