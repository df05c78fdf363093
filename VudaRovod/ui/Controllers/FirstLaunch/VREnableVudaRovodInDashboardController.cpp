// The service-not-enabled page.
#include "FirstLaunch/VREnableVudaRovodInDashboardController.h"

#include "FirstLaunch/VRFirstLaunchFlow.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "ClientApplication/VRGameProfilePageInfo.h"
#include "Session/VRByName.h"
#include "TabBar/VRTabBarController.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Offers two ways on from a dashboard without the service: enabling it, or browsing leaderboards.
// Enabling records the approval, presents the account modal and waits for its callback, which
// reloads the dashboard's tabs. Error screens are off from the click until that callback, so the
// two methods belong together. The leaderboards list is loaded and set up by name, then pushed on
// this page's own navigation controller.
const ClassInfo& VREnableVudaRovodInDashboardController::staticClass()
{
    return defineClassOnce<VREnableVudaRovodInDashboardController, VRViewController>(
        "VREnableVudaRovodInDashboardController", [](ClassInfo& cls) {
            cls.action<&VREnableVudaRovodInDashboardController::setAppNameLabel>("setAppNameLabel:");
            cls.action<&VREnableVudaRovodInDashboardController::setEnableVudaRovodButton>("setEnableVudaRovodButton:");
            cls.action<&VREnableVudaRovodInDashboardController::setLeaderboardsButton>("setLeaderboardsButton:");
            cls.action<&VREnableVudaRovodInDashboardController::clickedEnableVudaRovod>("clickedEnableVudaRovod");
            cls.action<&VREnableVudaRovodInDashboardController::_switchToOnlineMode>("_switchToOnlineMode:");
            cls.action<&VREnableVudaRovodInDashboardController::clickedLeaderboards>("clickedLeaderboards");
        });
}

void VREnableVudaRovodInDashboardController::viewDidLoad()
{
    VRViewController::viewDidLoad();
    if (mAppNameLabel)
        mAppNameLabel->setText(VRFirstLaunchFlow::withDisplayName(kAppNameFormat));
}

void VREnableVudaRovodInDashboardController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    const Ref<VRGameProfilePageInfo> info = VudaRovod::localGameProfileInfo();
    // Missing profile information counts as having no leaderboards. The layout stays as it is when
    // there are leaderboards or when either button is not connected.
    if ((info && info->m_bHasLeaderboards) || !mLeaderboardsButton || !mEnableButton)
        return;
    mLeaderboardsButton->setHidden(true);
    const Rect enable = mEnableButton->frame();
    const Rect boards = mLeaderboardsButton->frame();
    const double centreX = ((enable.origin.x + enable.size.width / 2) + (boards.origin.x + boards.size.width / 2)) / 2;
    const double centreY = boards.origin.y + boards.size.height / 2;
    // A frame starts at its top left corner, so half the size comes off the centre: a centre of
    // 150 and a width of 100 give x = 100. The size is kept.
    mEnableButton->setFrame({centreX - enable.size.width / 2, centreY - enable.size.height / 2, enable.size.width, enable.size.height});
}

void VREnableVudaRovodInDashboardController::clickedEnableVudaRovod()
{
    VudaRovod::allowErrorScreens(false);
    // The approval is recorded before the modal appears, not when it completes.
    VudaRovod::setUserApprovedVarod();
    VudaRovod::presentConfirmAccountModal(VRDelegate(this, Selector::named("_switchToOnlineMode:")), true);
}

void VREnableVudaRovodInDashboardController::_switchToOnlineMode(Object*)
{
    VudaRovod::allowErrorScreens(true);
    Object* root = VudaRovod::getRootController();
    // The root may be some other controller, and contentController is called by name, so the class
    // is checked first.
    if (!VRByName::isKindOf(root, "VRRootController"))
        return;
    const Ref<Object> content = root->perform("contentController");
    // Content that is not a tab bar is left alone; error screens are allowed again all the same.
    if (auto* tabs = dynamic_cast<VRTabBarController*>(content.get())) {
        // Unloading comes before showing, so tab 0 does not come back with the page built while
        // the service was not enabled.
        tabs->forceUnloadAllTabs();
        tabs->showTabAtIndex(0);
    }
}

void VREnableVudaRovodInDashboardController::clickedLeaderboards()
{
    Ref<ViewController> boards = VRControllerLoader::load(VudaRovodControllerLeaderboardsList, nullptr);
    NavigationController* navigation = navigationController();
    // Both are needed: a list to show and a navigation controller to push it on. Otherwise the
    // click does nothing.
    if (!boards || navigation == nullptr)
        return;
    // The list is known here only as a ViewController, so its setter is looked up by name and
    // skipped if absent. The temporary reference to the information lives until the call returns,
    // which keeps the bare pointer valid.
    if (boards->respondsTo(Selector::named("setGameProfileInfo:")))
        boards->perform("setGameProfileInfo:", VudaRovod::localGameProfileInfo().get());
    navigation->pushViewController(boards.get(), true);
}

namespace {
// Registers the class during static initialisation, before anything loads it by name.
const bool s_bVREnableVudaRovodInDashboardControllerRegistered = (VREnableVudaRovodInDashboardController::staticClass(), true);
} // namespace
