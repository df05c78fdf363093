// A notice the server sent inside a reply: its own background, status and icon pictures (bundle
// defaults and downloaded pictures), one or two lines of text, a number with the points icon, and
// a tap that opens the dashboard at a tab and page when the notice names both. Shown for 4 s
// once every picture it downloads has come.
#pragma once

#include "Notifications/Views/VRNotificationView.h"

#include <optional>
#include <string>

class VRServerNotification;

class VRServerNotificationView final : public VRNotificationView {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kInterfaceName = "ServerNotificationView";
    static constexpr const char* kStatusImageName = "VudaRovodStatusIconNotificationFailure.png";
    static constexpr const char* kIconImageName = "VRProfileIconDefaultSelf.png";
    // A server's picture is stretched about the column of the background's width less this.
    static constexpr int kServerCapInset = 18;

    VRServerNotificationView() = default;

    // Nothing for null. Clears the dispatcher's pending default notice.
    static platform::Ref<VRServerNotificationView> showServerNotification(VRServerNotification* notification,
                                                                          platform::ui::View* presentationView);
    void configureServerNotification(VRServerNotification& notification, platform::ui::View* presentationView);

    VRImageView* icon() const { return mIcon.get(); }
    void setIcon(VRImageView* view) { mIcon.reset(view); }
    platform::ui::Label* twoLineTopLabel() const { return mTwoLineTopLabel.get(); }
    void setTwoLineTopLabel(platform::ui::Label* label) { mTwoLineTopLabel.reset(label); }
    platform::ui::Label* twoLineBottomLabel() const { return mTwoLineBottomLabel.get(); }
    void setTwoLineBottomLabel(platform::ui::Label* label) { mTwoLineBottomLabel.reset(label); }
    platform::ui::Label* numberLabel() const { return mNumberLabel.get(); }
    void setNumberLabel(platform::ui::Label* label) { mNumberLabel.reset(label); }
    platform::ui::ImageView* smallVarodIconForNumber() const { return mSmallVarodIconForNumber.get(); }
    void setSmallVarodIconForNumber(platform::ui::ImageView* view) { mSmallVarodIconForNumber.reset(view); }
    bool settingUpView() const { return mSettingUpView; }
    int downloadsNeeded() const { return miDownloadsNeeded; }
    int downloadsDone() const { return miDownloadsDone; }

    // One of the pictures came (or failed).
    void _imageFinishedDownloading();

private:
    // The view's backup picture, replaced by the named one when it loads, and the address's
    // picture downloaded; a view with neither a name nor an address is hidden.
    void _setImageViewImage(VRImageView* view, const char* backupImageName, const std::optional<std::string>& defaultImageName,
                            const std::optional<std::string>& imageUrl);

    platform::Ref<VRImageView> mIcon;
    platform::Ref<platform::ui::Label> mTwoLineTopLabel;
    platform::Ref<platform::ui::Label> mTwoLineBottomLabel;
    platform::Ref<platform::ui::Label> mNumberLabel;
    platform::Ref<platform::ui::ImageView> mSmallVarodIconForNumber;
    platform::Ref<VRServerNotification> mServerNotification;  // kept until configured
    bool mSettingUpView = false;
    int miDownloadsNeeded = 0;
    int miDownloadsDone = 0;
};
