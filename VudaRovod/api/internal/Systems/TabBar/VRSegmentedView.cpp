// The segmented tab bar.
#include "TabBar/VRSegmentedView.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ImageManagement/VRImageLoader.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Dresses the general tab bar as a segmented control by writing its own values over the inherited
// ones. applySegmentedDefaults holds all of them and runs again after each step that could undo
// them: construction, a new frame, a reset of the defaults. The height depends on the screen size
// alone.
const ClassInfo& VRSegmentedView::staticClass()
{
    return defineClassOnce<VRSegmentedView, VRTabBar>("VRSegmentedView");
}

namespace {
// Registered before main: interface files name the class.
const bool s_bVRSegmentedViewRegistered = (VRSegmentedView::staticClass(), true);

Ref<Image> segmentPicture(const char* format)
{
    char name[96];
    std::snprintf(name, sizeof name, format, VRDashboardScreen::isLargeScreen() ? "IPad" : "");
    Ref<Image> picture = VRImageLoader::loadImage(name);
    return picture ? picture->stretchable(VRSegmentedView::kSegmentCap, 0) : nullptr;
}
} // namespace

// The base constructor's setDefaults() call can't reach this class's override, as virtual calls
// stop at the class being constructed, so the segmented values are applied here.
VRSegmentedView::VRSegmentedView()
{
    (void)s_bVRSegmentedViewRegistered;
    applySegmentedDefaults();
}

Ref<VRSegmentedView> VRSegmentedView::viewWithFrame(const Rect& frame)
{
    auto view = makeRef<VRSegmentedView>();
    view->setFrame(frame);
    // Restores the fixed height that setFrame just replaced: a frame 320 by 50 becomes 320 by 33
    // on a small screen.
    view->applySegmentedDefaults();
    return view;
}

double VRSegmentedView::segmentedViewHeight()
{
    return VRDashboardScreen::isLargeScreen() ? kLargeScreenHeight : kHeight;
}

void VRSegmentedView::setDefaults()
{
    // Base first: it resets style, paddings and colours, which would otherwise wipe the segmented
    // values.
    VRTabBar::setDefaults();
    applySegmentedDefaults();
}

void VRSegmentedView::awakeFromNib()
{
    VRTabBar::awakeFromNib();
    const Rect f = frame();
    setFrame({f.origin, {f.size.width, segmentedViewHeight()}});
}

void VRSegmentedView::applySegmentedDefaults()
{
    setStyle(1);
    setInactiveTextColor(Colour::grey(98.0 / 255, 1));
    setActiveTextColor(Colour::grey(98.0 / 255, 1));
    setBackgroundImage(nullptr);
    const Rect f = frame();
    setFrame({f.origin, {f.size.width, segmentedViewHeight()}});
    setInactiveItemBackgroundImage(segmentPicture("VRTabBarOverlappingSegment%s.png"));
    setActiveItemBackgroundImage(segmentPicture("VRTabBarOverlappingSegmentActive%s.png"));
    setDividerImage(nullptr);
    setLeftPadding(-1);
    setRightPadding(-3);
    setOverlap(-1);
    setTextAlignment(1);
    setLabelPadding({31, 1, 0, 0});
    setBadgeOffset({-10, 2});
}
