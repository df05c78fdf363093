// Two-state switches.
#include "CustomViews/VRToggleControl.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"

using namespace platform;
using namespace platform::ui;

// Keeps one left/right flag and draws the picture that belongs to it. A tap and a call by name
// both end in setLeftSelected, the one place that changes the flag after construction, so redraw
// and notification cannot drift apart. The class is registered with its setters' names so that
// interface files can create and fill it.
const ClassInfo& VRToggleControl::staticClass()
{
    return defineClassOnce<VRToggleControl, Control>("VRToggleControl", [](ClassInfo& cls) {
        addSetter(cls, "setImageForLeftSelected:", &VRToggleControl::setImageForLeftSelected);
        addSetter(cls, "setImageForRightSelected:", &VRToggleControl::setImageForRightSelected);
        addSetter(cls, "setLeftSelected:", &VRToggleControl::setLeftSelected);
    });
}

namespace {
// Registered before main: interface files name the class.
const bool s_bVRToggleControlRegistered = (VRToggleControl::staticClass(), true);
} // namespace

VRToggleControl::VRToggleControl()
{
    (void)s_bVRToggleControlRegistered;
    // A picture is drawn at its own size and may leave part of the view uncovered.
    setOpaque(false);
}

// There is no test for an unchanged value: setting the same state again still notifies. The flag
// is stored first, so a handler that reads isLeftSelected() gets the new state.
void VRToggleControl::setLeftSelected(bool bLeft)
{
    mIsLeftSelected = bLeft;
    setNeedsDisplay();
    sendActionsForControlEvents(ValueChanged);
}

void VRToggleControl::setImageForLeftSelected(const Ref<Image>& image)
{
    mImageLeftSelected = image;
    setNeedsDisplay();
}

void VRToggleControl::setImageForRightSelected(const Ref<Image>& image)
{
    mImageRightSelected = image;
    setNeedsDisplay();
}

void VRToggleControl::drawRect(GraphicsContext& context, const Rect&)
{
    // With no picture for the current state nothing is drawn.
    if (const Image* image = mIsLeftSelected ? mImageLeftSelected.get() : mImageRightSelected.get())
        context.drawImage(*image, {{0, 0}, image->size()});
}

void VRToggleControl::touchesEnded(const TouchList& touches)
{
    // Worked out before the base class handles the end of the touch, because that handling may
    // reset the tracking state read here.
    const bool bTap = touches.size() == 1 && touches.front()->tapCount() == 1 && isTracking() && isTouchInside();
    Control::touchesEnded(touches);
    if (bTap)
        setLeftSelected(!mIsLeftSelected);
}
