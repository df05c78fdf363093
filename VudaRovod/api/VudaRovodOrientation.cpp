// The facade's screen queries and the dashboard's own orientation, independent of the game's.
#include "VudaRovod.h"

#include "VudaRovodUserState.h"

#include "device/ApplicationBadge.h"
#include "ui/Geometry.h"
#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace {

// Quarter turns clockwise from portrait: 1 none, 3 one, 2 two, 4 three (other values none).
int quarterTurns(int orientation)
{
    switch (orientation) {
    case 3: return 1;
    case 2: return 2;
    case 4: return 3;
    default: return 0;
    }
}

} // namespace

bool VudaRovod::isLargeScreen()
{
    // The limit is inclusive: a screen 768 wide is large, one 320 wide is not.
    return platform::ui::Screen::main().bounds().maxX() >= 768.0;
}

bool VudaRovod::isInLandscapeMode()
{
    // A large screen counts as landscape whatever its orientation. With orientation 1 it answers
    // true here, but false in isInLandscapeModeOniPad(), which looks at the orientation alone.
    return isLargeScreen() || platform::ui::isLandscapeNumber(getDashboardOrientation());
}

bool VudaRovod::isInLandscapeModeOniPad()
{
    return platform::ui::isLandscapeNumber(getDashboardOrientation());
}

int VudaRovod::getDashboardOrientation()
{
    const VudaRovodUserState* state = VudaRovodUserState::current();
    // Without a user state the answer is 1, portrait.
    return state != nullptr ? state->m_nDashboardOrientation : 1;
}

platform::ui::Rect VudaRovod::getDashboardBounds()
{
    if (isLargeScreen())
        return {3, 3, 640, 480};
    platform::ui::Rect bounds = platform::ui::Screen::main().bounds();
    // Large screens have already returned, so only the orientation decides here: a 320 by 480
    // screen becomes 480 by 320 in landscape.
    if (isInLandscapeMode())
        std::swap(bounds.size.width, bounds.size.height);
    return bounds;
}

void VudaRovod::setDashboardOrientation(int orientation)
{
    VudaRovodUserState* state = VudaRovodUserState::current();
    if (state == nullptr || state->m_nDashboardOrientation == orientation)
        return;
    const bool showing = isShowingFullScreen();
    if (showing && !isLargeScreen())
        return;  // an open phone dashboard keeps its orientation
    // Told before the field changes, because the old orientation is read from it; during the call
    // getDashboardOrientation() still answers the old value.
    if (showing)
        installedScreens().rotateDashboard(state->m_nDashboardOrientation, orientation);
    state->m_nDashboardOrientation = orientation;
}

void VudaRovod::transformView(platform::ui::View& view, int orientation)
{
    // A window laid out in landscape already stands a quarter turn from portrait.
    const auto* window = dynamic_cast<const platform::ui::Window*>(findTopApplicationWindow());
    const bool bLandscapeWindow = window != nullptr && window->orientation() == platform::ui::InterfaceOrientation::Landscape;
    platform::ui::AffineTransform transform;  // identity: no turn
    // Adding 4 keeps the left side of % from going negative, which would match no case. Portrait
    // in a landscape window gives 0 - 1 + 4 = 3, a turn of -90 degrees; orientation 4 there gives
    // 6 % 4 = 2, a half turn.
    switch ((quarterTurns(orientation) - (bLandscapeWindow ? 1 : 0) + 4) % 4) {
    case 1: transform = {0, 1, -1, 0, 0, 0}; break;   // +90 degrees
    case 3: transform = {0, -1, 1, 0, 0, 0}; break;   // -90 degrees
    case 2: transform = {-1, 0, 0, -1, 0, 0}; break;  // 180 degrees
    default: break;
    }
    view.setTransform(transform);
    const platform::ui::Rect screen = platform::ui::Screen::main().bounds();
    // Bounds are in the view's own coordinates, before the turn, so a landscape view swaps the
    // screen's sides.
    if (platform::ui::isLandscapeNumber(orientation))
        view.setBounds({0, 0, screen.size.height, screen.size.width});
    else
        view.setBounds({0, 0, screen.size.width, screen.size.height});
    // The centre follows the window's bounds, or the screen's when no window was found.
    const platform::ui::Rect area = window != nullptr ? window->bounds() : screen;
    view.setCenter({area.midX(), area.midY()});
}

void VudaRovod::transformViewToDashboardOrientation(platform::ui::View& view)
{
    transformView(view, getDashboardOrientation());
}

void VudaRovod::updateApplicationBadge()
{
    platform::ApplicationBadge::setNumber(unviewedChallengesCount());
}
