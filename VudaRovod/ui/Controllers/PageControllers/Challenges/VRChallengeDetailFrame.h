// The framed description of one challenge record inside the detail and completed headers: the
// challenge's icon, title and description, the result with its icon, and the sender's picture,
// name and message in a speech bubble.
#pragma once

#include "Challenge/VRChallengeToUser.h"
#include "ImageManagement/VRImageView.h"

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

// A view that holds the labels and pictures describing one challenge record, and a flag telling
// whether a record has been shown. Its outlets are set one by one through the setters, which the
// .cpp registers under matching selectors, and stay null until then. After that setChallengeToUser
// can be called again for another record and overwrites the earlier values.
class VRChallengeDetailFrame : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kBubbleLeftCap = 8;   // pixels of the bubble picture that do not stretch
    static constexpr int kBubbleTopCap = 16;

    VRChallengeDetailFrame() = default;

    // The bubble stretches, its arrow turns by half a turn; an empty frame reads "From ".
    void awakeFromNib() override;
    // Null is ignored. The record is only read during the call and not stored, so later changes to
    // it show only after another call.
    void setChallengeToUser(VRChallengeToUser* record);
    // Turns true with the first record that is not null and is not reset after that.
    bool hasChallengeToUserBeenSet() const { return mHasChallengeToUserBeenSet; }

    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    platform::ui::Label* descriptionLabel() const { return mDescriptionLabel.get(); }
    platform::ui::Label* resultLabel() const { return mResultLabel.get(); }
    platform::ui::Label* challengerNameLabel() const { return mChallengerNameLabel.get(); }
    platform::ui::Label* challengerUserMessageLabel() const { return mChallengerUserMessageLabel.get(); }
    platform::ui::ImageView* resultIcon() const { return mResultIcon.get(); }
    // The detail header measures down to this view when it is resized without a visible start
    // button.
    platform::ui::ImageView* speechBubble() const { return mSpeechBubble.get(); }
    platform::ui::ImageView* speechBubbleArrow() const { return mSpeechBubbleArrow.get(); }
    platform::ui::ImageView* frameArrow() const { return mFrameArrow.get(); }
    VRImageView* challengeIconPictureView() const { return mChallengeIconPictureView.get(); }
    VRImageView* challengerProfilePictureView() const { return mChallengerProfilePictureView.get(); }

    // Renaming a setter means changing its registration in staticClass too; the selector string
    // itself has to stay as the interface files spell it.
    void setTitleLabel(platform::ui::Label* v) { mTitleLabel.reset(v); }
    void setDescriptionLabel(platform::ui::Label* v) { mDescriptionLabel.reset(v); }
    void setResultLabel(platform::ui::Label* v) { mResultLabel.reset(v); }
    void setChallengerNameLabel(platform::ui::Label* v) { mChallengerNameLabel.reset(v); }
    void setChallengerUserMessageLabel(platform::ui::Label* v) { mChallengerUserMessageLabel.reset(v); }
    void setResultIcon(platform::ui::ImageView* v) { mResultIcon.reset(v); }
    void setSpeechBubble(platform::ui::ImageView* v) { mSpeechBubble.reset(v); }
    void setSpeechBubbleArrow(platform::ui::ImageView* v) { mSpeechBubbleArrow.reset(v); }
    void setFrameArrow(platform::ui::ImageView* v) { mFrameArrow.reset(v); }
    void setChallengeIconPictureView(VRImageView* v) { mChallengeIconPictureView.reset(v); }
    void setChallengerProfilePictureView(VRImageView* v) { mChallengerProfilePictureView.reset(v); }

private:
    // Lets awakeFromNib tell an empty frame, which it blanks, from one already filled.
    bool mHasChallengeToUserBeenSet = false;
    // The outlets below may be null, so each use has to test them first.
    platform::Ref<platform::ui::Label> mTitleLabel;
    platform::Ref<platform::ui::Label> mDescriptionLabel;
    platform::Ref<platform::ui::Label> mResultLabel;
    platform::Ref<platform::ui::Label> mChallengerNameLabel;
    platform::Ref<platform::ui::Label> mChallengerUserMessageLabel;
    platform::Ref<platform::ui::ImageView> mResultIcon;
    platform::Ref<platform::ui::ImageView> mSpeechBubble;
    platform::Ref<platform::ui::ImageView> mSpeechBubbleArrow;
    platform::Ref<platform::ui::ImageView> mFrameArrow;
    platform::Ref<VRImageView> mChallengeIconPictureView;
    platform::Ref<VRImageView> mChallengerProfilePictureView;
};
