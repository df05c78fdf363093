// Writing the invitation ("InviteFriends", titled "Compose Invite"): the chosen friends under a
// header with the editable message (the game's suggested one until the player writes their
// own); "Send" sends it and shows "InviteComplete" ("Invitation Sent" or "Invitations Sent"),
// whose OK leaves the flow where it began.
#pragma once

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "Invite/VRInvite.h"
#include "NSCategories/VRInvocation.h"
#include "USer/VRUser.h"

#include "ui/Label.h"
#include "ui/TextView.h"

#include <vector>

class VRInviteFriendsController;

// The compose page's header: its title and the message, in grey system type of 11 points.
class VRInviteFriendsHeaderController : public platform::ui::ViewController,
                                        public VRTableControllerHeader,
                                        public platform::ui::TextViewDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kBottomMargin = 10.0;  // points under the message

    VRInviteFriendsHeaderController() = default;
    ~VRInviteFriendsHeaderController() override;

    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    platform::ui::TextView* inviteText() const { return mInviteText.get(); }
    void setTitleLabel(platform::ui::Label* label) { mTitleLabel.reset(label); }
    void setInviteText(platform::ui::TextView* view) { mInviteText.reset(view); }
    void setInviteFriendsController(platform::Object*) {}
    bool inviteTextHasDefaultText() const { return mInviteTextHasDefaultText; }
    // The suggested message, shown while the player has none of their own.
    void setSuggestedMessage(const std::string& message);

    void awakeFromNib();
    void resizeView(platform::ui::View* screenView) override;
    void textViewDidBeginEditing(platform::ui::TextView& view) override;
    void textViewDidEndEditing(platform::ui::TextView& view) override;
    bool textViewShouldBeginEditing(platform::ui::TextView&) override { return true; }
    bool textViewShouldEndEditing(platform::ui::TextView&) override { return true; }
    void touchesEnded(const platform::ui::TouchList& touches) override;

private:
    platform::Ref<platform::ui::Label> mTitleLabel;
    platform::Ref<platform::ui::TextView> mInviteText;
    std::string mSuggestedMessage;
    bool mInviteTextHasDefaultText = true;
};

class VRInviteFriendsController : public VRTableSequenceControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTitle = "Compose Invite";

    VRInviteFriendsController() = default;

    // Loads "InviteFriends" for the friends and the definition.
    static platform::Ref<VRInviteFriendsController> composeWith(const std::vector<platform::Ref<VRUser>>& users,
                                                                VRInviteDefinition* definition);

    const std::vector<platform::Ref<VRUser>>& selectedUsers() const { return mSelectedUsers; }
    void setSelectedUsers(std::vector<platform::Ref<VRUser>> users) { mSelectedUsers = std::move(users); }
    VRInviteDefinition* definition() const { return mDefinition.get(); }
    void setDefinition(VRInviteDefinition* definition) { mDefinition.reset(definition); }
    VRInvocation* closeInvocation() const { return mCloseInvocation.get(); }
    void setCloseInvocation(VRInvocation* invocation) { mCloseInvocation.reset(invocation); }
    VRInviteFriendsHeaderController* header() const { return dynamic_cast<VRInviteFriendsHeaderController*>(tableHeaderController()); }
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    // "Send".
    void inviteFriends();
    void cancel();
    void inviteSuccess(platform::Object*);
    void inviteFailure(platform::Object*);

    void viewDidLoad() override;
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    // No request: the chosen friends in one section.
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    bool allowPagination() override { return false; }
    std::string getTableHeaderControllerName() override { return "InviteFriendsHeader"; }
    void onTableHeaderCreated(platform::ui::ViewController* header) override;
    bool usePlainTableSectionHeaders() override { return true; }
    std::string getNoDataFoundMessage() override;
    platform::Ref<platform::ui::ViewController> getNoDataFoundViewController() override;
    // Rows cannot be selected.
    void didSelectRow(platform::ui::TableView&, IndexPath) override {}
    bool canReceiveCallbacksNow() const override { return true; }

private:
    void showAlert(const std::string& title, const std::string& message);

    std::vector<platform::Ref<VRUser>> mSelectedUsers;
    platform::Ref<VRInviteDefinition> mDefinition;
    platform::Ref<VRInvocation> mCloseInvocation;
    platform::Ref<platform::ui::AlertView> mLastAlert;
};
