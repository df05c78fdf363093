// The plain screens' base.
#include "ControllerHelpers/VRViewController.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerHelpers/VRViewHelper.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRViewController::staticClass()
{
    static const ClassInfo& s_class = *[] {
        ClassInfo* cls = ClassInfo::define<VRViewController>("VRViewController", ViewController::staticClass());
        cls->action<&VRViewController::showLoadingScreen>("showLoadingScreen");
        cls->action<&VRViewController::hideLoadingScreen>("hideLoadingScreen");
        return cls;
    }();
    return s_class;
}

VRViewController::~VRViewController() = default;

bool VRViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return orientation == VRDashboardScreen::dashboardOrientation();
}

VRNavigationController* VRViewController::dashboardNavigationController() const
{
    return dynamic_cast<VRNavigationController*>(navigationController());
}

void VRViewController::setBadgeValue(const std::string& value)
{
    if (NavigationController* nav = navigationController()) {
        VRTabBarCategory::setBadgeValue(*nav, value);
        return;
    }
    VRTabBarCategory::setBadgeValue(*this, value);
}

void VRViewController::showLoadingScreen()
{
    if (VRNavigationController* nav = dashboardNavigationController())
        nav->showLoadingIndicator();
}

void VRViewController::hideLoadingScreen()
{
    if (VRNavigationController* nav = dashboardNavigationController())
        nav->hideLoadingIndicator();
}

void VRViewController::showLoadingScreenWithMessage(const std::string& message)
{
    if (mLoadingScreen)
        mLoadingScreen->hide();
    mLoadingScreen = VRLoadingController::loadingControllerWithText(message);
    if (mLoadingScreen) {
        View* overlay = mLoadingScreen->view();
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
        size.height += kScrollContentMargin;
        scroll->setContentSize(size);
    }
}

void VRViewController::viewWillDisappear(bool bAnimated)
{
    ViewController::viewWillDisappear(bAnimated);
    hideLoadingScreen();
}

bool VRViewController::isCurrentlyInIntroFlow() const
{
    NavigationController* nav = navigationController();
    return nav != nullptr && nav == VRDashboardScreen::activeIntroNavigationController();
}

Object* VRViewController::getPageContextUser() const
{
    NavigationController* nav = navigationController();
    const ClassInfo* framed = ClassRegistry::instance().find("VRFramedNavigationController");
    if (nav == nullptr || framed == nullptr || !nav->isKindOf(*framed))
        return nullptr;
    const Selector currentUser = Selector::named("currentUser");
    if (!nav->respondsTo(currentUser))
        return nullptr;
    Ref<Object> user = nav->perform(currentUser);
    return user.get();  // the navigation controller keeps it
}

namespace {
// Registered before main: interface files and screens opened by name may name the class.
const bool s_bVRViewControllerRegistered = (VRViewController::staticClass(), true);
} // namespace
