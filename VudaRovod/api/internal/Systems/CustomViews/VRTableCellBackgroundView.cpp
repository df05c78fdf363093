// Rounded cell backgrounds.
#include "CustomViews/VRTableCellBackgroundView.h"

#include "ImageManagement/VRImageLoader.h"
#include "objects/ClassDefinition.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <numbers>

using namespace platform;
using namespace platform::ui;

// Draws a cell's background picture clipped to a shape with rounded top corners, bottom corners,
// all four or none. The edge style picks the path in drawRect, and two helpers each trace half of
// the outline, meeting at the middles of the left and right sides. The setters store a value and
// ask for a redraw only when it changed, so setting the same value repeatedly costs no drawing.
const ClassInfo& VRTableCellBackgroundView::staticClass()
{
    return defineClassOnce<VRTableCellBackgroundView, View>("VRTableCellBackgroundView");
}

VRTableCellBackgroundView::VRTableCellBackgroundView()
{
    setBackgroundColour(Colour::clear());
    setOpaque(false);
}

Ref<VRTableCellBackgroundView> VRTableCellBackgroundView::initWithFrame(const Rect& frame, const std::string& imageName,
                                                                        int edgeStyle)
{
    Ref<VRTableCellBackgroundView> view = View::make<VRTableCellBackgroundView>(frame);
    // With an empty name the view starts without a picture and draws nothing until setImage
    // supplies one.
    if (!imageName.empty())
        view->mImage = VRImageLoader::loadImage(imageName);
    view->mEdgeStyle = edgeStyle;
    return view;
}

Ref<VRTableCellBackgroundView> VRTableCellBackgroundView::defaultBackgroundView()
{
    // The frame is empty, so the caller has to size the view before anything can show.
    return initWithFrame({}, "", kEdgeStyleNone);
}

void VRTableCellBackgroundView::setImage(const Ref<Image>& image)
{
    if (mImage == image)
        return;
    mImage = image;
    setNeedsDisplay();
}

void VRTableCellBackgroundView::setEdgeStyle(int edgeStyle)
{
    if (mEdgeStyle == edgeStyle)
        return;
    mEdgeStyle = edgeStyle;
    setNeedsDisplay();
}

void VRTableCellBackgroundView::setTileImage(bool bTile)
{
    if (mTileImage == bTile)
        return;
    mTileImage = bTile;
    setNeedsDisplay();
}

namespace {

constexpr double kPi = std::numbers::pi;

// From the left middle up round the top-left corner to the top middle, then round the top-right
// corner down to the right middle.
void roundedTop(GraphicsContext& c, const Rect& r, double radius)
{
    // Starts a new subpath, so this half must come first when both are used.
    c.moveTo({r.minX(), r.midY()});
    c.lineTo({r.minX(), r.minY() + radius});
    // For a 100 by 40 rectangle at (0, 0) and radius 10, this arc is centred on (10, 10) and runs
    // from (0, 10) to (10, 0). The next one runs from (90, 0) to (100, 10).
    c.addArc({r.minX() + radius, r.minY() + radius}, radius, kPi, 1.5 * kPi);
    c.lineTo({r.maxX() - radius, r.minY()});
    c.addArc({r.maxX() - radius, r.minY() + radius}, radius, 1.5 * kPi, 2 * kPi);
    c.lineTo({r.maxX(), r.midY()});
}

// From the right middle down round the bottom-right corner to the bottom middle, then round the
// bottom-left corner up to the left middle.
void roundedBottom(GraphicsContext& c, const Rect& r, double radius)
{
    // There is no moveTo here: the current point must already be at the right middle, or the
    // outline gets a stray edge. In the same example the path goes by (100, 30), (90, 40), (10,
    // 40) and (0, 30) to end at (0, 20).
    c.lineTo({r.maxX(), r.maxY() - radius});
    c.addArc({r.maxX() - radius, r.maxY() - radius}, radius, 0, 0.5 * kPi);
    c.lineTo({r.minX() + radius, r.maxY()});
    c.addArc({r.minX() + radius, r.maxY() - radius}, radius, 0.5 * kPi, kPi);
    c.lineTo({r.minX(), r.midY()});
}

} // namespace

void VRTableCellBackgroundView::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect r = bounds();
    // A corner never takes more than half a side.
    const double radius = std::min({kCornerRadius, r.size.width / 2, r.size.height / 2});
    // Saved before any clip is set, so that the restore below removes it whichever case ran.
    context.save();
    switch (mEdgeStyle) {
    case kEdgeStyleTop:
        context.beginPath();
        roundedTop(context, r, radius);
        // Continues from the right middle through two square bottom corners; closing the path then
        // draws the left side up to its start.
        context.lineTo({r.maxX(), r.maxY()});
        context.lineTo({r.minX(), r.maxY()});
        context.closePath();
        context.clipToPath();
        break;
    case kEdgeStyleBottom:
        context.beginPath();
        // Goes round the square top corners to the right middle, where roundedBottom has to begin.
        context.moveTo({r.minX(), r.midY()});
        context.lineTo({r.minX(), r.minY()});
        context.lineTo({r.maxX(), r.minY()});
        context.lineTo({r.maxX(), r.midY()});
        roundedBottom(context, r, radius);
        context.closePath();
        context.clipToPath();
        break;
    case kEdgeStyleAll:
        context.beginPath();
        roundedTop(context, r, radius);
        // Picks up exactly where roundedTop ended, so the two halves form one outline.
        roundedBottom(context, r, radius);
        context.closePath();
        context.clipToPath();
        break;
    // Other styles add no clip, and the picture fills the whole rectangle.
    default:
        break;
    }
    // Tiling repeats the picture across the bounds, while stretching fits a single copy to them;
    // the clip shapes both alike.
    if (mImage)
        context.drawImage(*mImage, r, mTileImage ? ImageFit::Tile : ImageFit::Stretch);
    context.restore();
}

namespace {
// Registered before main: interface files may name the class.
const bool s_bVRTableCellBackgroundViewRegistered = (VRTableCellBackgroundView::staticClass(), true);
} // namespace
