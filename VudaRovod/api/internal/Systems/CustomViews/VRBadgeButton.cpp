// Buttons with a badge.
#include "CustomViews/VRBadgeButton.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Keeps a separately placed badge travelling with its button. The setBadgeView: action hands the
// badge over, awakeFromNib measures the distance between the two origins and sets mAwaken, and
// from then on a change of frame, centre or layout ends in placeBadge, which restores that
// distance. The badge is a sibling in the button's superview, not a subview, so both frames must
// be in the same coordinates.
const ClassInfo& VRBadgeButton::staticClass()
{
    return defineClassOnce<VRBadgeButton, Button>("VRBadgeButton", [](ClassInfo& cls) {
        cls.action<&VRBadgeButton::setBadgeView>("setBadgeView:");
    });
}

namespace {
// Registered before main: interface files name the class.
const bool s_bVRBadgeButtonRegistered = (VRBadgeButton::staticClass(), true);
} // namespace

void VRBadgeButton::setBadgeView(VRBadgeView* badge)
{
    (void)s_bVRBadgeButtonRegistered;
    mBadgeView.reset(badge);
}

void VRBadgeButton::setBadgeNumber(int number)
{
    if (mBadgeView)
        mBadgeView->setValue(number);
}

void VRBadgeButton::setBadgeCount(uint64_t count)
{
    if (mBadgeView)
        mBadgeView->setCount(count);
}

uint64_t VRBadgeButton::badgeCount() const
{
    return mBadgeView ? mBadgeView->count() : 0;
}

int VRBadgeButton::badgeNumber() const
{
    return mBadgeView ? mBadgeView->value() : 0;
}

void VRBadgeButton::awakeFromNib()
{
    Button::awakeFromNib();
    if (mBadgeView) {
        const Point badge = mBadgeView->frame().origin;
        const Point button = frame().origin;
        // A badge at (90, 5) and a button at (20, 10) give (70, -5); moving the button to (50, 40)
        // then puts the badge at (120, 35).
        mBadgeOffset = {badge.x - button.x, badge.y - button.y};
    }
    mAwaken = true;
}

void VRBadgeButton::placeBadge()
{
    // Until awakeFromNib has measured the offset, moving the badge would destroy the laid-out
    // position it is measured from.
    if (!mAwaken || !mBadgeView)
        return;
    const Rect button = frame();
    mBadgeView->setFrame({{button.origin.x + mBadgeOffset.x, button.origin.y + mBadgeOffset.y}, mBadgeView->frame().size});
}

void VRBadgeButton::setFrame(const Rect& frame)
{
    Button::setFrame(frame);
    placeBadge();
}

void VRBadgeButton::setCenter(Point center)
{
    Button::setCenter(center);
    placeBadge();
}

void VRBadgeButton::layoutSubviews()
{
    Button::layoutSubviews();
    placeBadge();
}

void VRBadgeButton::didMoveToSuperview()
{
    Button::didMoveToSuperview();
    if (mBadgeView && superview() != nullptr && mBadgeView.get() != static_cast<View*>(this))
        superview()->insertSubviewAbove(mBadgeView.get(), this);
}
