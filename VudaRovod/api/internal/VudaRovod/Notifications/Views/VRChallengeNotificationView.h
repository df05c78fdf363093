// The notice of a received challenge: the challenge's icon (downloaded from its definition), the
// challenger's picture and "NAME has challenged you!"; shown for 4 s once the icon is ready.
#pragma once

#include "Notifications/Views/VRNotificationView.h"

class VRChallengeNotificationView final : public VRNotificationView {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kBackgroundCapInset = 2;
    static constexpr const char* kInterfaceName = "ChallengeNotificationView";
    static constexpr const char* kBackgroundImageName = "VRAchievementNotificationBackground.png";
    static constexpr const char* kIconImageName = "VRDefaultChallengeIcon.png";
    // Without a challenge the text takes the place of the challenger.
    static constexpr double kTextAloneX = 65.0;
    static constexpr double kTextAloneY = 37.0;

    VRChallengeNotificationView() = default;

    // The record is a received challenge (its challenge, the challenge's challenger and
    // definition, the definition's iconUrl, read by name), or null.
    static platform::Ref<VRChallengeNotificationView> showChallengeNotice(platform::Object* challengeToUser,
                                                                          platform::ui::View* presentationView,
                                                                          VRNotificationInputResponse* inputResponse);
    void configureWithNotificationData(VRNotificationData* data, platform::ui::View* presentationView,
                                       VRNotificationInputResponse* inputResponse);

    platform::Object* challengeToUser() const { return mChallengeToUser.get(); }
    VRImageView* challengeIcon() const { return mChallengeIcon.get(); }
    void setChallengeIcon(VRImageView* view) { mChallengeIcon.reset(view); }
    VRImageView* challengerProfileImage() const { return mChallengerProfileImage.get(); }
    void setChallengerProfileImage(VRImageView* view) { mChallengerProfileImage.reset(view); }
    platform::ui::Label* challengerText() const { return mChallengerText.get(); }
    void setChallengerText(platform::ui::Label* label) { mChallengerText.reset(label); }

    void _iconFinishedDownloading();

private:
    platform::Ref<platform::Object> mChallengeToUser;
    platform::Ref<VRImageView> mChallengeIcon;
    platform::Ref<VRImageView> mChallengerProfileImage;
    platform::Ref<platform::ui::Label> mChallengerText;
};
