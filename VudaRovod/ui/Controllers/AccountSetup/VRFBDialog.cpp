// The service's login dialog for the outside login service.
#include "AccountSetup/VRFBDialog.h"

#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "ui/Animation.h"

// Adapts the login dialog to a dashboard that can be turned on the large screen. The shift for the
// keyboard is looked up per orientation and added to the centre, then subtracted when the keyboard
// hides; small screens keep the inherited keyboard handling.
const platform::ClassInfo& VRFBDialog::staticClass()
{
    return platform::defineClassOnce<VRFBDialog, FBLoginDialog>("VRFBDialog");
}

void VRFBDialog::showInView(platform::ui::View*)
{
    platform::Ref<VRFBDialog> keep(this);
    show();
    // The size is changed after show(), so it applies on top of the layout that show() made.
    if (VudaRovod::isLargeScreen() && VudaRovod::isInLandscapeModeOniPad()) {
        platform::ui::Rect box = bounds();
        box.size.width = kLandscapeWidth;
        setBounds(box);
        // The dialog is turned with the dashboard: its own width runs along the screen.
        platform::ui::Point centre = center();
        if (VudaRovod::getDashboardOrientation() == 3)
            centre.x += 50;
        setCenter(centre);
        setNeedsDisplay();
    }
}

platform::ui::Point VRFBDialog::moveFor(int dashboardOrientation)
{
    // The axis follows the turn of the dashboard: 1 and 2 move along y, 3 and 4 along x. An
    // unknown orientation does not move the dialog.
    switch (dashboardOrientation) {
    case 1: return {0, -kKeyboardMove};
    case 2: return {0, kKeyboardMove};
    case 3: return {kKeyboardMove, 0};
    case 4: return {-kKeyboardMove, 0};
    default: return {0, 0};
    }
}

void VRFBDialog::moveUp(bool up)
{
    const platform::ui::Point move = moveFor(VudaRovod::getDashboardOrientation());
    const double sign = up ? 1.0 : -1.0;
    platform::Ref<VRFBDialog> keep(this);
    platform::ui::Animator::animate(0.3, [this, move, sign] {
        // The move is relative, so every move up needs one back in the same orientation: in
        // orientation 3 a centre x of 200 goes to 350 and returns to 200.
        const platform::ui::Point centre = center();
        setCenter({centre.x + sign * move.x, centre.y + sign * move.y});
    });
}

void VRFBDialog::keyboardWillShow(const platform::Notification& notification)
{
    if (VudaRovod::isLargeScreen())
        moveUp(true);
    else
        FBLoginDialog::keyboardWillShow(notification);
}

void VRFBDialog::keyboardWillHide(const platform::Notification& notification)
{
    if (VudaRovod::isLargeScreen())
        moveUp(false);
    else
        FBLoginDialog::keyboardWillHide(notification);
}
