// The forum rows.
#include "PageControllers/Forums/VRForumCells.h"

#include "CustomViews/VRCountText.h"

#include "Forums/VRForumPost.h"
#include "Forums/VRForumThread.h"
#include "Forums/VRForumTopic.h"
#include "ImageManagement/VRImageLoader.h"
#include "Session/VRByName.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/TextLayout.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace platform::ui;

// Fills the rows for forum topics, threads and posts. A row receives its resource in
// onResourceChanged, which casts it to the type the row expects, returns with the row unchanged if
// that fails, and otherwise sets labels, icons and frames from it. Topic and thread rows leave
// their own height alone, while a post row measures its body text and resizes itself to fit. The
// post row also keeps the author, so that a later tap can open the profile.
const ClassInfo& VRForumTopicCell::staticClass()
{
    return defineClassOnce<VRForumTopicCell, VRTableCellHelper>("VRForumTopicCell", [](ClassInfo& cls) {
        cls.action<&VRForumTopicCell::setTitleLabel>("setTitleLabel:");
        cls.action<&VRForumTopicCell::setTopicIcon>("setTopicIcon:");
    });
}

void VRForumTopicCell::onResourceChanged(Object* resource)
{
    auto* topic = dynamic_cast<VRForumTopic*>(resource);
    if (topic == nullptr)
        return;
    if (mTitleLabel)
        mTitleLabel->setText(topic->m_sTitle.value_or(""));
    // The icon depends on the id: a topic with an empty one gets the chat icon.
    if (mTopicIcon)
        mTopicIcon->setImage(VRImageLoader::loadImage(topic->resourceId().empty() ? kChatIcon : kTopicIcon));
}

const ClassInfo& VRForumThreadCell::staticClass()
{
    return defineClassOnce<VRForumThreadCell, VRTableCellHelper>("VRForumThreadCell", [](ClassInfo& cls) {
        cls.action<&VRForumThreadCell::setTitleLabel>("setTitleLabel:");
        cls.action<&VRForumThreadCell::setStickyLabel>("setStickyLabel:");
        cls.action<&VRForumThreadCell::setPostsCountLabel>("setPostsCountLabel:");
        cls.action<&VRForumThreadCell::setLastPostByLabel>("setLastPostByLabel:");
        cls.action<&VRForumThreadCell::setFavoritedIcon>("setFavoritedIcon:");
        cls.action<&VRForumThreadCell::setThreadStatusIcon>("setThreadStatusIcon:");
    });
}

void VRForumThreadCell::onResourceChanged(Object* resource)
{
    auto* thread = dynamic_cast<VRForumThread*>(resource);
    if (thread == nullptr)
        return;
    if (mTitleLabel) {
        Rect frame = mTitleLabel->frame();
        // The title starts where the sticky label ends, or takes over that label's place when the
        // thread is not sticky. With the label at x 10 and 40 wide, the title starts at 50 or at
        // 10. Reading the label's frame rather than shifting the title's keeps a reused row from
        // drifting.
        if (mStickyLabel)
            frame.origin.x = thread->m_bIsSticky ? mStickyLabel->frame().maxX() : mStickyLabel->frame().minX();
        // The width is worked out again because the left edge may have moved; the right edge stays
        // kTitleRightMargin from the row's end. A row too narrow for that gets width 0, not a
        // negative one.
        frame.size.width = std::max(0.0, bounds().size.width - frame.origin.x - kTitleRightMargin);
        mTitleLabel->setFrame(frame);
        mTitleLabel->setText(thread->m_sTitle.value_or(""));
    }
    if (mLastPostByLabel) {
        const VRUser* author = thread->m_pLastPostAuthor.get();
        // Without a known author the text ends after "by ".
        mLastPostByLabel->setText("Last post by " + (author != nullptr ? author->name().value_or("") : std::string()));
    }
    if (mPostsCountLabel) {
        VRCountText::show(*mPostsCountLabel, thread->m_nPostCount);
        // The post count and the status icon take turns: a locked thread shows the icon, an open
        // one the count. Both are set for either case, so a reused row does not keep the look of
        // its previous thread.
        mPostsCountLabel->setHidden(thread->m_bIsLocked);
    }
    if (mThreadStatusIcon)
        mThreadStatusIcon->setHidden(!thread->m_bIsLocked);
    if (mFavoritedIcon)
        mFavoritedIcon->setHidden(!thread->m_bIsSubscribed);
    if (mStickyLabel)
        mStickyLabel->setHidden(!thread->m_bIsSticky);
}

const ClassInfo& VRForumPostCell::staticClass()
{
    return defineClassOnce<VRForumPostCell, VRTableCellHelper>("VRForumPostCell", [](ClassInfo& cls) {
        cls.action<&VRForumPostCell::setContentWrapperView>("setContentWrapperView:");
        cls.action<&VRForumPostCell::setAuthorPictureView>("setAuthorPictureView:");
        cls.action<&VRForumPostCell::setAuthorLabel>("setAuthorLabel:");
        cls.action<&VRForumPostCell::setGameLabel>("setGameLabel:");
        cls.action<&VRForumPostCell::setBodyLabel>("setBodyLabel:");
        cls.action<&VRForumPostCell::_goToProfile>("_goToProfile");
    });
}

// The order matters: the author label is sized first, then the game label is placed at its right
// end and the body below it, and the row's height comes from the body's final place.
void VRForumPostCell::onResourceChanged(Object* resource)
{
    auto* post = dynamic_cast<VRForumPost*>(resource);
    if (post == nullptr)
        return;
    VRUser* author = post->author();
    const std::string name = author != nullptr ? author->name().value_or("") : "";
    const std::string game = author != nullptr ? author->lastPlayedGameName().value_or("") : "";
    if (mAuthorLabel) {
        // The separator is part of the author's text, so it is measured with the name and
        // disappears when there is no game to follow it.
        const std::string text = game.empty() ? name : name + " | ";
        mAuthorLabel->setText(text);
        Rect frame = mAuthorLabel->frame();
        // The label's own measure of the text on one line, so that it is never cut short.
        frame.size.width = std::ceil(mAuthorLabel->sizeThatFits(Size{1e6, frame.size.height}).width);
        mAuthorLabel->setFrame(frame);
    }
    if (mGameLabel) {
        Rect frame = mGameLabel->frame();
        frame.origin.x = mAuthorLabel ? mAuthorLabel->frame().maxX() : frame.origin.x;
        // The game name gets what the author's name leaves over. A very long name can use up the
        // row, and the width then stops at 0.
        frame.size.width = std::max(0.0, bounds().size.width - frame.origin.x - kGameRightMargin);
        mGameLabel->setFrame(frame);
        mGameLabel->setText(game);
    }
    if (mAuthorPictureView)
        mAuthorPictureView->useProfilePictureFromUser(author);
    double bottom = kMinimumHeight;
    if (mBodyLabel) {
        const std::string body = post->body().value_or("");
        const Rect frame = mBodyLabel->frame();
        // The width is fixed and the height practically unlimited, so the result is the full
        // height of the wrapped text.
        const Size size = measureText(body, mBodyLabel->font(), Size{frame.size.width, 1e9}, LineBreakMode::WordWrap);
        mBodyLabel->setText(body);
        mBodyLabel->setFrame(Rect(frame.origin.x, frame.origin.y, frame.size.width, size.height));
        // The body must be in place before its lower edge is read for the row's height. If that
        // edge is at 90, the row is 90 plus kBottomMargin high, or kMinimumHeight if that is more.
        placeBody();
        bottom = std::max(kMinimumHeight, mBodyLabel->frame().maxY() + kBottomMargin);
    }
    Rect cellFrame = frame();
    cellFrame.size.height = bottom;
    setFrame(cellFrame);
    // A post without an author clears the one kept from an earlier post, so a tap cannot open the
    // wrong profile.
    mAuthor.reset(author);
}

// Sets the body's top from the author label's lower edge, not from its own old position, so
// repeated calls give the same result. The height measured in onResourceChanged is untouched. With
// either label missing the body stays where it is.
void VRForumPostCell::placeBody()
{
    if (!mBodyLabel || !mAuthorLabel)
        return;
    Rect frame = mBodyLabel->frame();
    frame.origin.y = mAuthorLabel->frame().maxY() + kBodyGap;
    mBodyLabel->setFrame(frame);
}

void VRForumPostCell::layoutSubviews()
{
    VRTableCellHelper::layoutSubviews();
    // Runs after the base layout, so that the body's place under the author label has the last
    // word.
    placeBody();
}

void VRForumPostCell::_goToProfile()
{
    if (!mAuthor)
        return;
    // The profile page is reached by class and action name, so this file does not include its
    // header.
    VRByName::classAction("VRProfileController", "showProfileForUser:", mAuthor.get());
}

namespace {
// Registered before main: the forum pages load them as "ForumTopic", "ForumThread" and "ForumPost".
const bool s_bVRForumCellsRegistered = (VRForumTopicCell::staticClass(), VRForumThreadCell::staticClass(), VRForumPostCell::staticClass(), true);
} // namespace
