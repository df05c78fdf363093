// The welcome-back screen.
#include "FirstLaunch/VRExistingAccountController.h"

#include "CustomViews/VRCountText.h"

#include "FirstLaunch/VRFirstLaunchFlow.h"

#include "Common/VRDeadEndErrorController.h"
#include "Common/VRDelegateChained.h"
#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Drives the step where a returning player confirms or changes the account. With no selection
// widget, viewWillAppear fills the labels and picture from the last login. With one, a tapped user
// becomes the local user, a bootstrap starts, and its two delegates come back to
// continueFlowAfterSwitch or onBootstrapFailure. The confirming paths meet in continueFlow, which
// either pushes the next screen and hands it the completion delegate, or ends in dismiss. The
// actions are registered by name because delegates and other screens reach them through selectors,
// so a renamed method must keep its string in step.
const ClassInfo& VRExistingAccountController::staticClass()
{
    return defineClassOnce<VRExistingAccountController, VRViewController>(
        "VRExistingAccountController", [](ClassInfo& cls) {
            cls.action<&VRExistingAccountController::setAppNameLabel>("setAppNameLabel:");
            cls.action<&VRExistingAccountController::setUsernameLabel>("setUsernameLabel:");
            cls.action<&VRExistingAccountController::setScoreLabel>("setScoreLabel:");
            cls.action<&VRExistingAccountController::setProfileImageView>("setProfileImageView:");
            cls.action<&VRExistingAccountController::setSelectUserWidget>("setSelectUserWidget:");
            cls.action<&VRExistingAccountController::setEditButton>("setEditButton:");
            cls.action<&VRExistingAccountController::_ok>("_ok");
            cls.action<&VRExistingAccountController::continueFlow>("continueFlow");
            cls.action<&VRExistingAccountController::_thisIsntMe>("_thisIsntMe");
            cls.action<&VRExistingAccountController::_edit>("_edit");
            cls.action<&VRExistingAccountController::popBackToMe>("popBackToMe");
            cls.action<&VRExistingAccountController::onBootstrapFailure>("onBootstrapFailure:");
            cls.action<&VRExistingAccountController::continueFlowAfterSwitch>("continueFlowAfterSwitch:");
            cls.action<&VRExistingAccountController::dismiss>("dismiss");
            // Registered by hand because the setter takes a VRDelegate, while an action receives
            // an Object that has to be unboxed first.
            cls.addAction(Selector::named("setCompleteDelegate:"), [](Object& self, Object* box, Object*) {
                static_cast<VRExistingAccountController&>(self).setCompleteDelegate(delegateFromArgument(box));
                return Ref<Object>();
            });
            cls.addClassAction(Selector::named("customAnimateNavigationController:animateIn:"),
                               [](const ClassInfo&, Object* navigation, Object* in) {
                                   // Anything but a Number counts as false and slides the bar out;
                                   // a first argument that is no NavigationController becomes
                                   // null, which slideNavigationBar ignores.
                                   const auto* flag = dynamic_cast<const Number*>(in);
                                   VRFirstLaunchFlow::slideNavigationBar(dynamic_cast<NavigationController*>(navigation),
                                                                         flag != nullptr && flag->boolValue());
                                   return Ref<Object>();
                               });
        });
}

// The widget was given this controller as its delegate and may be held elsewhere too, so the link
// is cut before the controller goes.
VRExistingAccountController::~VRExistingAccountController()
{
    if (mSelectUserWidget)
        mSelectUserWidget->setDelegate(nullptr);
}

// Detaches the old widget before the new one is attached, so a replaced widget no longer reports
// here. Null just drops the old one, and passing the same widget again ends with the delegate set.
void VRExistingAccountController::setSelectUserWidget(VRSelectUserWidget* widget)
{
    if (mSelectUserWidget)
        mSelectUserWidget->setDelegate(nullptr);
    mSelectUserWidget.reset(widget);
    if (mSelectUserWidget)
        mSelectUserWidget->setDelegate(this);
}

void VRExistingAccountController::viewDidLoad()
{
    VRViewController::viewDidLoad();
    if (VRDashboardScreen::facts().bLargeScreen)
        view()->setBackgroundColour(Colour::clear());
}

void VRExistingAccountController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    navigationItem().setHidesBackButton(true);
    VRFirstLaunchFlow::stretchPanelBackground(view());
    if (mAppNameLabel)
        mAppNameLabel->setText(VRFirstLaunchFlow::withDisplayName(kNowPlayingFormat));
    // Without a widget this is the single-account form; with one, the name, score and picture are
    // left as they are.
    if (!mSelectUserWidget) {
        if (mUsernameLabel)
            mUsernameLabel->setText(VudaRovod::lastLoggedInUserName().value_or(""));
        if (mScoreLabel) {
            const Ref<VRUser> local = VudaRovod::localUser();
            VRCountText::show(*mScoreLabel, local ? local->gamerScore() : 0);
        }
        if (mProfileImageView) {
            // The default picture goes in first, so it stays when there is no stored address or an
            // empty one.
            mProfileImageView->useLocalPlayerProfilePictureDefault();
            if (const std::optional<std::string> url = VudaRovod::lastLoggedInUserProfilePictureUrl(); url && !url->empty())
                mProfileImageView->setImageUrl(*url);
        }
    }
}

// The bar is slid out only once the screen has appeared, and viewDidDisappear slides it back in
// for whatever comes next.
void VRExistingAccountController::viewDidAppear(bool bAnimated)
{
    VRViewController::viewDidAppear(bAnimated);
    VRFirstLaunchFlow::slideNavigationBar(navigationController(), false);
}

void VRExistingAccountController::viewDidDisappear(bool bAnimated)
{
    VRViewController::viewDidDisappear(bAnimated);
    VRFirstLaunchFlow::slideNavigationBar(navigationController(), true);
}

void VRExistingAccountController::_ok()
{
    continueFlow();
}

// Moves on from this screen, after OK, after a log-in through the form or after a switched
// account. The next screen needs both a completed bootstrap and a navigation controller; failing
// either, the flow ends here through dismiss.
void VRExistingAccountController::continueFlow()
{
    // Holds a reference for the length of the call, since the steps below can make others let go
    // of this controller.
    const Ref<VRExistingAccountController> keep(this);
    hideLoadingScreen();
    Ref<ViewController> link = VudaRovod::hasBootstrapCompleted() ? VRControllerLoader::load("LinkSocialNetworks", nullptr) : nullptr;
    NavigationController* navigation = navigationController();
    if (link && navigation != nullptr) {
        // The completion delegate travels on to the pushed screen, so this path returns without
        // dismiss and mHasBeenDismissed stays false.
        link->perform("setCompleteDelegate:", VRDelegateChained::delegateWith(mOnCompletionDelegate).get());
        navigation->pushViewController(link.get(), true);
        return;
    }
    dismiss();
}

void VRExistingAccountController::continueFlowAfterSwitch(Object*)
{
    // The switch succeeded, so the earlier user is forgotten and a later failure cannot bring it
    // back.
    mUserBeforeSwitch = nullptr;
    continueFlow();
}

void VRExistingAccountController::selectUserWidgetDidSelectUser(VRSelectUserWidget&, VRUser& user)
{
    const Ref<VRExistingAccountController> keep(this);
    // Must be read before setLocalUser replaces it, or onBootstrapFailure would restore the very
    // account that failed.
    mUserBeforeSwitch = VudaRovod::localUser();
    VudaRovod::setLocalUser(&user);
    VudaRovod::doBootstrap(false, user.resourceId(), VRDelegate(this, Selector::named("continueFlowAfterSwitch:")),
                           VRDelegate(this, Selector::named("onBootstrapFailure:")));
    showLoadingScreen();
}

void VRExistingAccountController::onBootstrapFailure(Object*)
{
    const Ref<VRExistingAccountController> keep(this);
    // The session still belongs to the account it had: so does the local user.
    if (mUserBeforeSwitch) {
        // The pointer comes from mUserBeforeSwitch, so that reference is released only after the
        // call.
        VudaRovod::setLocalUser(mUserBeforeSwitch.get());
        mUserBeforeSwitch = nullptr;
    }
    hideLoadingScreen();
    Ref<VRDeadEndErrorController> error = VRDeadEndErrorController::deadEndErrorWithMessage(kLoginFailedText);
    if (NavigationController* navigation = navigationController(); navigation != nullptr && error)
        navigation->pushViewController(error.get(), true);
}

void VRExistingAccountController::_thisIsntMe()
{
    // The form calls back by action name: cancel runs popBackToMe, completion runs continueFlow.
    // Both names must stay registered in staticClass.
    Ref<ViewController> login = VRFirstLaunchFlow::accountLogin(this, "popBackToMe", "continueFlow");
    if (NavigationController* navigation = navigationController(); navigation != nullptr && login)
        navigation->pushViewController(login.get(), true);
}

// Pops whatever lies above this screen in one go, however many pages were pushed on it.
void VRExistingAccountController::popBackToMe()
{
    if (NavigationController* navigation = navigationController())
        navigation->popToViewController(this, true);
}

void VRExistingAccountController::_edit()
{
    if (!mEditButton)
        return;
    // The button's title is the only record of the mode. "Edit" turns to "Done" and starts
    // editing; at the next tap the title is "Done", so it returns to "Edit" and editing stops.
    // Changing or translating the title elsewhere would break the comparison.
    const bool bStartEditing = mEditButton->titleForState(StateNormal) == kEdit;
    const char* title = bStartEditing ? kDone : kEdit;
    mEditButton->setTitle(title, StateNormal);
    mEditButton->setTitle(title, StateHighlighted);
    if (mSelectUserWidget)
        mSelectUserWidget->setEditing(bStartEditing);
}

// Ends the flow from this screen. The flag makes later calls return at once, so the dashboard is
// closed and the completion delegate invoked a single time.
void VRExistingAccountController::dismiss()
{
    if (mHasBeenDismissed)
        return;
    const Ref<VRExistingAccountController> keep(this);
    VRFirstLaunchFlow::closeDashboard();
    mHasBeenDismissed = true;
    // Told last, when the dashboard has already been asked to close, so the receiver may start
    // something new.
    mOnCompletionDelegate.invoke(nullptr);
}

namespace {
// Initialising this constant runs staticClass during static initialisation, so the class is
// defined without anyone calling it first. The comma expression only supplies the value true.
const bool s_bVRExistingAccountControllerRegistered = (VRExistingAccountController::staticClass(), true);
} // namespace
