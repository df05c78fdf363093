// Gradient and pattern backgrounds.
#include "CustomViews/VRPatternedGradientView.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ImageManagement/VRImageLoader.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"

#include <cmath>
#include <numbers>

using namespace platform;
using namespace platform::ui;

// Paints a view's background as an optional gradient with an optional tiled pattern above it. Both
// the factories and the awakeFromNib overrides go through setUp, which stores the two layers, and
// then set an angle where a gradient is used. Each setter here only changes state and asks for a
// redraw; drawRect reads that state, together with the content frame's visibility, when it paints.
// The subclasses differ only in what they pass to setUp and what they add after it.
const ClassInfo& VRPatternedGradientView::staticClass()
{
    return defineClassOnce<VRPatternedGradientView, View>("VRPatternedGradientView", [](ClassInfo& cls) {
        addSetter(cls, "setGradientAngle:", &VRPatternedGradientView::setGradientAngle);
    });
}

const ClassInfo& VRButtonPanelPatternedGradientView::staticClass()
{
    return defineClassOnce<VRButtonPanelPatternedGradientView, VRPatternedGradientView>(
        "VRButtonPanelPatternedGradientView");
}

const ClassInfo& VRProfilePatternedGradientView::staticClass()
{
    return defineClassOnce<VRProfilePatternedGradientView, VRPatternedGradientView>("VRProfilePatternedGradientView");
}

const ClassInfo& VRUnframedIntroPatternedGradientView::staticClass()
{
    return defineClassOnce<VRUnframedIntroPatternedGradientView, VRPatternedGradientView>(
        "VRUnframedIntroPatternedGradientView");
}

// The parent given here follows the C++ base, the unframed intro background, not the plain
// gradient view.
const ClassInfo& VRIntroPatternedGradientView::staticClass()
{
    return defineClassOnce<VRIntroPatternedGradientView, VRUnframedIntroPatternedGradientView>(
        "VRIntroPatternedGradientView");
}

namespace {
// Registered before main: interface files name the backgrounds.
const bool s_bVRPatternedGradientViewRegistered = (VRButtonPanelPatternedGradientView::staticClass(), VRProfilePatternedGradientView::staticClass(),
                            VRIntroPatternedGradientView::staticClass(), true);
} // namespace

VRGradient VRPatternedGradientView::createDefaultGradient()
{
    return {Colour::grey(128.0 / 255), Colour::grey(87.0 / 255)};
}

VRGradient VRPatternedGradientView::createLightGradient()
{
    return {Colour::grey(230.0 / 255), Colour::grey(155.0 / 255)};
}

void VRPatternedGradientView::setUp(const std::optional<VRGradient>& gradient, const std::string& patternImage)
{
    (void)s_bVRPatternedGradientViewRegistered;
    setOpaque(true);
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    mGradient = gradient;
    // An empty name clears the pattern, so calling setUp again replaces both layers rather than
    // adding to them.
    mPattern = patternImage.empty() ? nullptr : VRImageLoader::loadImage(patternImage);
    setNeedsDisplay();
}

Ref<VRPatternedGradientView> VRPatternedGradientView::viewWithFrame(const Rect& frame, const std::optional<VRGradient>& gradient,
                                                                    const std::string& patternImage)
{
    auto view = View::make<VRPatternedGradientView>(frame);
    view->setUp(gradient, patternImage);
    return view;
}

Ref<VRPatternedGradientView> VRPatternedGradientView::defaultView(const Rect& frame)
{
    Ref<VRPatternedGradientView> view = viewWithFrame(frame, createDefaultGradient(), "VRIntroPattern.png");
    // Without this the direction would stay at its initial (1, 0) and the gradient would run to
    // the right.
    view->setGradientAngle(std::numbers::pi / 2);
    return view;
}

Ref<VRPatternedGradientView> VRPatternedGradientView::introView()
{
    Ref<VRPatternedGradientView> view =
        viewWithFrame(VRDashboardScreen::dashboardBounds(), createLightGradient(), "VRIntroPattern.png");
    view->setGradientAngle(kIntroAngle);
    return view;
}

void VRPatternedGradientView::setGradientAngle(double radians)
{
    // Cosine and sine give a vector of length 1, which drawRect relies on when it projects the
    // size onto it.
    mDirection = {std::cos(radians), std::sin(radians)};
    setNeedsDisplay();
}

void VRPatternedGradientView::setContentFrameView(View* view)
{
    // Null is accepted and brings back drawing to the full bounds.
    mContentFrameView.reset(view);
    setNeedsDisplay();
}

void VRPatternedGradientView::drawRect(GraphicsContext& context, const Rect&)
{
    Rect area = bounds();
    // Bounds of 320 by 480 become 304 by 464 starting at (8, 8). A hidden frame takes no room, so
    // the full bounds are used.
    if (mContentFrameView && !mContentFrameView->isHidden())
        area = area.insetBy(kContentFrameInset, kContentFrameInset);
    context.save();
    // Confines both layers to the area; the restore at the end lifts the clip again.
    context.clipToRect(area);
    if (mGradient) {
        // Projects the area's diagonal onto the direction, so the end colour falls on the
        // bottom-right corner for angles between 0 and pi / 2. At pi / 2 a 320 by 480 area gives a
        // reach of 480 and an end 480 below the start; at the intro angle the reach is about 553.
        const double reach = mDirection.x * area.size.width + mDirection.y * area.size.height;
        const Point start = area.origin;
        const Point end{start.x + mDirection.x * reach, start.y + mDirection.y * reach};
        context.drawLinearGradient(start, mGradient->start, end, mGradient->end);
    }
    // Drawn after the gradient so that it lies on top; where there is no gradient, the pattern is
    // the whole background.
    if (mPattern)
        context.drawImage(*mPattern, area, ImageFit::Tile);
    context.restore();
}

void VRButtonPanelPatternedGradientView::awakeFromNib()
{
    VRPatternedGradientView::awakeFromNib();
    // No gradient is passed, so the angle has no effect on this background.
    setUp(std::nullopt, "VRButtonPanelBackgroundPattern.png");
}

void VRProfilePatternedGradientView::awakeFromNib()
{
    VRPatternedGradientView::awakeFromNib();
    setUp(std::nullopt, "VRProfileBackgroundPattern.png");
}

void VRUnframedIntroPatternedGradientView::awakeFromNib()
{
    VRPatternedGradientView::awakeFromNib();
    setUp(createLightGradient(), "VRIntroPattern.png");
    setGradientAngle(kIntroAngle);
    if (VRDashboardScreen::isLargeScreen())
        setBackgroundColour(Colour::clear());
}

void VRIntroPatternedGradientView::awakeFromNib()
{
    // The base call must come first: it sets up the gradient and pattern that the frame then
    // insets.
    VRUnframedIntroPatternedGradientView::awakeFromNib();
    // The frame view belongs to the framed navigation; without that class there is none.
    Ref<Object> made = ClassRegistry::instance().create("VRContentFrameView");
    // The cast gives null both when nothing was created and when the object is not a view; the
    // background then stays unframed.
    auto* frameView = dynamic_cast<View*>(made.get());
    if (frameView == nullptr)
        return;
    frameView->setFrame({{0, 0}, bounds().size});
    frameView->setTag(kContentFrameTag);
    frameView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addSubview(frameView);
    // Adding the subview only shows the frame; this call is what makes drawRect leave the 8-point
    // margin.
    setContentFrameView(frameView);
}
