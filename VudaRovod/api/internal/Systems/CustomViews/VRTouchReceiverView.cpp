// Tap catchers.
#include "CustomViews/VRTouchReceiverView.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Turns the end of a single tap into a message to a borrowed delegate, looked up by selector name
// at run time. The delegate can be set in code or, through the registered action, by name.
const ClassInfo& VRTouchReceiverView::staticClass()
{
    return defineClassOnce<VRTouchReceiverView, View>("VRTouchReceiverView", [](ClassInfo& cls) {
        cls.action<&VRTouchReceiverView::setDelegate>("setDelegate:");
    });
}

namespace {
// Registered before main: interface files name the class.
const bool s_bVRTouchReceiverViewRegistered = (VRTouchReceiverView::staticClass(), true);
} // namespace

void VRTouchReceiverView::touchesEnded(const TouchList& touches)
{
    (void)s_bVRTouchReceiverViewRegistered;
    // Two fingers, a double tap or a missing delegate end here silently.
    if (touches.size() != 1 || touches.front()->tapCount() != 1 || mDelegate == nullptr)
        return;
    const Selector tapped = Selector::named("touchReceiverWasTapped:");
    // The view passes itself, so one delegate can serve several receivers and tell them apart.
    if (mDelegate->respondsTo(tapped))
        mDelegate->perform(tapped, this);
}
