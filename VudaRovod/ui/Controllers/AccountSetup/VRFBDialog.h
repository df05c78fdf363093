// The service's own login dialog for the outside login service: on the large screen it is 400
// points wide in landscape and, instead of stretching its web view over the keyboard, moves 150
// points towards the top of the dashboard while the keyboard shows. The account screens open it.
#pragma once

#include "FBLink/Dialogs/FBLoginDialog.h"

class VRFBDialog : public FBLoginDialog {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kLandscapeWidth = 400;
    static constexpr double kKeyboardMove = 150;

    explicit VRFBDialog(FBSession* session = nullptr) : FBLoginDialog(session) {}

    // Shows the dialog (over the host's window; the view is not used) and, in landscape on the
    // large screen, narrows it to 400 points (50 points further right in orientation 3).
    void showInView(platform::ui::View* view);
    // Moves the dialog 150 points towards the dashboard's top (up) or back, animated; only on the
    // large screen.
    void moveUp(bool up);
    // Where the dialog moves for the dashboard orientation: (dx, dy) for a move up.
    static platform::ui::Point moveFor(int dashboardOrientation);

protected:
    void keyboardWillShow(const platform::Notification& notification) override;
    void keyboardWillHide(const platform::Notification& notification) override;
};
