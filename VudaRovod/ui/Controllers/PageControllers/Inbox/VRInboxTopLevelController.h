// "My Inbox" ("InboxTopLevel"): three rows, the invitations, the instant-message conversations and
// the starred forum threads, each with its unread count on a badge that follows the counts while
// the page exists.
#pragma once

#include "ControllerHelpers/VRTableStaticControllerHelper.h"

#include <string>

class VRFanClubCell;

class VRInboxTopLevelController : public VRTableStaticControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTitle = "My Inbox";
    static constexpr int kInvitationsRow = 0;
    static constexpr int kConversationsRow = 1;
    static constexpr int kForumPostsRow = 2;

    VRInboxTopLevelController() = default;
    ~VRInboxTopLevelController() override;

    void viewDidLoad() override;
    Sections buildTableSectionDescriptions() override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;

    // The rows' pages.
    platform::Ref<platform::ui::ViewController> onInvitations();
    platform::Ref<platform::ui::ViewController> onIMConversations();
    platform::Ref<platform::ui::ViewController> onForumPosts();

    // A count notification: the badge of its row takes the new count.
    void _somethingHappened(platform::Object* notification);

    // The row's cell, or null.
    VRFanClubCell* cellAtRow(int row) const;

private:
    platform::Ref<VRFanClubCell> createCell(const std::string& title, const std::string& iconName, uint32_t badgeValue,
                                            const std::string& createSelector);

    bool mObserving = false;
};
