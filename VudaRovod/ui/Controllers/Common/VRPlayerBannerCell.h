// The player banner above the Ve Vodud and profile pages: the player's picture in its frame, name,
// what they play or last played (with "ONLINE" for another player who is on), and their points.
#pragma once

#include "Common/VRBannerCell.h"

#include "ImageManagement/VRImageView.h"
#include "USer/VRUser.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

class VRPlayerBannerCell : public VRBannerCell {
    PLATFORM_OBJECT_CLASS()
public:
    VRPlayerBannerCell() = default;

    VRUser* user() const { return mUser.get(); }
    platform::ui::Label* varodPtsLabel() const { return mVarodPtsLabel.get(); }
    platform::ui::Label* playerNameLabel() const { return mPlayerNameLabel.get(); }
    platform::ui::Label* onlineStatusLabel() const { return mOnlineStatusLabel.get(); }
    platform::ui::Label* nowPlayingLabel() const { return mNowPlayingLabel.get(); }
    VRImageView* profileView() const { return mProfileView.get(); }
    platform::ui::ImageView* frameView() const { return mFrameView.get(); }
    platform::ui::ImageView* separatorView() const { return mSeparatorView.get(); }

    // Builds the banner for a user (the offline picture for anything else).
    void onResourceChanged(platform::Object* resource) override;
    void profilePictureTouched();
    // From its interface file it shows the offline picture until it gets a player.
    void awakeFromNib() override;
    void layoutSubviews() override;
    // Leaving its superview takes the picture frame out of the grand-superview too.
    void willMoveToSuperview(platform::ui::View* superview) override;

private:
    void clear();

    platform::Ref<platform::ui::ImageView> mBgView;
    platform::Ref<platform::ui::ImageView> mSeparatorView;
    platform::Ref<platform::ui::ImageView> mVarodPtsView;
    platform::Ref<VRImageView> mProfileView;
    platform::Ref<platform::ui::ImageView> mFrameView;  // drawn in the grand-superview, over the picture
    platform::Ref<platform::ui::Label> mVarodPtsLabel;
    platform::Ref<platform::ui::Label> mPlayerNameLabel;
    platform::Ref<platform::ui::Label> mOnlineStatusLabel;  // "ONLINE", or null
    platform::Ref<platform::ui::Label> mNowPlayingLabel;
    platform::Ref<VRUser> mUser;
};

// A compared player: picture and points, from an interface file.
class VRProfileComparisonUser : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    VRProfileComparisonUser() = default;

    VRUser* user() const { return mUser.get(); }
    void setUser(VRUser* user);
    platform::ui::Label* score() const { return mScore.get(); }
    void setScore(platform::ui::Label* label) { mScore.reset(label); }
    VRImageView* avatar() const { return mAvatar.get(); }
    void setAvatar(VRImageView* avatar) { mAvatar.reset(avatar); }
    // In landscape the avatar turns a quarter.
    void awakeFromNib() override;

private:
    platform::Ref<VRUser> mUser;
    platform::Ref<platform::ui::Label> mScore;
    platform::Ref<VRImageView> mAvatar;
};
