// The rows every user list shows: "User", the player's picture, name, points, what they play or
// last played, whether they are online, and how they relate to the local player; and
// "SelectableUser", the same row with a check box.
#pragma once

#include "ControllerHelpers/VRTableCellHelper.h"
#include "CustomViews/VRUserRelationshipIndicator.h"
#include "ImageManagement/VRImageView.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

class VRUserCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRUserCell() = default;

    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;
    // The points fade out while the list is edited.
    void setEditing(bool bEditing, bool bAnimated) override;

    VRImageView* profilePictureView() const { return mProfilePictureView.get(); }
    platform::ui::Label* nameLabel() const { return mNameLabel.get(); }
    platform::ui::Label* lastPlayedGameLabel() const { return mLastPlayedGameLabel.get(); }
    platform::ui::Label* gamerScoreLabel() const { return mGamerScoreLabel.get(); }
    platform::ui::Label* onlineLabel() const { return mOnlineLabel.get(); }

    // Outlets.
    void setProfilePictureView(VRImageView* view) { mProfilePictureView.reset(view); }
    void setNameLabel(platform::ui::Label* label) { mNameLabel.reset(label); }
    void setLastPlayedGameLabel(platform::ui::Label* label) { mLastPlayedGameLabel.reset(label); }
    void setGamerScoreLabel(platform::ui::Label* label) { mGamerScoreLabel.reset(label); }
    void setOnlineLabel(platform::ui::Label* label) { mOnlineLabel.reset(label); }
    void setRelationshipDescription(platform::ui::Label* label) { mRelationshipDescription.reset(label); }
    void setRelationshipIndicator(VRUserRelationshipIndicator* view) { mRelationshipIndicator.reset(view); }
    void setVarodScoreIconImageView(platform::ui::ImageView* view) { mVarodScoreIconImageView.reset(view); }
    void setPresenceIcon(platform::ui::ImageView* view) { mPresenceIcon.reset(view); }

private:
    platform::Ref<VRImageView> mProfilePictureView;
    platform::Ref<platform::ui::Label> mNameLabel;
    platform::Ref<platform::ui::Label> mLastPlayedGameLabel;
    platform::Ref<platform::ui::Label> mGamerScoreLabel;
    platform::Ref<platform::ui::Label> mOnlineLabel;
    platform::Ref<platform::ui::Label> mRelationshipDescription;
    platform::Ref<VRUserRelationshipIndicator> mRelationshipIndicator;
    platform::Ref<platform::ui::ImageView> mVarodScoreIconImageView;
    platform::Ref<platform::ui::ImageView> mPresenceIcon;
};

class VRSelectableUserCell : public VRUserCell {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kChecked = "VRCheckBoxSelected.png";
    static constexpr const char* kUnchecked = "VRCheckBox.png";

    VRSelectableUserCell() = default;

    // Stores the flag and shows the ticked or the empty box.
    void setChecked(bool bChecked);
    bool checked() const { return mChecked; }

    platform::ui::ImageView* checkbox() const { return mCheckbox.get(); }
    void setCheckbox(platform::ui::ImageView* view) { mCheckbox.reset(view); }

private:
    platform::Ref<platform::ui::ImageView> mCheckbox;
    bool mChecked = false;
};
