// The high-score page's rows: a score ("HighScore"), the near-me section's leading row with the
// map button ("HighScoreNearMeLeading") and the empty near-me section's message
// ("EmptyDataSetTrailing").
#pragma once

#include "ControllerHelpers/VRTableCellHelper.h"
#include "CustomViews/VRUserRelationshipIndicator.h"
#include "ImageManagement/VRImageView.h"

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

// One score: the player's picture, "rank. name", the score's text, the distance to the player
// and the button that hands the score's attached data to the game.
class VRHighScoreCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRHighScoreCell() = default;

    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;
    void awakeFromNib() override;
    // The download button's action: the owning table downloads the row's score's data.
    void downloadBlobClicked();

    VRImageView* profilePictureView() const { return mProfilePictureView.get(); }
    platform::ui::Label* nameLabel() const { return mNameLabel.get(); }
    platform::ui::Label* distLabel() const { return mDistLabel.get(); }
    platform::ui::Label* scoreLabel() const { return mScoreLabel.get(); }
    platform::ui::ImageView* disclosureIndicator() const { return mDisclosureIndicator.get(); }
    platform::ui::Button* downloadBlobButton() const { return mDownloadBlobButton.get(); }

    void setProfilePictureView(VRImageView* view) { mProfilePictureView.reset(view); }
    void setNameLabel(platform::ui::Label* label) { mNameLabel.reset(label); }
    void setDistLabel(platform::ui::Label* label) { mDistLabel.reset(label); }
    void setScoreLabel(platform::ui::Label* label) { mScoreLabel.reset(label); }
    void setDisclosureIndicator(platform::ui::ImageView* view) { mDisclosureIndicator.reset(view); }
    void setDownloadBlobButton(platform::ui::Button* button) { mDownloadBlobButton.reset(button); }
    void setRelationshipIndicator(VRUserRelationshipIndicator* view) { mRelationshipIndicator.reset(view); }

private:
    platform::Ref<VRImageView> mProfilePictureView;
    platform::Ref<platform::ui::Label> mNameLabel;
    platform::Ref<platform::ui::Label> mDistLabel;
    platform::Ref<platform::ui::Label> mScoreLabel;
    platform::Ref<platform::ui::ImageView> mDisclosureIndicator;
    platform::Ref<platform::ui::Button> mDownloadBlobButton;
    platform::Ref<VRUserRelationshipIndicator> mRelationshipIndicator;
};

// The near-me section's leading row: its title and the map button, which the owning page answers.
class VRHighScoreNearMeLeadingCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRHighScoreNearMeLeadingCell() = default;
    bool hasConstantHeight() const override { return true; }
    void clickedMap();
    platform::ui::Label* headerLabel() const { return mHeaderLabel.get(); }
    platform::ui::Button* mapButton() const { return mMapButton.get(); }
    void setHeaderLabel(platform::ui::Label* label) { mHeaderLabel.reset(label); }
    void setMapButton(platform::ui::Button* button) { mMapButton.reset(button); }

private:
    platform::Ref<platform::ui::Label> mHeaderLabel;
    platform::Ref<platform::ui::Button> mMapButton;
};

// The empty near-me section's row: the page's no-data text; a tap does nothing.
class VREmptyDataSetTrailingCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VREmptyDataSetTrailingCell() = default;
    bool hasConstantHeight() const override { return true; }
    platform::ui::Label* messageLabel() const { return mMessageLabel.get(); }
    void setMessageLabel(platform::ui::Label* label) { mMessageLabel.reset(label); }

private:
    platform::Ref<platform::ui::Label> mMessageLabel;
};
