// The announcement page.
#include "PageControllers/Announcements/VRAnnouncementDetailController.h"


#include "Announcement/VRAnnouncementService.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Forums/VRForumTopic.h"
#include "ImageManagement/VRImageLoader.h"
#include "Session/VRByName.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TextLayout.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

// Builds one announcement's page on top of the forum thread view. The factory sets the thread and
// topic, viewWillAppear builds the bar segments, and the downloaded first post supplies the text
// that the header layout measures. The thread's lock flag runs through all of it: it decides the
// segments and what a tap on them means, the header's height, the footer and what stands in for
// missing posts. The actions registered here connect views and taps to the methods by name.
const ClassInfo& VRAnnouncementDetailController::staticClass()
{
    return defineClassOnce<VRAnnouncementDetailController, VRForumThreadViewController>(
        "VRAnnouncementDetailController", [](ClassInfo& cls) {
            // viewWillAppear gives the segmented control this same name as its target action, so
            // the two strings must change together.
            cls.action<&VRAnnouncementDetailController::segmentTapped>("segmentTapped:");
            cls.action<&VRAnnouncementDetailController::pressedBuy>("pressedBuy");
            cls.action<&VRAnnouncementDetailController::setTitleLabel>("setTitleLabel:");
            cls.action<&VRAnnouncementDetailController::setBodyLabel>("setBodyLabel:");
            cls.action<&VRAnnouncementDetailController::setBodyWrapperView>("setBodyWrapperView:");
            cls.action<&VRAnnouncementDetailController::setDetailWrapperView>("setDetailWrapperView:");
            cls.action<&VRAnnouncementDetailController::setHeaderToolbarView>("setHeaderToolbarView:");
            cls.action<&VRAnnouncementDetailController::setDiscussionLabel>("setDiscussionLabel:");
            cls.action<&VRAnnouncementDetailController::setBuyButton>("setBuyButton:");
            cls.addClassAction(Selector::named("announcementDetail:"), [](const ClassInfo&, Object* announcement, Object*) {
                return Ref<Object>(announcementDetail(dynamic_cast<VRAnnouncement*>(announcement)));
            });
        });
}

// Returns null when the loaded controller is of another class. Thread and topic are set before the
// page is handed out, because the lock test, the title and the post request all read the thread.
Ref<VRAnnouncementDetailController> VRAnnouncementDetailController::announcementDetail(VRAnnouncement* announcement)
{
    Ref<ViewController> loaded = VRControllerLoader::load("AnnouncementDetail", nullptr);
    Ref<VRAnnouncementDetailController> page(dynamic_cast<VRAnnouncementDetailController*>(loaded.get()));
    if (page) {
        page->setThread(announcement);
        page->setTopic(VRForumTopic::announcementsTopic().get());
    }
    return page;
}

// Rebuilds the segments at each appearance, so a changed lock or close flag takes effect the next
// time the page shows. Reply must stay in front of Close, since segmentTapped tells them apart by
// index alone.
void VRAnnouncementDetailController::viewWillAppear(bool bAnimated)
{
    setHideSubscribeAndReplyButtons(true);
    VRForumThreadViewController::viewWillAppear(bAnimated);
    std::vector<SegmentedControl::Item> items;
    if (!isLocked())
        items.push_back({"", VRImageLoader::loadImage(kReplyImage)});
    if (mShowCloseButton)
        items.push_back({"Close", nullptr});
    // Clears the bar item as well as the reference, otherwise segments from an earlier appearance
    // would stay on the bar.
    if (items.empty()) {
        mBarSegments = nullptr;
        navigationItem().setRightBarButtonItem(nullptr);
        return;
    }
    mBarSegments = SegmentedControl::withItems(std::move(items));
    // A momentary segment does not stay selected, so it works as a button and can be tapped again.
    mBarSegments->setMomentary(true);
    mBarSegments->addTarget(this, Selector::named("segmentTapped:"), ValueChanged);
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(Ref<View>(mBarSegments.get())));
}

void VRAnnouncementDetailController::segmentTapped(Object* sender)
{
    auto* segments = dynamic_cast<SegmentedControl*>(sender);
    const int index = segments != nullptr ? segments->selectedSegmentIndex() : SegmentedControl::NO_SEGMENT;
    // Index 0 means Reply only while the thread is open; Close is then index 1. On a locked thread
    // Reply is left out and Close moves to index 0, so the lock is tested before the index.
    if (isLocked() || index != 0)
        VudaRovod::dismissRootControllerOrItsModal();
    else
        reply();
}

void VRAnnouncementDetailController::pressedBuy()
{
    const auto* announcement = dynamic_cast<const VRAnnouncement*>(thread());
    NavigationController* navigation = navigationController();
    if (announcement == nullptr || navigation == nullptr || !announcement->m_sLinkedClientApplicationId)
        return;
    // The description page is reached through its class name and selector, so this code needs no
    // header of that class, but a renamed class or selector will not show up when compiling. A
    // result that is not a view controller is dropped.
    Ref<Object> page = VRByName::classAction("VRApplicationDescriptionController", "applicationDescriptionForId:appBannerPlacement:",
                                             String::make(*announcement->m_sLinkedClientApplicationId).get(),
                                             String::make(kBuyPlacement).get());
    if (auto* description = dynamic_cast<ViewController*>(page.get()))
        navigation->pushViewController(description, true);
}

const ClassInfo* VRAnnouncementDetailController::getService()
{
    return &VRAnnouncementService::staticClass();
}

void VRAnnouncementDetailController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Without a thread there is no id to ask posts for, so no request is sent.
    if (thread() == nullptr)
        return;
    VRAnnouncementService::getPostsForAnnouncement(thread()->resourceId(), static_cast<int>(page), onSuccess, onFailure);
}

std::string VRAnnouncementDetailController::getNoDataFoundMessage()
{
    return isLocked() ? kLockedNoPosts : kNoPosts;
}

void VRAnnouncementDetailController::onHeaderResourceDownloaded(Object* resource)
{
    // Anything but a forum post clears the reference. The header layout reads the body from here,
    // so it shows an empty body as long as no post is held.
    mFirstPost.reset(dynamic_cast<VRForumPost*>(resource));
}

// Sizes the header around the measured body. With a page 320 wide, a body 100 high, its wrapper
// starting at 60 and a toolbar of 44, the content height is 100 + 12 + 60 = 172 and the header's
// 172 + 44 - 1 = 215, or 172 when locked. A body only 20 high would give 92, which is raised to
// 124.
void VRAnnouncementDetailController::onTableHeaderCreated(ViewController*)
{
    View* header = tableHeaderView();
    View* page = view();
    if (header == nullptr || page == nullptr)
        return;
    const double width = ownView()->frame().size.width;
    if (mTitleLabel)
        mTitleLabel->setText(thread() != nullptr ? thread()->m_sTitle.value_or("") : "");
    const std::string body = mFirstPost ? mFirstPost->body().value_or("") : "";
    double bodyHeight = 0.0;
    // The height of 1e9 is in effect no limit, so the whole wrapped text is measured. The wrapping
    // width is the page's less kBodyMargin, 296 for a page 320 wide, while the label keeps its own
    // width below; the two must agree or the measured height will not fit the text.
    if (mBodyLabel)
        bodyHeight = measureText(body, mBodyLabel->font(), Size{width - kBodyMargin, 1e9}, LineBreakMode::WordWrap).height;
    const double bodyTop = mBodyWrapperView ? mBodyWrapperView->frame().minY() : 0.0;
    const double height = std::max(bodyHeight + kBodyBottom + bodyTop, kMinimumHeaderHeight);
    if (mHeaderToolbarView)
        mHeaderToolbarView->setHidden(isLocked());
    const double toolbar = mHeaderToolbarView ? mHeaderToolbarView->frame().size.height : 0.0;
    const Rect frame = header->frame();
    header->setFrame({frame.origin.x, frame.origin.y, width, isLocked() ? height : height + toolbar - 1.0});
    if (mBodyLabel) {
        const Rect bodyFrame = mBodyLabel->frame();
        mBodyLabel->setFrame({bodyFrame.origin.x, bodyFrame.origin.y, bodyFrame.size.width, bodyHeight});
        mBodyLabel->setText(body);
    }
    if (mDetailWrapperView) {
        const Rect detail = mDetailWrapperView->frame();
        // The wrapper gets the content height without the toolbar, so it does not grow when the
        // discussion is open.
        mDetailWrapperView->setFrame({detail.origin.x, detail.origin.y, detail.size.width, height});
    }
    if (mBuyButton) {
        const auto* announcement = dynamic_cast<const VRAnnouncement*>(thread());
        mBuyButton->setHidden(announcement == nullptr || announcement->m_sLinkedClientApplicationId.value_or("").empty());
    }
}

void VRAnnouncementDetailController::onTableFooterCreated(ViewController* footer)
{
    // The base class goes first, so that a footer it puts in place is gone again for a locked
    // thread.
    VRForumThreadViewController::onTableFooterCreated(footer);
    if (isLocked())
        if (TableView* table = tableView())
            table->setTableFooterView(nullptr);
}

// An open announcement gets no controller of its own here. A locked one gets an empty view of zero
// size, which takes no room under the header.
Ref<ViewController> VRAnnouncementDetailController::getNoDataFoundViewController()
{
    if (!isLocked())
        return nullptr;
    // Nothing but the header.
    Ref<ViewController> empty = makeRef<ViewController>();
    empty->setView(View::make<View>({0, 0, 0, 0}).get());
    return empty;
}

namespace {
// The comma expression runs staticClass for its side effect while statics are initialised, so the
// class and its action names are registered before main.
const bool s_bVRAnnouncementDetailControllerRegistered = (VRAnnouncementDetailController::staticClass(), true);
} // namespace
