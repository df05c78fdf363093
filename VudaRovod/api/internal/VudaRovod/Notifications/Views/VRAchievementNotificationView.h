// The notice of an unlocked achievement: its icon (the bundle's picture for it, else downloaded
// from its address), its title and its points; shown for 4 s once the icon is ready.
#pragma once

#include "Notifications/Views/VRNotificationView.h"

class VRAchievementNotificationView final : public VRNotificationView {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kBackgroundCapInset = 51;
    static constexpr const char* kInterfaceName = "AchievementNotificationView";
    static constexpr const char* kBackgroundImageName = "VRAchievementNotificationBackground.png";
    static constexpr const char* kStatusImageName = "VRVarodPointsWhite.png";
    static constexpr const char* kIconImageName = "VRUnlockedAchievementIcon.png";
    // Without an achievement the text takes the place of the title and points.
    static constexpr double kTextAloneX = 61.0;
    static constexpr double kTextAloneY = 24.0;

    VRAchievementNotificationView() = default;

    // The achievement is an achievement record (title, gamerscore, iconUrl and its id read by
    // name), or null.
    static platform::Ref<VRAchievementNotificationView> showAchievementNotice(platform::Object* achievement,
                                                                              platform::ui::View* presentationView,
                                                                              VRNotificationInputResponse* inputResponse);
    void configureWithNotificationData(VRNotificationData* data, platform::ui::View* presentationView,
                                       VRNotificationInputResponse* inputResponse);

    platform::Object* achievement() const { return mAchievement.get(); }
    VRImageView* achievementIcon() const { return mAchievementIcon.get(); }
    void setAchievementIcon(VRImageView* view) { mAchievementIcon.reset(view); }
    platform::ui::Label* achievementDetailText() const { return mAchievementDetailText.get(); }
    void setAchievementDetailText(platform::ui::Label* label) { mAchievementDetailText.reset(label); }
    platform::ui::Label* achievementValueText() const { return mAchievementValueText.get(); }
    void setAchievementValueText(platform::ui::Label* label) { mAchievementValueText.reset(label); }

    // The icon is ready (or will not come): shown for 4 s.
    void _iconFinishedDownloading();

private:
    platform::Ref<platform::Object> mAchievement;
    platform::Ref<VRImageView> mAchievementIcon;
    platform::Ref<platform::ui::Label> mAchievementDetailText;
    platform::Ref<platform::ui::Label> mAchievementValueText;
};
