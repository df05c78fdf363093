// A row of the profile picture page: a source of the picture (Twitter, Facebook, the player's
// own upload, or the default icon) with its picture, its network's logo or its text, and a check
// mark on the current choice.
#pragma once

#include "ControllerHelpers/VRTableCellHelper.h"
#include "Credential/VRUsersCredential.h"
#include "ImageManagement/VRImageView.h"
#include "USer/VRUser.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

class VRProfilePictureCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kUnknownPicture = "VRUnknownProfilePicture.png";
    static constexpr const char* kChooseOwn = "Choose your own!";
    static constexpr const char* kDefaultIcon = "Default VudaRovod Icon";

    VRProfilePictureCell() = default;
    bool hasConstantHeight() const override { return true; }

    VRImageView* profilePictureView() const { return mProfilePictureView.get(); }
    platform::ui::ImageView* credentialImageView() const { return mCredentialImageView.get(); }
    platform::ui::Label* credentialTextLabel() const { return mCredentialTextLabel.get(); }
    platform::ui::ImageView* checkmark() const { return mCheckmark.get(); }
    void setProfilePictureView(VRImageView* view) { mProfilePictureView.reset(view); }
    void setCredentialImageView(platform::ui::ImageView* view) { mCredentialImageView.reset(view); }
    void setCredentialTextLabel(platform::ui::Label* label) { mCredentialTextLabel.reset(label); }
    void setCheckmark(platform::ui::ImageView* view) { mCheckmark.reset(view); }

    // The row whose picture the player uses now (the default-icon row has no type).
    static bool isCurrentChoice(const VRUsersCredential& credential, const VRUser* localUser);

    void onResourceChanged(platform::Object* resource) override;

private:
    platform::Ref<VRImageView> mProfilePictureView;
    platform::Ref<platform::ui::ImageView> mCredentialImageView;
    platform::Ref<platform::ui::Label> mCredentialTextLabel;
    platform::Ref<platform::ui::ImageView> mCheckmark;
};
