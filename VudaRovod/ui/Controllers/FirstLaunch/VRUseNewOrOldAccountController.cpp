// The account chooser.
#include "FirstLaunch/VRUseNewOrOldAccountController.h"

#include "FirstLaunch/VRFirstLaunchFlow.h"

#include "AccountSetup/VRAccountSetupBaseController.h"
#include "Common/VRPageAlert.h"

#include "Common/VRDelegateChained.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "Provider/VRProvider.h"
#include "USer/VRUser.h"
#include "USer/VRUserService.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

using namespace platform;
using namespace platform::ui;

namespace {
// Lists the accounts known on the device and switches to the one tapped. A tap drops the local
// credentials and starts a bootstrap for that user, while the footer button opens the log-in form;
// both report to _bootstrapSuccess, which checks that somebody is really logged in and otherwise
// hands over to _bootstrapFailure. Success pushes the standard logged-in page, failure returns to
// this list with an alert. The loading screen put up by a tap stays until one of these two methods
// hides it.
constexpr int kButtonCap = 7;
} // namespace

// These names are used as strings by clickedUseOld and onCellWasClicked for their callbacks, so
// they have to stay in step.
const ClassInfo& VRUseNewOrOldAccountController::staticClass()
{
    return defineClassOnce<VRUseNewOrOldAccountController, VRTableSequenceControllerHelper>(
        "VRUseNewOrOldAccountController", [](ClassInfo& cls) {
            cls.action<&VRUseNewOrOldAccountController::setFooterButton>("setFooterButton:");
            cls.action<&VRUseNewOrOldAccountController::clickedUseOld>("clickedUseOld");
            cls.action<&VRUseNewOrOldAccountController::_bootstrapSuccess>("_bootstrapSuccess:");
            cls.action<&VRUseNewOrOldAccountController::_bootstrapFailure>("_bootstrapFailure:");
            cls.action<&VRUseNewOrOldAccountController::_popBackToRoot>("_popBackToRoot");
        });
}

void VRUseNewOrOldAccountController::viewWillAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
    setTitle(kTitle);
}

const ClassInfo* VRUseNewOrOldAccountController::getService()
{
    return &VRUserService::staticClass();
}

void VRUseNewOrOldAccountController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRUserService::findUsersForLocalDevice(onSuccess, onFailure);
}

void VRUseNewOrOldAccountController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRUser::staticClass(), "User");
}

double VRUseNewOrOldAccountController::pageWidth()
{
    return ownView()->bounds().size.width;
}

// Fits the header to the page's width, then loads the footer the first time and puts the same one
// back on later calls.
void VRUseNewOrOldAccountController::onTableHeaderCreated(ViewController*)
{
    const double width = pageWidth();
    if (View* header = tableHeaderView()) {
        Rect frame = header->frame();
        frame.size.width = width;
        header->setFrame(frame);
    }
    if (!mFooterView) {
        mFooterView = VRControllerLoader::loadView(kFooterName, this);
        // mFooterView stays null after a failed load, so the next header creation tries again.
        if (!mFooterView)
            return;
        Rect frame = mFooterView->frame();
        frame.size.width = width;
        mFooterView->setFrame(frame);
        // Looked at after the load, since the footer is loaded with this controller as its owner
        // and the button is set through setFooterButton.
        if (mFooterButton)
            if (Image* background = mFooterButton->backgroundImageForState(StateNormal))
                mFooterButton->setBackgroundImage(background->stretchable(kButtonCap, kButtonCap), StateNormal);
    }
    if (TableView* table = tableView())
        table->setTableFooterView(mFooterView);
}

void VRUseNewOrOldAccountController::onCellWasClicked(Object* resource, IndexPath)
{
    // Rows that hold something other than a user are ignored, before any credentials are touched.
    auto* user = dynamic_cast<VRUser*>(resource);
    if (user == nullptr)
        return;
    showLoadingScreen();
    // Has to precede the bootstrap: with the old credentials still there, isAuthenticated in
    // _bootstrapSuccess could be true for the former account although the switch failed.
    if (VRProvider* provider = VudaRovod::provider())
        provider->destroyLocalCredentials();
    VudaRovod::doBootstrap(false, user->resourceId(), VRDelegate(this, Selector::named("_bootstrapSuccess:")),
                           VRDelegate(this, Selector::named("_bootstrapFailure:")));
}

void VRUseNewOrOldAccountController::clickedUseOld()
{
    Ref<ViewController> login = VRFirstLaunchFlow::accountLogin(this, "_popBackToRoot", "_bootstrapSuccess:");
    NavigationController* navigation = navigationController();
    if (!login || navigation == nullptr)
        return;
    // The option is not offered by every log-in controller, so it is set just where the selector
    // exists.
    if (login->respondsTo(Selector::named("setHideIntroFlowSpacer:")))
        login->perform("setHideIntroFlowSpacer:", Number::fromBool(true).get());
    navigation->pushViewController(login.get(), true);
}

void VRUseNewOrOldAccountController::_bootstrapSuccess(Object* result)
{
    // Keeps the controller alive through the navigation changes below, which may release it.
    const Ref<VRUseNewOrOldAccountController> keep(this);
    // The log-in form ends here after its bootstrap whatever came of it; the local credentials
    // were destroyed before, so without new ones nobody is logged in.
    VRProvider* provider = VudaRovod::provider();
    if (provider == nullptr || !provider->isAuthenticated()) {
        // The failure method hides the loading screen and reloads the tab bars itself, so nothing
        // of that is done before this branch.
        _bootstrapFailure(result);
        return;
    }
    hideLoadingScreen();
    VudaRovod::reloadInactiveTabBars();
    NavigationController* navigation = navigationController();
    Ref<ViewController> page = VRAccountSetupBaseController::getStandardLoggedInController();
    ViewController* screen = page.get();
    if (screen == nullptr || navigation == nullptr)
        return;
    // Gives the page the bottom controller of the stack to return to, so leaving it skips this
    // chooser and the log-in form.
    if (screen->respondsTo(Selector::named("setControllerToPopTo:")) && !navigation->viewControllers().empty())
        screen->perform("setControllerToPopTo:", navigation->viewControllers().front().get());
    navigation->pushViewController(screen, true);
}

// Shared by a failed bootstrap and by a log-in that ended with nobody logged in; the argument is
// not used.
void VRUseNewOrOldAccountController::_bootstrapFailure(Object*)
{
    const Ref<VRUseNewOrOldAccountController> keep(this);
    hideLoadingScreen();
    VudaRovod::reloadInactiveTabBars();
    // Back on the list (from the log-in form too), where the player may choose again.
    if (NavigationController* navigation = navigationController(); navigation != nullptr && navigation->topViewController() != this)
        navigation->popToViewController(this, true);
    mLastAlert = VRPageAlert::show(*this, kSwitchFailedTitle, kSwitchFailedMessage, "OK");
}

// The way back given to the log-in form; it goes to the bottom of the stack, past this chooser,
// unless the chooser is itself the root.
void VRUseNewOrOldAccountController::_popBackToRoot()
{
    VudaRovod::reloadInactiveTabBars();
    if (NavigationController* navigation = navigationController())
        navigation->popToRootViewControllerAnimated(true);
}

namespace {
const bool s_bVRUseNewOrOldAccountControllerRegistered = (VRUseNewOrOldAccountController::staticClass(), true);
} // namespace
