// The forum pages' rows: a topic (its title and an icon, the chat icon for the row that stands
// for the chat rooms), a thread (title, sticky mark, post count or lock, who posted last, whether
// the player follows it) and a post (author, the game the author last played, the picture and
// the body, the row as high as the body needs).
#pragma once

#include "ControllerHelpers/VRTableCellHelper.h"
#include "ImageManagement/VRImageView.h"
#include "USer/VRUser.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

class VRForumTopicCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTopicIcon = "VRForumTopicSmall.png";
    static constexpr const char* kChatIcon = "VRIconChat.png";

    VRForumTopicCell() = default;
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;

    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    platform::ui::ImageView* topicIcon() const { return mTopicIcon.get(); }
    void setTitleLabel(platform::ui::Label* label) { mTitleLabel.reset(label); }
    void setTopicIcon(platform::ui::ImageView* view) { mTopicIcon.reset(view); }

private:
    platform::Ref<platform::ui::Label> mTitleLabel;
    platform::Ref<platform::ui::ImageView> mTopicIcon;
};

class VRForumThreadCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kTitleRightMargin = 40.0;  // points kept free right of the title

    VRForumThreadCell() = default;
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;

    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    platform::ui::Label* stickyLabel() const { return mStickyLabel.get(); }
    platform::ui::Label* postsCountLabel() const { return mPostsCountLabel.get(); }
    platform::ui::Label* lastPostByLabel() const { return mLastPostByLabel.get(); }
    platform::ui::ImageView* favoritedIcon() const { return mFavoritedIcon.get(); }
    platform::ui::ImageView* threadStatusIcon() const { return mThreadStatusIcon.get(); }
    void setTitleLabel(platform::ui::Label* label) { mTitleLabel.reset(label); }
    void setStickyLabel(platform::ui::Label* label) { mStickyLabel.reset(label); }
    void setPostsCountLabel(platform::ui::Label* label) { mPostsCountLabel.reset(label); }
    void setLastPostByLabel(platform::ui::Label* label) { mLastPostByLabel.reset(label); }
    void setFavoritedIcon(platform::ui::ImageView* view) { mFavoritedIcon.reset(view); }
    void setThreadStatusIcon(platform::ui::ImageView* view) { mThreadStatusIcon.reset(view); }

private:
    platform::Ref<platform::ui::Label> mTitleLabel;
    platform::Ref<platform::ui::Label> mStickyLabel;
    platform::Ref<platform::ui::Label> mPostsCountLabel;
    platform::Ref<platform::ui::Label> mLastPostByLabel;
    platform::Ref<platform::ui::ImageView> mFavoritedIcon;
    platform::Ref<platform::ui::ImageView> mThreadStatusIcon;
};

class VRForumPostCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kGameRightMargin = 32.0;  // points kept free right of the game's name
    static constexpr double kBodyGap = 2.0;           // points between the author and the body
    static constexpr double kBottomMargin = 4.0;      // points under the body
    static constexpr double kMinimumHeight = 58.0;    // points

    VRForumPostCell() = default;
    // Each row is measured: its height follows the body.
    bool hasConstantHeight() const override { return false; }
    void onResourceChanged(platform::Object* resource) override;
    void layoutSubviews() override;
    // Shows the author's profile.
    void _goToProfile();

    VRUser* author() const { return mAuthor.get(); }
    platform::ui::View* contentWrapperView() const { return mContentWrapperView.get(); }
    VRImageView* authorPictureView() const { return mAuthorPictureView.get(); }
    platform::ui::Label* authorLabel() const { return mAuthorLabel.get(); }
    platform::ui::Label* gameLabel() const { return mGameLabel.get(); }
    platform::ui::Label* bodyLabel() const { return mBodyLabel.get(); }
    void setContentWrapperView(platform::ui::View* view) { mContentWrapperView.reset(view); }
    void setAuthorPictureView(VRImageView* view) { mAuthorPictureView.reset(view); }
    void setAuthorLabel(platform::ui::Label* label) { mAuthorLabel.reset(label); }
    void setGameLabel(platform::ui::Label* label) { mGameLabel.reset(label); }
    void setBodyLabel(platform::ui::Label* label) { mBodyLabel.reset(label); }

private:
    void placeBody();

    platform::Ref<platform::ui::View> mContentWrapperView;
    platform::Ref<VRImageView> mAuthorPictureView;
    platform::Ref<platform::ui::Label> mAuthorLabel;
    platform::Ref<platform::ui::Label> mGameLabel;
    platform::Ref<platform::ui::Label> mBodyLabel;
    platform::Ref<VRUser> mAuthor;  // the shown post's author, held so a tap never finds it gone
};
