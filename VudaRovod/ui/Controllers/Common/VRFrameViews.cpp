// The content frame, the page wrapper and the banner frame.
#include "Common/VRFrameViews.h"

#include "Common/VRBannerCell.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "CustomViews/VRColors.h"
#include "ImageManagement/VRImageLoader.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Properties.h"
#include "ui/ScrollView.h"

using namespace platform;
using namespace platform::ui;

// Draws the dashboard's border picture around a page and keeps the page's own view inside it. The
// wrapper places its wrapped view by the insets whenever its frame or insets change, unless a
// delegate takes over after a frame change. The banner frame joins the two: it puts a cell in a
// wrapper, lays a square-cornered frame picture over it and passes its own size on to the wrapper.
const ClassInfo& VRContentFrameView::staticClass()
{
    return defineClassOnce<VRContentFrameView, ImageView>("VRContentFrameView", [](ClassInfo& cls) {
        addSetter(cls, "setRoundedCorners:", &VRContentFrameView::setRoundedCorners);
    });
}

VRContentFrameView::VRContentFrameView()
{
    setRoundedCorners(VRDashboardScreen::isLargeScreen());
    setContentMode(ContentMode::ScaleToFill);
    setUserInteractionEnabled(false);
}

void VRContentFrameView::applyInterfaceDefaults()
{
    ImageView::applyInterfaceDefaults();
    // Repeats the constructor's settings after the base's defaults, so a frame from an interface
    // file ends up like one made in code.
    setRoundedCorners(VRDashboardScreen::isLargeScreen());
    setContentMode(ContentMode::ScaleToFill);
    setUserInteractionEnabled(false);
}

void VRContentFrameView::setRoundedCorners(bool bRounded)
{
    mRoundedCorners = bRounded;
    Ref<Image> image = VRImageLoader::loadImage(bRounded ? "VRContentFrameBorderRound.png" : "VRContentFrameBorder.png");
    // The caps keep the outer 25 points unstretched, so the border and corners hold their shape. A
    // picture that fails to load clears the image.
    setImage(image ? image->stretchable(kCap, kCap) : nullptr);
}

VREdgeInsets VRContentFrameView::getContentInsets()
{
    return {8, 6, VRDashboardScreen::isLargeScreen() ? 0.0 : 8.0, 6};
}

void VRContentFrameView::layoutSubviews()
{
    ImageView::layoutSubviews();
    View* parent = superview();
    const Rect own = frame();
    // Without a superview this is 0, and the test below then stops before it touches the null
    // parent.
    const double below = parent != nullptr ? parent->bounds().size.height - (own.origin.y + own.size.height) : 0.0;
    if (below <= 0 || parent->backgroundColour().a <= 0) {
        if (mGroundBelow)
            mGroundBelow->removeFromSuperview();
        mGroundBelow = nullptr;
        return;
    }
    if (!mGroundBelow) {
        mGroundBelow = View::make<View>({});
        mGroundBelow->setUserInteractionEnabled(false);
        addSubview(mGroundBelow.get());
    }
    // The frame picture's own border colour: the frame reads as reaching the superview's bottom,
    // as it does where it covers the whole dashboard, not as ending over a strip of other ground.
    mGroundBelow->setBackgroundColour(VRColors::darkGreen());
    // In the frame's own coordinates, so the negated x leads back to the superview's left edge. A
    // frame at (10, 20), 400 high, in a superview 480 by 460 leaves 40 below and gets a strip at
    // (-10, 400), 480 by 40.
    mGroundBelow->setFrame({-own.origin.x, own.size.height, parent->bounds().size.width, below});
}

const ClassInfo& VRFramedContentWrapperView::staticClass()
{
    return defineClassOnce<VRFramedContentWrapperView, View>("VRFramedContentWrapperView", [](ClassInfo& cls) {
        // The table screens find their own view inside the wrapper by name.
        cls.addAction(Selector::named("wrappedView"), [](Object& self, Object*, Object*) {
            return Ref<Object>(static_cast<VRFramedContentWrapperView&>(self).wrappedView());
        });
    });
}

Ref<VRFramedContentWrapperView> VRFramedContentWrapperView::initWithWrappedView(View* wrapped)
{
    Ref<VRFramedContentWrapperView> wrapper = makeRef<VRFramedContentWrapperView>();
    wrapper->View::setFrame(wrapped != nullptr ? wrapped->frame() : Rect{});
    wrapper->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    wrapper->mWrappedView.reset(wrapped);
    if (wrapped != nullptr) {
        // The wrapper does the placing itself; automatic resizing as well would change the size a
        // second time.
        wrapped->setAutoresizingMask(0);
        wrapper->addSubview(wrapped);
    }
    wrapper->replace();
    return wrapper;
}

void VRFramedContentWrapperView::setContentInsets(const VREdgeInsets& insets)
{
    mContentInsets = insets;
    replace();
}

void VRFramedContentWrapperView::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    // A delegate that returns true is expected to have called setContentInsets, which places the
    // wrapped view itself.
    if (mDelegate == nullptr || !mDelegate->frameWasSet(*this))
        replace();
}

void VRFramedContentWrapperView::replace()
{
    if (!mWrappedView)
        return;
    const Rect b = bounds();
    const VREdgeInsets& in = mContentInsets;
    // For a wrapper 320 by 400 with insets 8, 6, 8, 6 the view lands at (6, 8), 308 by 384.
    mWrappedView->setFrame({in.left, in.top, b.size.width - in.left - in.right, b.size.height - in.top - in.bottom});
    // The content is made as wide as the view, so a page does not scroll sideways; its height is
    // kept.
    if (auto* scroll = dynamic_cast<ScrollView*>(mWrappedView.get()))
        scroll->setContentSize({mWrappedView->frame().size.width, scroll->contentSize().height});
}

const ClassInfo& VRBannerFrame::staticClass()
{
    return defineClassOnce<VRBannerFrame, View>("VRBannerFrame");
}

void VRBannerFrame::applyInterfaceDefaults()
{
    View::applyInterfaceDefaults();
    addFrameView();
}

void VRBannerFrame::addFrameView()
{
    // Called from both the interface defaults and setBannerSubview, so a strip made in code gets
    // its frame too, and just one.
    if (mFrameView)
        return;
    mFrameView = View::make<VRContentFrameView>(bounds());
    // Overrides the constructor, which rounds the corners on a large screen.
    mFrameView->setRoundedCorners(false);
    mFrameView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addSubview(mFrameView.get());
}

void VRBannerFrame::setBannerSubview(VRBannerCell* cell)
{
    addFrameView();
    if (mBannerSubview)
        mBannerSubview->removeFromSuperview();
    if (mWrapperView)
        mWrapperView->removeFromSuperview();
    mWrapperView = nullptr;
    mBannerSubview.reset(cell);
    if (cell == nullptr)
        return;
    const Rect b = bounds();
    cell->setFrame({0, 0, b.size.width, b.size.height});
    mWrapperView = VRFramedContentWrapperView::initWithWrappedView(cell);
    mWrapperView->setFrame({0, 0, b.size.width, b.size.height});
    addSubview(mWrapperView.get());
    // Puts the cell under the frame picture, so the border is drawn over its edges. The picture
    // takes no touches, so they still reach the cell.
    sendSubviewToBack(mWrapperView.get());
    mWrapperView->setContentInsets(VRContentFrameView::getContentInsets());
}

void VRBannerFrame::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    // Resizing the wrapper places the cell within the insets again; the frame picture follows by
    // its autoresizing mask.
    if (mWrapperView)
        mWrapperView->setFrame({0, 0, frame.size.width, frame.size.height});
}

namespace {
// Registered before main: interface files name them.
const bool s_bVRFrameViewsRegistered = (VRContentFrameView::staticClass(), VRFramedContentWrapperView::staticClass(),
                            VRBannerFrame::staticClass(), true);
} // namespace
