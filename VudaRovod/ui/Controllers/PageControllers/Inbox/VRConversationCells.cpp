// The conversation rows.
#include "PageControllers/Inbox/VRConversationCells.h"

#include "Forums/VRForumPost.h"
#include "ImageManagement/VRImageLoader.h"
#include "NSCategories/VRDateFormatter.h"
#include "Session/VRByName.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/TextLayout.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace platform::ui;

// Lays out the rows of a conversation: a message in a speech bubble, and a line telling whether a
// user is online. Each cell fills itself in onResourceChanged, through outlets that may be absent
// and are therefore tested before use. The message cell places things in a chain: the bubble's
// frame sets where the arrow, author and body go, the author label sets where the date goes, and
// the body's measured height sets the height of the row.
const ClassInfo& VRConversationCell::staticClass()
{
    return defineClassOnce<VRConversationCell, VRTableCellHelper>("VRConversationCell", [](ClassInfo& cls) {
        cls.action<&VRConversationCell::setAuthorPictureView>("setAuthorPictureView:");
        cls.action<&VRConversationCell::setAuthorLabel>("setAuthorLabel:");
        cls.action<&VRConversationCell::setBodyLabel>("setBodyLabel:");
        cls.action<&VRConversationCell::setDateLabel>("setDateLabel:");
        cls.action<&VRConversationCell::setGreenBubbleView>("setGreenBubbleView:");
        cls.action<&VRConversationCell::setGreyBubbleView>("setGreyBubbleView:");
        cls.action<&VRConversationCell::setArrowView>("setArrowView:");
        cls.action<&VRConversationCell::clickedAuthorProfileView>("clickedAuthorProfileView");
    });
}

void VRConversationCell::awakeFromNib()
{
    VRTableCellHelper::awakeFromNib();
    for (ImageView* bubble : {mGreenBubbleView.get(), mGreyBubbleView.get()}) {
        if (bubble == nullptr)
            continue;
        bubble->setContentMode(ContentMode::ScaleToFill);
        // The caps keep the bubble's corners undistorted when ScaleToFill stretches the image to
        // the width and height of a row.
        if (Image* image = bubble->image())
            bubble->setImage(image->stretchable(kBubbleLeftCap, kBubbleTopCap));
    }
}

// Local messages use the green bubble with the picture on the right; others, including posts
// without an author, use the grey one with the picture on the left. The order of the steps
// matters, since later frames are computed from earlier ones.
void VRConversationCell::onResourceChanged(Object* resource)
{
    auto* post = dynamic_cast<VRForumPost*>(resource);
    if (post == nullptr)
        return;
    VRUser* author = post->author();
    const std::string authorText = (author != nullptr ? author->name().value_or("") : std::string()) + " | ";
    const std::string dateText = post->date() ? VRDateFormatter::normalFormatter()->stringFromDate(*post->date()) : "";
    if (mAuthorPictureView)
        mAuthorPictureView->useProfilePictureFromUser(author);

    const double width = bounds().size.width;
    const double pictureWidth = mAuthorPictureView ? mAuthorPictureView->frame().size.width : 0.0;
    // What remains beside the picture column and the outer edge, held at zero for a very narrow
    // row. With a width of 320 and a picture of 40, it is 280 less kPictureGap and kEdge.
    const double bubbleWidth = std::max(0.0, width - pictureWidth - kPictureGap - kEdge);
    const bool mine = author != nullptr && author->isLocalUser();
    if (mGreenBubbleView)
        mGreenBubbleView->setHidden(!mine);
    if (mGreyBubbleView)
        mGreyBubbleView->setHidden(mine);
    mBubbleView = mine ? mGreenBubbleView.get() : mGreyBubbleView.get();
    if (mBubbleView != nullptr) {
        Rect frame = mBubbleView->frame();
        // Both cases leave the same margins, mirrored: a local bubble starts at kEdge and stops
        // kPictureGap short of the picture's width, the other starts after the picture and stops
        // at kEdge from the right.
        frame.origin.x = mine ? kEdge : kPictureGap + pictureWidth;
        frame.size.width = bubbleWidth;
        mBubbleView->setFrame(frame);
    }
    // Read back after the bubble was moved. Without a bubble view this is an empty rectangle, so
    // the labels start at kTextInset.
    const Rect bubble = mBubbleView != nullptr ? mBubbleView->frame() : Rect{};
    if (mArrowView) {
        // The arrow points at the author's picture: right for the local player, left otherwise.
        mArrowView->setImage(VRImageLoader::loadImage(mine ? kGreenArrow : kGreyArrow));
        // The matrix is a half turn, taking (5, 2) to (-5, -2), so the arrow's width is unchanged
        // for the placement below.
        mArrowView->setTransform(mine ? AffineTransform{-1, 0, 0, -1, 0, 0} : AffineTransform::identity());
        Rect frame = mArrowView->frame();
        // The arrow overlaps the bubble slightly so that no seam shows: by 1 on the right, by 2 on
        // the left. For a bubble starting at 50 and an arrow 10 wide, x is 42 and the arrow ends
        // at 52.
        frame.origin.x = mine ? bubble.maxX() - 1.0 : bubble.minX() - frame.size.width + 2.0;
        mArrowView->setFrame(frame);
    }
    if (mAuthorPictureView) {
        Rect frame = mAuthorPictureView->frame();
        frame.origin.x = mine ? width - pictureWidth - kPictureInset : kPictureInset;
        mAuthorPictureView->setFrame(frame);
    }

    const std::string body = post->body().value_or("");
    double bodyHeight = 0.0;
    // Wraps at the label's present width, with a height too large to limit the result.
    if (mBodyLabel)
        bodyHeight = measureText(body, mBodyLabel->font(), Size{mBodyLabel->frame().size.width, 1e9}, LineBreakMode::WordWrap).height;
    if (mAuthorLabel) {
        Rect frame = mAuthorLabel->frame();
        frame.origin.x = bubble.minX() + kTextInset;
        // Rounded up so that a fraction of a point does not cut off the last character: 41.2
        // becomes 42.
        frame.size.width = std::ceil(measureText(authorText, mAuthorLabel->font(), Size{1e6, frame.size.height},
                                                 LineBreakMode::Clip).width);
        mAuthorLabel->setFrame(frame);
        mAuthorLabel->setText(authorText);
    }
    if (mDateLabel) {
        Rect frame = mDateLabel->frame();
        // The date follows directly after the author text, so the author label must already have
        // its new width.
        if (mAuthorLabel)
            frame.origin.x = mAuthorLabel->frame().maxX();
        mDateLabel->setFrame(frame);
        mDateLabel->setText(dateText);
    }
    double bottom = kMinimumHeight;
    if (mBodyLabel) {
        Rect frame = mBodyLabel->frame();
        frame.origin.x = bubble.minX() + kTextInset;
        frame.size.height = std::max(kMinimumBodyHeight, bodyHeight);
        mBodyLabel->setFrame(frame);
        mBodyLabel->setText(body);
        // The row grows with the text but is never lower than kMinimumHeight, which also serves an
        // empty body or a missing label.
        bottom = std::max(kMinimumHeight, bodyHeight + frame.origin.y + kBottomMargin);
    }
    Rect cellFrame = frame();
    cellFrame.size.height = bottom;
    setFrame(cellFrame);
    mAuthor = author;
}

void VRConversationCell::clickedAuthorProfileView()
{
    // The profile page is reached by class and selector name, so both strings must match what that
    // class registers. A post without an author ignores the tap.
    if (mAuthor != nullptr)
        VRByName::classAction("VRProfileController", "showProfileForUser:", mAuthor);
}

const ClassInfo& VROnlineStatusCell::staticClass()
{
    return defineClassOnce<VROnlineStatusCell, VRTableCellHelper>("VROnlineStatusCell", [](ClassInfo& cls) {
        cls.action<&VROnlineStatusCell::setTextLabel>("setTextLabel:");
    });
}

void VROnlineStatusCell::onResourceChanged(Object* resource)
{
    mStatus.reset(dynamic_cast<VROnlineStatus*>(resource));
    if (!mStatus || !mTextLabel)
        return;
    // A missing user or name counts as empty text, leaving " is offline"; a user named Player1
    // gives "Player1 is ONLINE".
    const std::string name = mStatus->m_pUser ? mStatus->m_pUser->name().value_or("") : std::string();
    mTextLabel->setText(name + " is " + (mStatus->m_bIsOnline ? "ONLINE" : "offline"));
}

namespace {
// Registered before main: the conversation page loads them as "Conversation" and "OnlineStatus".
const bool s_bVRConversationCellsRegistered = (VRConversationCell::staticClass(), VROnlineStatusCell::staticClass(), true);
} // namespace
