// The banner the dashboard shows along its bottom: one line of small grey text with a disclosure
// arrow after it, the two centred together across a bar as wide as the screen; a tap on the bar
// runs its input response.
#pragma once

#include "Notifications/VRInputResponse.h"

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <string>

class VRDashboardNotificationView final : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kHeight = 21.0;       // points
    static constexpr double kTextGap = 2.0;        // between the text and the arrow
    static constexpr double kArrowMiddleY = 12.5;
    static constexpr double kFontSize = 11.0;
    static constexpr const char* kBackgroundImageName = "VudaRovodDashboardNotificationBackground.png";
    static constexpr const char* kArrowImageName = "VudaRovodNotificationDisclosureArrow.png";

    VRDashboardNotificationView() = default;
    // At the origin, the screen's width (its height in landscape) wide.
    static platform::Ref<VRDashboardNotificationView> notificationWithText(const std::string& text,
                                                                           VRNotificationInputResponse* inputResponse);

    platform::ui::Label* label() const { return mLabel.get(); }
    platform::ui::ImageView* arrow() const { return mArrow.get(); }
    platform::ui::ImageView* background() const { return mBackground.get(); }
    VRNotificationInputResponse* inputResponse() const { return mInputResponse.get(); }

    // A hit on the bar itself runs the input response.
    platform::ui::View* hitTest(platform::ui::Point point) override;

private:
    platform::Ref<platform::ui::ImageView> mBackground;
    platform::Ref<platform::ui::Label> mLabel;
    platform::Ref<platform::ui::ImageView> mArrow;
    platform::Ref<VRNotificationInputResponse> mInputResponse;
};
