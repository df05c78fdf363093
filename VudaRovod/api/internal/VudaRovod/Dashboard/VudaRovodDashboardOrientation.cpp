// The open dashboard turning with the dashboard orientation: only on a large screen (an open
// phone dashboard keeps its orientation), the status bar first, then the root view inside a named
// animation of a quarter or half turn's length, and the change posted.
#include "Dashboard/VudaRovodDashboard.h"

#include "ui/Animation.h"
#include "ui/StatusBar.h"

void VudaRovodDashboard::rotateDashboard(int fromOrientation, int toOrientation)
{
    if (auto* window = dynamic_cast<platform::ui::Window*>(VudaRovod::findTopApplicationWindow()))
        window->statusBar().setStatusBarOrientation(*window, toOrientation, true);
    platform::ui::ViewController* root = rootController();
    if (!VudaRovod::isLargeScreen() || root == nullptr)
        return;
    const platform::Ref<platform::ui::ViewController> keep(root);
    platform::ui::Animator& animator = platform::ui::Animator::shared();
    animator.beginAnimations(kRotateAnimation);
    const bool bQuarterTurn =
        platform::ui::isLandscapeNumber(fromOrientation) != platform::ui::isLandscapeNumber(toOrientation);
    animator.setAnimationDuration(bQuarterTurn ? kQuarterTurnSeconds : kHalfTurnSeconds);
    VudaRovod::transformView(*root->view(), toOrientation);
    VudaRovod::postDashboardOrientationChanged(toOrientation, fromOrientation);
    animator.commitAnimations();
}
