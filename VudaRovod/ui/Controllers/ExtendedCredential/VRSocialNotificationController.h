// The page that asks, before a game event is posted to the player's linked social networks,
// whether it may be posted, with a switch to remember the answer: yes posts it at once, no drops
// it; either stores the answer only while the switch is on. Main thread only.
#pragma once

#include "Common/VRCallbackable.h"
#include "ControllerHelpers/VRViewController.h"
#include "ImageManagement/VRImageView.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Switch.h"

class VRSocialNotification;

class VRSocialNotificationController : public VRViewController, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    VRSocialNotificationController() = default;

    VRSocialNotification* socialNotification() const { return mSocialNotification.get(); }
    void setSocialNotification(VRSocialNotification* notification) { mSocialNotification.reset(notification); }
    platform::ui::Label* notificationText() const { return mNotificationText.get(); }
    void setNotificationText(platform::ui::Label* label) { mNotificationText.reset(label); }
    platform::ui::Label* applicationLabel() const { return mApplicationLabel.get(); }
    void setApplicationLabel(platform::ui::Label* label) { mApplicationLabel.reset(label); }
    VRImageView* notificationImage() const { return mNotificationImage.get(); }
    void setNotificationImage(VRImageView* view) { mNotificationImage.reset(view); }
    platform::ui::Switch* rememberSwitch() const { return mRememberSwitch.get(); }
    void setRememberSwitch(platform::ui::Switch* control) { mRememberSwitch.reset(control); }
    platform::ui::ImageView* networkIcon1() const { return mNetworkIcon1.get(); }
    void setNetworkIcon1(platform::ui::ImageView* view) { mNetworkIcon1.reset(view); }
    platform::ui::ImageView* networkIcon2() const { return mNetworkIcon2.get(); }
    void setNetworkIcon2(platform::ui::ImageView* view) { mNetworkIcon2.reset(view); }

    // The first hidden icon shows the picture; a third is ignored.
    void addSocialNetworkIcon(platform::ui::Image* image);
    void yesButtonClicked(platform::Object* sender);
    void noButtonClicked(platform::Object* sender);
    void dismiss();
    void _rememberChoice(bool bChoice);
    void _imageUrlDownloaded(platform::Object* result);
    void _imageUrlFailed(platform::Object*) {}

    bool canReceiveCallbacksNow() const override { return true; }
    void viewWillAppear(bool bAnimated) override;

private:
    platform::Ref<VRSocialNotification> mSocialNotification;
    platform::Ref<platform::ui::Label> mNotificationText;
    platform::Ref<platform::ui::Label> mApplicationLabel;
    platform::Ref<VRImageView> mNotificationImage;
    platform::Ref<platform::ui::Switch> mRememberSwitch;
    platform::Ref<platform::ui::ImageView> mNetworkIcon1;
    platform::Ref<platform::ui::ImageView> mNetworkIcon2;
};
