// The bootstrap screen.
#include "FirstLaunch/VRDoBootstrapController.h"

#include "FirstLaunch/VRExistingAccountController.h"
#include "FirstLaunch/VRFirstLaunchFlow.h"
#include "FirstLaunch/VRNewAccountController.h"

#include "Common/VRDelegateChained.h"
#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "CustomViews/VRSelectUserWidget.h"
#include "Kernel/Network/Reachability/VRReachability.h"
#include "USer/VRUser.h"
#include "USer/VRUserService.h"
#include "VRPaginatedSeries.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Turns the number of accounts found into a login and the login into the next screen. Appearing
// starts the lookup, whose reply either logs in directly or pushes a chooser; a successful login
// pushes the screen that fits the account. Replies come back by selector through self(), so the
// names registered here must match the strings used there. The complete delegate is handed to the
// screen that follows, which then has to report the end; only skipping reports it from here.
const ClassInfo& VRDoBootstrapController::staticClass()
{
    return defineClassOnce<VRDoBootstrapController, VRViewController>("VRDoBootstrapController", [](ClassInfo& cls) {
        cls.action<&VRDoBootstrapController::setTitleLabel>("setTitleLabel:");
        cls.action<&VRDoBootstrapController::setMessageLabel>("setMessageLabel:");
        cls.action<&VRDoBootstrapController::setActivityIndicator>("setActivityIndicator:");
        cls.action<&VRDoBootstrapController::_usersFound>("_usersFound:");
        cls.action<&VRDoBootstrapController::_bootstrapSucceeded>("_bootstrapSucceeded:");
        cls.action<&VRDoBootstrapController::_bootstrapFailed>("_bootstrapFailed:");
        cls.action<&VRDoBootstrapController::_skip>("_skip");
        cls.addAction(Selector::named("setCompleteDelegate:"), [](Object& self, Object* box, Object*) {
            // The caller by name passes an object, from which the delegate is unpacked before it
            // is stored.
            static_cast<VRDoBootstrapController&>(self).setCompleteDelegate(delegateFromArgument(box));
            return Ref<Object>();
        });
    });
}

void VRDoBootstrapController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    VudaRovod::allowErrorScreens(false);
    navigationItem().setHidesBackButton(true);
}

void VRDoBootstrapController::viewDidAppear(bool bAnimated)
{
    VRViewController::viewDidAppear(bAnimated);
    if (NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, true);
    // Checked at each appearance, so coming back to the screen with a connection starts the lookup
    // that was not possible before.
    if (!VRReachability::IsGameServerReachable()) {
        showError(kOfflineText);
    } else if (!mLookingUp) {
        // Once while it runs: the screen may appear again before the answer.
        mLookingUp = true;
        // A failed lookup ends in the same handler as a failed login.
        VRUserService::findUsersForLocalDevice(self("_usersFound:"), self("_bootstrapFailed:"));
    }
    VRFirstLaunchFlow::setIntroFrameFullscreen(false);
}

void VRDoBootstrapController::_usersFound(Object* result)
{
    const Ref<VRDoBootstrapController> keep(this);
    // The flag covers the lookup alone. Both outcomes clear it, so a later appearance may ask
    // again.
    mLookingUp = false;
    auto* users = dynamic_cast<VRPaginatedSeries*>(result);
    // A reply that is null or not a series counts as zero accounts and takes the new-account path.
    const size_t count = users != nullptr ? users->count() : 0;
    if (count == 0) {
        VudaRovod::doBootstrap(true, std::nullopt, self("_bootstrapSucceeded:"), self("_bootstrapFailed:"));
        return;
    }
    if (count == 1) {
        const auto* user = dynamic_cast<const VRUser*>(users->objectAtIndex(0));
        // The false asks for an existing account, named by its id; an entry that is not a VRUser
        // leaves the id out.
        VudaRovod::doBootstrap(false, user != nullptr ? std::optional<std::string>(user->resourceId()) : std::nullopt,
                               self("_bootstrapSucceeded:"), self("_bootstrapFailed:"));
        return;
    }
    Ref<ViewController> loaded = VRControllerLoader::load("ExistingAccountMultiple", nullptr);
    auto* chooser = dynamic_cast<VRExistingAccountController*>(loaded.get());
    if (chooser == nullptr)
        return;
    // Asking for the view loads the interface, which connects the widget; before that
    // selectUserWidget() could be null.
    chooser->view();
    if (VRSelectUserWidget* widget = chooser->selectUserWidget()) {
        widget->setHideHeader(true);
        widget->setUserResources(users);
    }
    // The login now happens on the chooser, so it also has to tell the delegate when the flow
    // ends.
    chooser->setCompleteDelegate(mCompleteDelegate);
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(chooser, true);
}

void VRDoBootstrapController::_bootstrapSucceeded(Object*)
{
    const Ref<VRDoBootstrapController> keep(this);
    Ref<ViewController> next;
    // The session decides which screen follows, not the branch that _usersFound() took.
    if (VudaRovod::loggedInUserIsNewUser()) {
        next = VRControllerLoader::load("NewAccount", nullptr);
        // The cast gives null for a screen of another class; it is then pushed without these
        // settings.
        if (auto* account = dynamic_cast<VRNewAccountController*>(next.get())) {
            account->setHideNavigationBar(true);
            account->setCloseDashboardOnCompletion(true);
            account->setCompleteDelegate(mCompleteDelegate);
            if (VRDashboardScreen::facts().bLargeScreen)
                account->hideContentFrame();
        }
    } else {
        next = VRControllerLoader::load("ExistingAccount", nullptr);
        if (auto* account = dynamic_cast<VRExistingAccountController*>(next.get()))
            account->setCompleteDelegate(mCompleteDelegate);
    }
    // Pushed without animation, unlike the chooser. If the screen did not load or there is no
    // navigation controller, nothing is pushed.
    if (NavigationController* navigation = navigationController(); navigation != nullptr && next)
        navigation->pushViewController(next.get(), false);
}

void VRDoBootstrapController::_bootstrapFailed(Object*)
{
    // Reached from the lookup and from the login, so the flag is cleared for both; after a failed
    // login it is already false.
    mLookingUp = false;
    showError(kFailureText);
}

void VRDoBootstrapController::showError(const std::string& text)
{
    // Loads the interface if needed, so the labels and the indicator are connected before they are
    // changed.
    view();
    if (mActivityIndicator) {
        mActivityIndicator->stopAnimating();
        mActivityIndicator->setHidden(true);
    }
    if (mTitleLabel)
        mTitleLabel->setText(kErrorTitle);
    if (mMessageLabel) {
        mMessageLabel->setHidden(false);
        mMessageLabel->setText(text);
    }
}

void VRDoBootstrapController::_skip()
{
    const Ref<VRDoBootstrapController> keep(this);
    // A copy of its own, so the delegate can still be told whatever closing the dashboard does to
    // this screen's state.
    const VRDelegate complete = mCompleteDelegate;
    VRFirstLaunchFlow::closeDashboard();
    // Told after the close request, so a screen the delegate opens is not closed along with the
    // flow.
    complete.invoke(nullptr);
}

namespace {
// Registers the class during static initialisation, so that it can be found by name.
const bool s_bVRDoBootstrapControllerRegistered = (VRDoBootstrapController::staticClass(), true);
} // namespace
