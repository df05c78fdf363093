// The conversation rows: a post as a speech bubble ("Conversation"; green on the right for the
// local player's, grey on the left for the other player's, the author's picture beside it) and
// the other player's online state ("OnlineStatus").
#pragma once

#include "Conversation/VRConversation.h"
#include "ControllerHelpers/VRTableCellHelper.h"
#include "ImageManagement/VRImageView.h"
#include "USer/VRUser.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

class VRConversationCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    // The arrow takes its bubble's colour.
    static constexpr const char* kGreenArrow = "VRConversationBubbleArrowGreen.png";
    static constexpr const char* kGreyArrow = "VRConversationBubbleArrowGrey.png";
    static constexpr int kBubbleLeftCap = 8;
    static constexpr int kBubbleTopCap = 16;
    static constexpr double kPictureGap = 30.0;   // between the picture's edge and the bubble
    static constexpr double kEdge = 7.0;          // the bubble's distance from the far edge
    static constexpr double kPictureInset = 14.0;
    static constexpr double kTextInset = 8.0;     // the texts inside the bubble
    static constexpr double kMinimumBodyHeight = 25.0;
    static constexpr double kBottomMargin = 14.0;
    static constexpr double kMinimumHeight = 64.0;

    VRConversationCell() = default;

    // Both bubbles stretch their middles.
    void awakeFromNib() override;
    void onResourceChanged(platform::Object* resource) override;
    bool wantsToConfigureSelf() const override { return true; }
    // The author's picture: their profile.
    void clickedAuthorProfileView();

    VRImageView* authorPictureView() const { return mAuthorPictureView.get(); }
    platform::ui::Label* authorLabel() const { return mAuthorLabel.get(); }
    platform::ui::Label* bodyLabel() const { return mBodyLabel.get(); }
    platform::ui::Label* dateLabel() const { return mDateLabel.get(); }
    platform::ui::ImageView* greenBubbleView() const { return mGreenBubbleView.get(); }
    platform::ui::ImageView* greyBubbleView() const { return mGreyBubbleView.get(); }
    platform::ui::ImageView* arrowView() const { return mArrowView.get(); }
    // One of the two bubbles (not retained).
    platform::ui::ImageView* bubbleView() const { return mBubbleView; }
    VRUser* author() const { return mAuthor; }

    void setAuthorPictureView(VRImageView* view) { mAuthorPictureView.reset(view); }
    void setAuthorLabel(platform::ui::Label* label) { mAuthorLabel.reset(label); }
    void setBodyLabel(platform::ui::Label* label) { mBodyLabel.reset(label); }
    void setDateLabel(platform::ui::Label* label) { mDateLabel.reset(label); }
    void setGreenBubbleView(platform::ui::ImageView* view) { mGreenBubbleView.reset(view); }
    void setGreyBubbleView(platform::ui::ImageView* view) { mGreyBubbleView.reset(view); }
    void setArrowView(platform::ui::ImageView* view) { mArrowView.reset(view); }

private:
    platform::Ref<VRImageView> mAuthorPictureView;
    platform::Ref<platform::ui::Label> mAuthorLabel;
    platform::Ref<platform::ui::Label> mBodyLabel;
    platform::Ref<platform::ui::Label> mDateLabel;
    platform::Ref<platform::ui::ImageView> mGreenBubbleView;
    platform::Ref<platform::ui::ImageView> mGreyBubbleView;
    platform::Ref<platform::ui::ImageView> mArrowView;
    platform::ui::ImageView* mBubbleView = nullptr;  // borrowed: one of the two above
    VRUser* mAuthor = nullptr;  // borrowed: the post (the cell's resource) holds it
};

class VROnlineStatusCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VROnlineStatusCell() = default;
    bool hasConstantHeight() const override { return true; }
    bool wantsToConfigureSelf() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;

    VROnlineStatus* status() const { return mStatus.get(); }
    platform::ui::Label* textLabel() const { return mTextLabel.get(); }
    void setTextLabel(platform::ui::Label* label) { mTextLabel.reset(label); }

private:
    platform::Ref<VROnlineStatus> mStatus;
    platform::Ref<platform::ui::Label> mTextLabel;
};
