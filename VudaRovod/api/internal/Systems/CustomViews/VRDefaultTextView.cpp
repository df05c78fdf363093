// Framed text views.
#include "CustomViews/VRDefaultTextView.h"

#include "ImageManagement/VRImageLoader.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Draws a frame picture behind a text view by keeping an image view just below it in the same
// superview. Entering a superview creates the picture's view, geometry setters move it along, and
// leaving or destruction removes it.
const ClassInfo& VRDefaultTextView::staticClass()
{
    return defineClassOnce<VRDefaultTextView, TextView>("VRDefaultTextView");
}

namespace {
// Registered before main: interface files name the class.
const bool s_bVRDefaultTextViewRegistered = (VRDefaultTextView::staticClass(), true);
} // namespace

VRDefaultTextView::~VRDefaultTextView()
{
    if (mBgView)
        mBgView->removeFromSuperview();
}

void VRDefaultTextView::followFrame()
{
    if (mBgView)
        mBgView->setFrame(frame());
}

void VRDefaultTextView::setFrame(const Rect& frame)
{
    TextView::setFrame(frame);
    followFrame();
}

void VRDefaultTextView::setCenter(Point center)
{
    TextView::setCenter(center);
    followFrame();
}

void VRDefaultTextView::setBounds(const Rect& bounds)
{
    TextView::setBounds(bounds);
    followFrame();
}

void VRDefaultTextView::willMoveToSuperview(View* newSuperview)
{
    TextView::willMoveToSuperview(newSuperview);
    // The picture belongs to the old superview, so it is dropped and didMoveToSuperview can make
    // one for the new parent.
    if (mBgView && mBgView->superview() != newSuperview) {
        mBgView->removeFromSuperview();
        mBgView = nullptr;
    }
}

void VRDefaultTextView::didMoveToSuperview()
{
    (void)s_bVRDefaultTextViewRegistered;
    TextView::didMoveToSuperview();
    View* parent = superview();
    // An existing picture is kept, so a repeated call does not stack a second one.
    if (parent == nullptr || mBgView)
        return;
    mBgView = View::make<ImageView>(frame());
    // If the picture fails to load, the image view is still inserted, without an image.
    if (Ref<Image> picture = VRImageLoader::loadImage("VRTextViewFrame.png"))
        mBgView->setImage(picture->stretchable(7, 7));
    mBgView->setContentMode(ContentMode::ScaleToFill);
    parent->insertSubviewBelow(mBgView.get(), this);
}
