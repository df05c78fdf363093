// The e-mail log-in form.
#include "AccountSetup/VRVudaRovodAccountLoginController.h"

#include "Common/VRDelegateChained.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/AlertView.h"
#include "ui/Window.h"

using namespace platform;
using namespace platform::ui;

// Registers the e-mail log-in form, its setters and its actions by selector name. Besides logging
// in, the form leads two other ways: to the account type choice, or to a new account through a
// bootstrap that reports back to newAccountCreated or newAccountFailed. Those two are reached by
// selector, so their names here must match the ones createNewAccount passes.
const ClassInfo& VRVudaRovodAccountLoginController::staticClass()
{
    return defineClassOnce<VRVudaRovodAccountLoginController, VRAccountSetupBaseController>(
        "VRVudaRovodAccountLoginController", [](ClassInfo& cls) {
            cls.action<&VRVudaRovodAccountLoginController::setContentView>("setContentView:");
            cls.action<&VRVudaRovodAccountLoginController::setScrollView>("setScrollView:");
            cls.action<&VRVudaRovodAccountLoginController::setIntroFlowSpacer>("setIntroFlowSpacer:");
            // Registered by hand because the flag arrives as an object and must be unwrapped to a
            // bool. Null or anything but a Number counts as false, which shows the spacer. The
            // empty Ref stands for no result.
            cls.addAction(Selector::named("setHideIntroFlowSpacer:"), [](Object& self, Object* flag, Object*) {
                const auto* number = dynamic_cast<const Number*>(flag);
                static_cast<VRVudaRovodAccountLoginController&>(self).setHideIntroFlowSpacer(number != nullptr && number->boolValue());
                return Ref<Object>();
            });
            cls.action<&VRVudaRovodAccountLoginController::createNewAccount>("createNewAccount");
            cls.action<&VRVudaRovodAccountLoginController::usedOtherAccountType>("usedOtherAccountType");
            cls.action<&VRVudaRovodAccountLoginController::newAccountCreated>("newAccountCreated:withParam:");
            cls.action<&VRVudaRovodAccountLoginController::newAccountFailed>("newAccountFailed:withParam:");
        });
}

void VRVudaRovodAccountLoginController::populateViewDataMap(VRViewDataMap& map)
{
    addLoginFields(map, "email");
}

void VRVudaRovodAccountLoginController::addHiddenParameters(VRHttpNestedQueryStringWriter& writer)
{
    addCredentialParameters(writer, "http_basic");
}

void VRVudaRovodAccountLoginController::setHideIntroFlowSpacer(bool bHide)
{
    // The spacer is optional: without one the call does nothing.
    if (introFlowSpacer)
        introFlowSpacer->setHidden(bHide);
}

void VRVudaRovodAccountLoginController::viewWillAppear(bool bAnimated)
{
    VRAccountSetupBaseController::viewWillAppear(bAnimated);
    setIntroFullscreen(true);
}

void VRVudaRovodAccountLoginController::viewWillDisappear(bool bAnimated)
{
    VRAccountSetupBaseController::viewWillDisappear(bAnimated);
    setIntroFullscreen(false);
}

void VRVudaRovodAccountLoginController::cancelSetup()
{
    // A cancel may come while a new account is still being made, so the loading screen that
    // createNewAccount put up is taken down before the flow closes.
    hideLoadingScreen();
    VRAccountSetupBaseController::cancelSetup();
}

void VRVudaRovodAccountLoginController::createNewAccount()
{
    // Stays up until one of the two callbacks, or cancelSetup, hides it.
    showLoadingScreen();
    VudaRovod::doBootstrap(true, VRDelegate(this, Selector::named("newAccountCreated:withParam:")),
                           VRDelegate(this, Selector::named("newAccountFailed:withParam:")));
    // Keeps the player from going back while the account is being made. The failure callback shows
    // the button again; the success callback moves on to another screen instead.
    navigationItem().setHidesBackButton(true);
}

void VRVudaRovodAccountLoginController::newAccountCreated(Object*, Object*)
{
    // Holds a reference for the whole method, since the calls below may take this form off the
    // navigation stack and drop the last other one.
    const Ref<VRVudaRovodAccountLoginController> keep(this);
    hideLoadingScreen();
    // Finds the Facebook session class by name, so this code needs no header for it. The new
    // account then starts without an earlier Facebook log-in; if the class or session is absent,
    // the step is skipped.
    if (const ClassInfo* sessionClass = ClassRegistry::instance().find("FBSession"))
        if (Ref<Object> session = sessionClass->performClassAction(Selector::named("session")))
            session->perform("logout");
    Ref<ViewController> next = VRControllerLoader::load("NewAccount", nullptr);
    NavigationController* navigation = navigationController();
    // The account exists by now, so a missing screen or navigation controller ends the flow as
    // completed, not as failed.
    if (!next || navigation == nullptr) {
        pushCompletionControllerOrPopOut();
        return;
    }
    // Passes on this flow's own completion delegate. If none is valid, the new screen's completion
    // calls popOutOfAccountFlow on this form.
    const VRDelegate completion =
        completionDelegate().isValid() ? completionDelegate() : VRDelegate(this, Selector::named("popOutOfAccountFlow"));
    // The screen was loaded by name and is known here just as a ViewController, so it is asked
    // whether it has the setter. The delegate is wrapped because perform takes an object as its
    // argument.
    if (next->respondsTo(Selector::named("setCompletionDelegate:")))
        next->perform("setCompletionDelegate:", VRDelegateChained::delegateWith(completion).get());
    if (next->respondsTo(Selector::named("setCancelDelegate:")))
        next->perform("setCancelDelegate:", VRDelegateChained::delegateWith(cancelDelegate()).get());
    // Pushed after both delegates are set, so they are in place before the screen can appear.
    navigation->pushViewController(next.get(), true);
    // The root controller is checked for the selector as well as for null, since it is handled as
    // a plain Object.
    if (VudaRovod::isShowingFullScreen())
        if (Object* root = VudaRovod::getRootController(); root != nullptr && root->respondsTo(Selector::named("hideIntroFlowViews")))
            root->perform("hideIntroFlowViews");
}

void VRVudaRovodAccountLoginController::newAccountFailed(Object*, Object*)
{
    hideLoadingScreen();
    // The alert has a single button and no delegate, so dismissing it triggers nothing here and
    // the player stays on the form.
    const Ref<AlertView> alert = AlertView::make(kNewAccountErrorTitle, kNewAccountErrorMessage, nullptr, "Ok", {});
    // Without a window the alert is not shown, but the back button still returns below.
    if (Window* window = view()->window())
        alert->show(*window);
    navigationItem().setHidesBackButton(false);
}

void VRVudaRovodAccountLoginController::usedOtherAccountType()
{
    // Opens the choice between Twitter and Facebook.
    pushAccountForm("SelectAccountType");
}

namespace {
const bool s_bVRVudaRovodAccountLoginControllerRegistered = (VRVudaRovodAccountLoginController::staticClass(), true);
} // namespace
