// The dashboard's banner.
#include "Notifications/Views/VRDashboardNotificationView.h"

#include "ImageManagement/VRImageLoader.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "ui/Font.h"
#include "ui/Screen.h"

#include <algorithm>
#include <cmath>

using platform::Ref;
using namespace platform::ui;

// Builds a one-line banner with a background, a text and an arrow, and runs an input response when
// the bar is hit. notificationWithText() creates the parts, measures the text and lays the group
// out once, but doesn't add the bar to a parent, so the caller must do that. hitTest() later uses
// the response stored during building.
const platform::ClassInfo& VRDashboardNotificationView::staticClass()
{
    return platform::defineClassOnce<VRDashboardNotificationView, View>("VRDashboardNotificationView");
}

Ref<VRDashboardNotificationView> VRDashboardNotificationView::notificationWithText(const std::string& text,
                                                                                VRNotificationInputResponse* inputResponse)
{
    const Rect screen = Screen::main().bounds();
    // The screen's bounds are taken as portrait in both modes: a 320 by 480 screen gives a bar 320
    // wide, or 480 in landscape.
    const double width = VudaRovod::isInLandscapeMode() ? screen.size.height : screen.size.width;
    Ref<VRDashboardNotificationView> bar = View::make<VRDashboardNotificationView>({0, 0, width, kHeight});
    bar->setAutoresizingMask(FlexibleTopMargin);
    bar->setAutoresizesSubviews(true);
    bar->mInputResponse.reset(inputResponse);

    bar->mBackground = ImageView::withImage(VRImageLoader::loadImage(kBackgroundImageName));
    bar->mBackground->setFrame({0, 0, width, kHeight});
    bar->mBackground->setAutoresizingMask(FlexibleWidth);
    bar->addSubview(bar->mBackground.get());

    bar->mLabel = platform::makeRef<Label>();
    bar->mLabel->setText(text);
    bar->mLabel->setFont(Font::boldSystemFont(kFontSize));
    bar->mLabel->setTextColour(Colour::grey(157 / 255.0));
    bar->mLabel->setShadowColour(Colour::grey(43 / 255.0));
    bar->mLabel->setShadowOffset({1, 0});
    bar->mLabel->setBackgroundColour(Colour::clear());
    bar->mLabel->setOpaque(false);

    bar->mArrow = ImageView::withImage(VRImageLoader::loadImage(kArrowImageName));
    const Size arrow = bar->mArrow->bounds().size;
    // The text and the arrow centred together.
    const double group = std::min(width, bar->mLabel->font().widthOf(text) + kTextGap + arrow.width);
    // With a width of 320, a text of 100 and an arrow of 8, the group is 110 and starts at 105.
    // The arrow then sits at 207, 2 after the text's end at 205. A group wider than the bar is cut
    // to the bar's width, which puts the arrow at the right edge.
    const double left = std::floor((width - group) / 2);
    bar->mLabel->setFrame({left, 2, width, kHeight});
    bar->mArrow->setFrame({left + group - arrow.width, kArrowMiddleY - arrow.height / 2, arrow.width, arrow.height});
    bar->addSubview(bar->mLabel.get());
    bar->addSubview(bar->mArrow.get());
    return bar;
}

// More than a query: each call that lands on the bar itself runs the response. A hit on a subview
// is returned without running it.
View* VRDashboardNotificationView::hitTest(Point point)
{
    View* hit = View::hitTest(point);
    if (hit == this && mInputResponse) {
        // The local reference keeps the response alive even if running it releases this bar.
        const Ref<VRNotificationInputResponse> response = mInputResponse;
        response->respondToInput();
    }
    return hit;
}

namespace {
const bool s_bVRDashboardNotificationViewRegistered = (VRDashboardNotificationView::staticClass(), true);
} // namespace
