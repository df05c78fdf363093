// Tap catchers.
#include "CustomViews/VRTouchReceiverView.h"

#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRTouchReceiverView::staticClass()
{
    static const ClassInfo& s_class = *[] {
        ClassInfo* cls = ClassInfo::define<VRTouchReceiverView>("VRTouchReceiverView", View::staticClass());
        cls->action<&VRTouchReceiverView::setDelegate>("setDelegate:");
        return cls;
    }();
    return s_class;
}

namespace {
// Registered before main: interface files name the class.
const bool s_bRegistered = (VRTouchReceiverView::staticClass(), true);
} // namespace

void VRTouchReceiverView::touchesEnded(const TouchList& touches)
{
    (void)s_bRegistered;
    if (touches.size() != 1 || touches.front()->tapCount() != 1 || mDelegate == nullptr)
        return;
    const Selector tapped = Selector::named("touchReceiverWasTapped:");
    if (mDelegate->respondsTo(tapped))
        mDelegate->perform(tapped, this);
}
