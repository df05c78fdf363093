// Rounded boxes.
#include "CustomViews/VRRoundedRectView.h"

#include "ImageManagement/VRImageLoader.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/GraphicsContext.h"

using namespace platform;
using namespace platform::ui;

// Draws a translucent box with rounded corners and a border picture on top. The colour given to
// setBackgroundColour is kept aside as the fill for drawRect, while the real background stays
// clear, since a filled background would show in the corners.
const ClassInfo& VRRoundedRectView::staticClass()
{
    return defineClassOnce<VRRoundedRectView, View>("VRRoundedRectView");
}

namespace {
// Registered before main: interface files name the class.
const bool s_bVRRoundedRectViewRegistered = (VRRoundedRectView::staticClass(), true);
} // namespace

VRRoundedRectView::VRRoundedRectView() : mBackgroundColor(Colour::black().withAlpha(0.4))
{
    (void)s_bVRRoundedRectViewRegistered;
    // Names the base version on purpose: the override would store clear as the fill and lose the
    // black.
    View::setBackgroundColour(Colour::clear());
    setOpaque(false);
    if (Ref<Image> border = VRImageLoader::loadImage("VRRoundedRectBorder.png"))
        mRoundedRect = border->stretchable(10, 10);
}

void VRRoundedRectView::applyInterfaceDefaults()
{
    // Also goes to the base, so the stored fill colour survives.
    View::setBackgroundColour(Colour::clear());
    setOpaque(false);
}

void VRRoundedRectView::setBackgroundColour(const Colour& colour)
{
    mBackgroundColor = colour;
    View::setBackgroundColour(Colour::clear());
    setNeedsDisplay();
}

void VRRoundedRectView::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    context.save();
    context.beginPath();
    context.addRoundedRect(b, kCornerRadius);
    context.clipToPath();
    context.setFillColour(mBackgroundColor);
    context.fillRect(b);
    context.restore();
    // Drawn after the restore, so the rounded clip does not cut the border.
    if (mRoundedRect)
        context.drawImage(*mRoundedRect, b, ImageFit::Stretch);
}
