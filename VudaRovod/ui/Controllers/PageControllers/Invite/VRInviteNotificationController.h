// The notice of an invitation shown over the game ("InviteNotification"): a header, the
// notice's text and the inviting player's picture on a stretched ground; dismissing it closes
// the dashboard.
#pragma once

#include "ImageManagement/VRImageView.h"
#include "USer/VRUser.h"

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ViewController.h"

class VRInviteNotificationController : public platform::ui::ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    VRInviteNotificationController() = default;

    // Loads "InviteNotification" with the texts and the user, and presents it as an overlay.
    static platform::Ref<VRInviteNotificationController> showInviteNotification(const std::string& text, VRUser* user,
                                                                                const std::string& headerText);

    platform::ui::Label* headerText() const { return mHeaderText.get(); }
    platform::ui::Label* notificationText() const { return mNotificationText.get(); }
    VRImageView* userIcon() const { return mUserIcon.get(); }
    platform::ui::ImageView* bgImage() const { return mBgImage.get(); }
    void setHeaderText(platform::ui::Label* label) { mHeaderText.reset(label); }
    void setNotificationText(platform::ui::Label* label) { mNotificationText.reset(label); }
    void setUserIcon(VRImageView* view) { mUserIcon.reset(view); }
    void setBgImage(platform::ui::ImageView* view) { mBgImage.reset(view); }

    void dismiss();
    // The ground stretches around its centre.
    void viewDidLoad() override;

private:
    platform::Ref<platform::ui::Label> mHeaderText;
    platform::Ref<platform::ui::Label> mNotificationText;
    platform::Ref<VRImageView> mUserIcon;
    platform::Ref<platform::ui::ImageView> mBgImage;
};
