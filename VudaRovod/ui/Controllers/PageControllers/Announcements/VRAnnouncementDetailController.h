// One announcement ("AnnouncementDetail"): a thread view whose header ("AnnouncementDetailHeader",
// at least 124 points high) shows the title and the body of the first post, a toolbar over the
// discussion unless the announcement is locked, and the buy button of a linked game. The bar's
// momentary segments are Reply (unless locked) and "Close" (when asked for).
#pragma once

#include "PageControllers/Forums/VRForumThreadViewController.h"

#include "Announcement/VRAnnouncement.h"
#include "Forums/VRForumPost.h"

#include "ui/SegmentedControl.h"

class VRAnnouncementDetailController : public VRForumThreadViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kMinimumHeaderHeight = 124.0;  // points
    static constexpr double kBodyMargin = 24.0;            // points of width the body leaves free
    static constexpr double kBodyBottom = 12.0;            // points under the body
    static constexpr const char* kLockedNoPosts = "Discussion has been disabled for this announcement.";
    static constexpr const char* kNoPosts = "No one is discussing this announcement.";
    static constexpr const char* kBuyPlacement = "announcementDetailBuy";

    VRAnnouncementDetailController() = default;

    // Loads "AnnouncementDetail" for the announcement, in the announcements topic.
    static platform::Ref<VRAnnouncementDetailController> announcementDetail(VRAnnouncement* announcement);

    VRForumPost* firstPost() const { return mFirstPost.get(); }
    bool showCloseButton() const { return mShowCloseButton; }
    void setShowCloseButton(bool b) { mShowCloseButton = b; }
    // The segments on the bar, or null when it has none.
    platform::ui::SegmentedControl* barSegments() const { return mBarSegments.get(); }

    // A bar segment: the first replies, unless the thread is locked; any other closes.
    void segmentTapped(platform::Object* sender);
    // The buy button: the linked game's description page.
    void pressedBuy();

    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    platform::ui::Label* bodyLabel() const { return mBodyLabel.get(); }
    platform::ui::View* bodyWrapperView() const { return mBodyWrapperView.get(); }
    platform::ui::View* detailWrapperView() const { return mDetailWrapperView.get(); }
    platform::ui::View* headerToolbarView() const { return mHeaderToolbarView.get(); }
    platform::ui::Label* discussionLabel() const { return mDiscussionLabel.get(); }
    platform::ui::Button* buyButton() const { return mBuyButton.get(); }
    void setTitleLabel(platform::ui::Label* label) { mTitleLabel.reset(label); }
    void setBodyLabel(platform::ui::Label* label) { mBodyLabel.reset(label); }
    void setBodyWrapperView(platform::ui::View* view) { mBodyWrapperView.reset(view); }
    void setDetailWrapperView(platform::ui::View* view) { mDetailWrapperView.reset(view); }
    void setHeaderToolbarView(platform::ui::View* view) { mHeaderToolbarView.reset(view); }
    void setDiscussionLabel(platform::ui::Label* label) { mDiscussionLabel.reset(label); }
    void setBuyButton(platform::ui::Button* button) { mBuyButton.reset(button); }

    void viewWillAppear(bool bAnimated) override;
    const platform::ClassInfo* getService() override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    std::string getNoDataFoundMessage() override;
    // The announcement's discussion has no subscribe row.
    std::string getLeadingCellControllerNameForSection(VRTableSectionDescription*) override { return ""; }
    std::string getTableHeaderViewName() override { return "AnnouncementDetailHeader"; }
    void onTableHeaderCreated(platform::ui::ViewController* header) override;
    void onTableFooterCreated(platform::ui::ViewController* footer) override;
    platform::Ref<platform::ui::ViewController> getNoDataFoundViewController() override;
    bool usesHeaderResource() override { return true; }
    int getHeaderResourceSectionIndex() override { return 0; }
    void onHeaderResourceDownloaded(platform::Object* resource) override;

private:
    bool isLocked() const { return thread() != nullptr && thread()->m_bIsLocked; }

    platform::Ref<VRForumPost> mFirstPost;
    bool mShowCloseButton = false;
    platform::Ref<platform::ui::SegmentedControl> mBarSegments;
    platform::Ref<platform::ui::Label> mTitleLabel;
    platform::Ref<platform::ui::Label> mBodyLabel;
    platform::Ref<platform::ui::View> mBodyWrapperView;
    platform::Ref<platform::ui::View> mDetailWrapperView;
    platform::Ref<platform::ui::View> mHeaderToolbarView;
    platform::Ref<platform::ui::Label> mDiscussionLabel;
    platform::Ref<platform::ui::Button> mBuyButton;
};
