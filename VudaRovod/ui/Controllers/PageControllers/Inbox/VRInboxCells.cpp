// The inbox rows.
#include "PageControllers/Inbox/VRInboxCells.h"

#include "Announcement/VRSubscription.h"
#include "ControllerHelpers/VRTableControllerHelper.h"
#include "ImageManagement/VRImageLoader.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/TableView.h"
#include "ui/TextLayout.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

namespace {

double maxHeightOf(const Label* label)
{
    if (label == nullptr)
        return 0.0;
    return label->frame().size.height * std::max(1, label->numberOfLines());
}

double textHeight(const Label* label, const std::string& text, double maxHeight)
{
    if (label == nullptr || text.empty())
        return 0.0;
    return measureText(text, label->font(), Size{label->frame().size.width, maxHeight}, LineBreakMode::WordWrap).height;
}

} // namespace

const ClassInfo& VRInboxCell::staticClass()
{
    return defineClassOnce<VRInboxCell, VRTableCellHelper>("VRInboxCell", [](ClassInfo& cls) {
        cls.action<&VRInboxCell::setTypeLabel>("setTypeLabel:");
        cls.action<&VRInboxCell::setTitleLabel>("setTitleLabel:");
        cls.action<&VRInboxCell::setBodyPreviewLabel>("setBodyPreviewLabel:");
        cls.action<&VRInboxCell::setIconView>("setIconView:");
        cls.action<&VRInboxCell::setProfilePictureView>("setProfilePictureView:");
        cls.action<&VRInboxCell::setExpandButton>("setExpandButton:");
        cls.action<&VRInboxCell::setUnreadBadge>("setUnreadBadge:");
        cls.action<&VRInboxCell::toggleExpansion>("toggleExpansion");
    });
}

void VRInboxCell::awakeFromNib()
{
    VRTableCellHelper::awakeFromNib();
    mCachedTitleMaxHeight = maxHeightOf(mTitleLabel.get());
    mCachedBodyMaxHeight = maxHeightOf(mBodyPreviewLabel.get());
}

void VRInboxCell::onResourceChanged(Object* resource)
{
    auto* entry = dynamic_cast<VRSubscription*>(resource);
    if (entry == nullptr)
        return;
    std::string title;
    double iconWidth = mIconView ? mIconView->frame().size.width : 0.0;
    if (entry->isForumThread()) {
        const bool locked = entry->m_pDiscussion ? entry->m_pDiscussion->m_bIsLocked : entry->m_bLocked;
        if (mIconView)
            mIconView->setImage(VRImageLoader::loadImage(locked ? kThreadLockedIcon : kThreadIcon));
        if (mTypeLabel)
            mTypeLabel->setText("Forum Posting");
        title = entry->m_sTitle.value_or("");
        if (mProfilePictureView)
            mProfilePictureView->setHidden(true);
        if (mExpandButton)
            mExpandButton->setHidden(true);
        iconWidth = kThreadIconWidth;
    } else if (entry->isConversation()) {
        if (mIconView)
            mIconView->setImage(VRImageLoader::loadImage(kConversationIcon));
        if (mTypeLabel)
            mTypeLabel->setText("IM Conversation");
        VRUser* other = entry->m_pOtherUser.get();
        title = other != nullptr ? other->name().value_or("") : "";
        if (mProfilePictureView) {
            mProfilePictureView->useProfilePictureFromUser(other);
            mProfilePictureView->setUnframed(true);
            mProfilePictureView->setHidden(false);
        }
        if (mExpandButton)
            mExpandButton->setHidden(false);
        iconWidth = kConversationIconWidth;
    }
    if (mIconView) {
        Rect frame = mIconView->frame();
        frame.size.width = iconWidth;
        mIconView->setFrame(frame);
    }
    const std::string summary = entry->m_sSummary.value_or("");
    const double titleHeight = textHeight(mTitleLabel.get(), title, mCachedTitleMaxHeight);
    const double bodyHeight = textHeight(mBodyPreviewLabel.get(), summary, mCachedBodyMaxHeight);
    double bottom = 0.0;
    if (mTitleLabel) {
        Rect frame = mTitleLabel->frame();
        frame.size.height = titleHeight;
        mTitleLabel->setFrame(frame);
        mTitleLabel->setText(title);
        bottom = frame.maxY();
    }
    if (mBodyPreviewLabel) {
        Rect frame = mBodyPreviewLabel->frame();
        if (mTitleLabel)
            frame.origin.y = mTitleLabel->frame().maxY();
        frame.size.height = bodyHeight;
        mBodyPreviewLabel->setFrame(frame);
        mBodyPreviewLabel->setText(summary);
        bottom = frame.maxY();
    }
    if (mUnreadBadge) {
        mUnreadBadge->setCount(entry->m_nUnreadCount);
        mUnreadBadge->setHidden(entry->m_nUnreadCount == 0);
    }
    Rect cellFrame = frame();
    cellFrame.size.height = std::max(kMinimumHeight, bottom + kBottomMargin);
    setFrame(cellFrame);
    fixExpandIcon();
}

void VRInboxCell::fixExpandIcon()
{
    if (!mExpandButton)
        return;
    bool expanded = false;
    VRTableControllerHelper* table = owningTable();
    if (table != nullptr && table->tableView() != nullptr) {
        if (const std::optional<IndexPath> path = table->tableView()->indexPathForCell(*this))
            expanded = table->isExpandedAtIndexPath(*path);
    }
    mExpandButton->setImage(VRImageLoader::loadImage(expanded ? kArrowUp : kArrowDown), StateNormal);
}

void VRInboxCell::layoutSubviews()
{
    VRTableCellHelper::layoutSubviews();
    fixExpandIcon();
}

void VRInboxCell::toggleExpansion()
{
    VRTableControllerHelper* table = owningTable();
    TableView* view = table != nullptr ? table->tableView() : nullptr;
    if (view == nullptr)
        return;
    const Ref<VRInboxCell> keep(this);
    // At most one entry is open: another open one closes first (its action row goes, so this
    // row's path is asked for afterwards).
    for (TableViewCell* visible : view->visibleCells()) {
        auto* other = dynamic_cast<VRInboxCell*>(visible);
        if (other == nullptr || other == this)
            continue;
        const std::optional<IndexPath> path = view->indexPathForCell(*other);
        if (path && table->isExpandedAtIndexPath(*path)) {
            table->toggleExpansionAtIndexPath(*path);
            other->fixExpandIcon();
            break;
        }
    }
    if (const std::optional<IndexPath> path = view->indexPathForCell(*this)) {
        table->toggleExpansionAtIndexPath(*path);
        fixExpandIcon();
    }
}

const ClassInfo& VRInboxIMActionCell::staticClass()
{
    return defineClassOnce<VRInboxIMActionCell, VRTableCellHelperActionCell>("VRInboxIMActionCell", [](ClassInfo& cls) {
        cls.action<&VRInboxIMActionCell::setInlayView>("setInlayView:");
    });
}

void VRInboxIMActionCell::awakeFromNib()
{
    VRTableCellHelperActionCell::awakeFromNib();
    if (mInlayView)
        return;
    mInlayView = makeRef<ImageView>();
    if (Ref<Image> inlay = VRImageLoader::loadImage(kInlay))
        mInlayView->setImage(inlay->stretchable(kInlayLeftCap, kInlayTopCap));
    mInlayView->setFrame(frame());
    mInlayView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    contentView().insertSubview(mInlayView.get(), 0);
}

namespace {
// Registered before main: the inbox pages load them as "Inbox" and "InboxAction".
const bool s_bVRInboxCellsRegistered = (VRInboxCell::staticClass(), VRInboxIMActionCell::staticClass(), true);
} // namespace
