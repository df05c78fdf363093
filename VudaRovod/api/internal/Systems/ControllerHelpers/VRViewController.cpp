// The plain screens' base.
#include "ControllerHelpers/VRViewController.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerHelpers/VRViewHelper.h"
#include "Session/VRByName.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Gives screens their loading overlays, tab badge, orientation rule and page context. The work
// sits in static functions that take any screen, and the member functions pass themselves to them,
// so screens with another base get the same behaviour. There are two separate overlays: one
// belongs to the navigation controller and is shared by its screens, the other carries a message
// and is held by this screen. Both actions registered here concern the shared one.
const ClassInfo& VRViewController::staticClass()
{
    return defineClassOnce<VRViewController, ViewController>("VRViewController", [](ClassInfo& cls) {
        cls.action<&VRViewController::showLoadingScreen>("showLoadingScreen");
        cls.action<&VRViewController::hideLoadingScreen>("hideLoadingScreen");
    });
}

VRViewController::~VRViewController() = default;

bool VRViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return isDashboardOrientation(orientation);
}

bool VRViewController::isDashboardOrientation(InterfaceOrientation orientation)
{
    return orientation == VRDashboardScreen::dashboardOrientation();
}

VRNavigationController* VRViewController::dashboardNavigationController() const
{
    return dynamic_cast<VRNavigationController*>(navigationController());
}

void VRViewController::setBadgeValue(const std::string& value)
{
    setBadgeValueOf(*this, value);
}

void VRViewController::setBadgeValueOf(ViewController& screen, const std::string& value)
{
    if (NavigationController* nav = screen.navigationController()) {
        // Inside a navigation controller the badge goes to that controller, not to the screen, and
        // the screen's own tab is left alone.
        VRTabBarCategory::setBadgeValue(*nav, value);
        return;
    }
    VRTabBarCategory::setBadgeValue(screen, value);
}

void VRViewController::showLoadingScreen()
{
    showLoadingScreenOf(*this);
}

void VRViewController::hideLoadingScreen()
{
    hideLoadingScreenOf(*this);
}

void VRViewController::showLoadingScreenOf(const ViewController& screen)
{
    // A plain navigation controller fails the cast just as a missing one does, and the call then
    // does nothing.
    if (auto* nav = dynamic_cast<VRNavigationController*>(screen.navigationController()))
        nav->showLoadingIndicator();
}

void VRViewController::hideLoadingScreenOf(const ViewController& screen)
{
    if (auto* nav = dynamic_cast<VRNavigationController*>(screen.navigationController()))
        nav->hideLoadingIndicator();
}

void VRViewController::showLoadingScreenWithMessage(const std::string& message)
{
    // The old overlay has to be hidden while it is still held, since the next assignment drops
    // this screen's reference to it.
    if (mLoadingScreen)
        mLoadingScreen->hide();
    mLoadingScreen = VRLoadingController::loadingControllerWithText(message);
    if (mLoadingScreen) {
        View* overlay = mLoadingScreen->view();
        // The overlay takes the view's bounds, not its frame, because a subview is placed in its
        // parent's own coordinates.
        overlay->setFrame(view()->bounds());
        view()->addSubview(overlay);
        mLoadingScreen->showLoadingScreen(false);
    }
}

void VRViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (ScrollView* scroll = VRViewHelper::findFirstScrollView(view())) {
        Size size = VRViewHelper::sizeThatFitsTight(scroll);
        // The margin is added to the height alone: content whose lowest edge is at 470 points
        // gives a scrollable height of 480.
        size.height += kScrollContentMargin;
        scroll->setContentSize(size);
    }
}

void VRViewController::viewWillDisappear(bool bAnimated)
{
    ViewController::viewWillDisappear(bAnimated);
    // The shared overlay outlives this screen, so it would stay over the next one if it were not
    // hidden here. The message overlay is not touched.
    hideLoadingScreen();
}

bool VRViewController::isCurrentlyInIntroFlow() const
{
    NavigationController* nav = navigationController();
    // The null test matters: without it, a screen with no navigation controller would match when
    // no intro is running and both pointers are null.
    return nav != nullptr && nav == VRDashboardScreen::activeIntroNavigationController();
}

Object* VRViewController::getPageContextUser() const
{
    return pageContextOf(*this, "currentUser");
}

Object* VRViewController::pageContextOf(const ViewController& screen, const char* query)
{
    NavigationController* nav = screen.navigationController();
    if (!VRByName::isKindOf(nav, "VRFramedNavigationController"))
        return nullptr;
    const Selector selector = Selector::named(query);
    // A frame that does not answer the query gives null, the same as being outside a frame, so
    // callers cannot tell the two apart.
    if (!nav->respondsTo(selector))
        return nullptr;
    Ref<Object> context = nav->perform(selector);
    return context.get();  // the navigation controller keeps it
}

namespace {
// Registered before main: interface files and screens opened by name may name the class.
const bool s_bVRViewControllerRegistered = (VRViewController::staticClass(), true);
} // namespace
