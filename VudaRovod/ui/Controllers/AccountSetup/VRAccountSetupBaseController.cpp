// The account forms' base.
#include "AccountSetup/VRAccountSetupBaseController.h"

#include "Services/Bases/VRServiceSingleton.h"
#include "Common/VRShowMessageAndReturnController.h"

#include "Common/VRDelegateChained.h"
#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRViewHelper.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Provider/VRProvider.h"
#include "VudaRovod.h"

#include "device/DeviceIdentifier.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/AlertView.h"
#include "ui/TextField.h"
#include "ui/Window.h"

using namespace platform;
using namespace platform::ui;

// Carries the steps the account forms share: request parameters, moving between forms, and leaving
// the flow on success or cancel. A submitted form either adds a credential to the current login or
// drops the local credentials and bootstraps again; success in both cases ends in
// pushCompletionControllerOrPopOut. There a completion delegate takes precedence over a completion
// page, and the page over popping out. The cancel and completion delegates travel from form to
// form, and the actions registered here let delegates and other code reach these steps by selector
// name.
const ClassInfo& VRAccountSetupBaseController::staticClass()
{
    return defineClassOnce<VRAccountSetupBaseController, VRFormControllerHelper>(
        "VRAccountSetupBaseController", [](ClassInfo& cls) {
            cls.addAction(Selector::named("setCancelDelegate:"), [](Object& self, Object* delegate, Object*) {
                static_cast<VRAccountSetupBaseController&>(self).setCancelDelegate(delegateFromArgument(delegate));
                return Ref<Object>();
            });
            cls.addAction(Selector::named("setCompletionDelegate:"), [](Object& self, Object* delegate, Object*) {
                static_cast<VRAccountSetupBaseController&>(self).setCompletionDelegate(delegateFromArgument(delegate));
                return Ref<Object>();
            });
            cls.addAction(Selector::named("setAddingAdditionalCredential:"), [](Object& self, Object* flag, Object*) {
                const auto* number = dynamic_cast<const Number*>(flag);
                // A missing argument or one that is not a number counts as false.
                static_cast<VRAccountSetupBaseController&>(self).setAddingAdditionalCredential(number != nullptr && number->boolValue());
                return Ref<Object>();
            });
            cls.action<&VRAccountSetupBaseController::setPrivacyDisclosure>("setPrivacyDisclosure:");
            cls.action<&VRAccountSetupBaseController::cancelSetup>("cancelSetup");
            cls.action<&VRAccountSetupBaseController::popOutOfAccountFlow>("popOutOfAccountFlow");
            cls.action<&VRAccountSetupBaseController::onBootstrapDone>("onBootstrapDone:withParam:");
            cls.action<&VRAccountSetupBaseController::onBootstrapFailed>("onBootstrapFailed:withParam:");
        });
}

// Loads the message page and fills in its texts. A page of another class is returned untouched,
// and a failed load gives null, so callers check the result before using it.
Ref<ViewController> VRAccountSetupBaseController::messagePage(const std::string& pageTitle, const std::string& titleLabel,
                                                              const std::string& message)
{
    Ref<ViewController> page = VRControllerLoader::load("ShowMessageAndReturn", nullptr);
    auto* shown = dynamic_cast<VRShowMessageAndReturnController*>(page.get());
    if (shown == nullptr)
        return page;
    shown->view();  // the outlets are filled with the view
    // An empty page title keeps the title the page already has, whereas the two labels are
    // overwritten even with empty text.
    if (!pageTitle.empty())
        shown->setTitle(pageTitle);
    if (Label* label = shown->messageTitleLabel())
        label->setText(titleLabel);
    if (Label* label = shown->messageLabel())
        label->setText(message);
    return page;
}

std::string VRAccountSetupBaseController::textOfField(View* view, int tag)
{
    // A missing view and a view that is not a text field both end as a null cast, so the caller
    // gets an empty string and cannot tell either from an empty field.
    const auto* field = dynamic_cast<const TextField*>(VRViewHelper::findViewByTag(view, tag));
    return field != nullptr ? field->text() : std::string();
}

void VRAccountSetupBaseController::pushMessagePage(ViewController& from, const std::string& titleLabel, const std::string& message)
{
    Ref<ViewController> page = messagePage("", titleLabel, message);
    if (page && from.navigationController() != nullptr)
        from.navigationController()->pushViewController(page.get(), true);
}

void VRAccountSetupBaseController::pushAccountForm(const std::string& name)
{
    Ref<ViewController> next = VRControllerLoader::load(name, nullptr);
    auto* form = dynamic_cast<VRAccountSetupBaseController*>(next.get());
    if (form == nullptr || navigationController() == nullptr)
        return;
    // Both delegates are handed on before the push, so whichever form ends the flow reports to the
    // same receivers as the first one.
    form->setCancelDelegate(mCancelDelegate);
    form->setCompletionDelegate(mCompletionDelegate);
    navigationController()->pushViewController(next.get(), true);
}

Ref<ViewController> VRAccountSetupBaseController::getStandardLoggedInController()
{
    std::string message = kLoggedInMessage;
    // The message must contain "%s": without it find returns npos and replace throws. The 2 is the
    // placeholder's length, and a missing user name leaves an empty string in its place.
    message.replace(message.find("%s"), 2, VudaRovod::lastLoggedInUserName().value_or(""));
    Ref<ViewController> page = messagePage("", kLoggedInTitle, message);
    if (page)
        page->navigationItem().setHidesBackButton(true);
    return page;
}

void VRAccountSetupBaseController::addHiddenParameters(VRHttpNestedQueryStringWriter& writer)
{
    writer.addAsciiParameter("udid", DeviceIdentifier::current());
}

void VRAccountSetupBaseController::addCredentialParameters(VRHttpNestedQueryStringWriter& writer, const char* credentialType)
{
    // The qualified call bypasses virtual dispatch, so a form may call this helper from its own
    // addHiddenParameters override without recursing endlessly.
    VRAccountSetupBaseController::addHiddenParameters(writer);
    writer.addAsciiParameter("credential_type", credentialType);
}

void VRAccountSetupBaseController::addLoginFields(VRViewDataMap& map, const char* loginName)
{
    map.addFieldReference(loginName, 1);
    map.addFieldReference("password", 2);
}

// True only when this form sits in a navigation controller whose parent is presenting a modal
// controller. A true result therefore also proves both pointers non-null, which cancelSetup and
// popOutOfAccountFlow rely on when they dereference them unchecked.
bool VRAccountSetupBaseController::isInModalController() const
{
    const NavigationController* navigation = navigationController();
    const ViewController* parent = navigation != nullptr ? navigation->parentViewController() : nullptr;
    return parent != nullptr && parent->modalViewController() != nullptr;
}

void VRAccountSetupBaseController::cancelSetup()
{
    // A valid cancel delegate takes over completely, including closing the form. With no delegate
    // and no modal presentation, cancelling does nothing.
    if (mCancelDelegate.isValid()) {
        mCancelDelegate.invoke(nullptr);
        return;
    }
    if (isInModalController())
        navigationController()->parentViewController()->dismissModalViewControllerAnimated(true);
}

// Finds the page the player came from when adding a credential: the topmost one on the stack that
// is not an account form. Null tells popOutOfAccountFlow to go to the root instead.
ViewController* VRAccountSetupBaseController::getControllerToPopTo() const
{
    if (!mAddingAdditionalCredential)
        return nullptr;
    const NavigationController* navigation = navigationController();
    if (navigation == nullptr)
        return nullptr;
    const std::vector<Ref<ViewController>>& stack = navigation->viewControllers();
    // Walks from the top down to index 1 and never tests the root. With a stack of root, settings,
    // form, form, indexes 3 and 2 are skipped as forms and index 1, settings, is returned.
    for (size_t i = stack.size(); i-- > 1;)
        if (dynamic_cast<const VRAccountSetupBaseController*>(stack[i].get()) == nullptr)
            return stack[i].get();
    return nullptr;
}

void VRAccountSetupBaseController::popOutOfAccountFlow()
{
    // Dismissing or popping can release the navigation stack's reference to this form, so it is
    // held until the method returns.
    const Ref<VRAccountSetupBaseController> keep(this);
    NavigationController* navigation = navigationController();
    if (navigation == nullptr)
        return;
    if (isInModalController()) {
        navigation->parentViewController()->dismissModalViewControllerAnimated(true);
    } else if (ViewController* target = getControllerToPopTo()) {
        navigation->popToViewController(target, true);
    } else {
        navigation->popToRootViewControllerAnimated(true);
    }
}

void VRAccountSetupBaseController::pushCompletionControllerOrPopOut()
{
    // The delegate or the pop may drop the last outside reference to this form while the method is
    // still running.
    const Ref<VRAccountSetupBaseController> keep(this);
    if (mCompletionDelegate.isValid()) {
        mCompletionDelegate.invoke(nullptr);
        return;
    }
    Ref<ViewController> next = controllerToPushOnCompletion();
    NavigationController* navigation = navigationController();
    // With no completion page, or nowhere to push it, the flow is simply left.
    if (!next || navigation == nullptr) {
        popOutOfAccountFlow();
        return;
    }
    next->navigationItem().setHidesBackButton(true);
    // The return target is worked out while this form is still in the stack; the message page uses
    // it to go back past the account forms. Null stands for no particular page.
    if (auto* page = dynamic_cast<VRShowMessageAndReturnController*>(next.get()))
        page->setControllerToPopTo(getControllerToPopTo());
    navigation->pushViewController(next.get(), true);
}

void VRAccountSetupBaseController::onFormSubmitted()
{
    // An additional credential belongs to the player already logged in, so the session is kept:
    // only the flag changes and no bootstrap runs.
    if (mAddingAdditionalCredential) {
        VudaRovod::setLoggedInUserHasNonDeviceCredential(true);
        pushCompletionControllerOrPopOut();
        return;
    }
    showLoadingScreen();
    // The old credentials must go before the bootstrap starts, so that it does not run with the
    // previous login's. From here the flow continues in onBootstrapDone or onBootstrapFailed.
    if (VRProvider* provider = VudaRovod::provider())
        provider->destroyLocalCredentials();
    // These selector names must match the ones registered in staticClass, since the delegates find
    // the methods by name.
    VudaRovod::doBootstrap(VRDelegate(this, Selector::named("onBootstrapDone:withParam:")),
                           VRDelegate(this, Selector::named("onBootstrapFailed:withParam:")));
}

void VRAccountSetupBaseController::onBootstrapDone(Object*, Object*)
{
    // The loading screen goes first, because the next step may push a page or remove this form
    // altogether.
    hideLoadingScreen();
    VudaRovod::reloadInactiveTabBars();
    pushCompletionControllerOrPopOut();
}

void VRAccountSetupBaseController::onBootstrapFailed(Object*, Object*)
{
    // The local credentials are gone and no new ones came: the player is not logged in as anyone,
    // so the form stays (to try again or cancel) and says so.
    hideLoadingScreen();
    VudaRovod::reloadInactiveTabBars();
    const Ref<AlertView> alert = AlertView::make(kLoginFailedTitle, kLoginFailedMessage, nullptr, "Ok", {});
    // A form whose view is in no window shows no alert, but the screen and tab bars have been
    // restored by then.
    if (Window* window = view()->window())
        alert->show(*window);
}

void VRAccountSetupBaseController::setIntroFullscreen(bool bFullscreen)
{
    // Does nothing unless an intro navigation controller is active and answers the selector; the
    // flag is boxed as a Number because actions take objects.
    if (NavigationController* intro = VRDashboardScreen::activeIntroNavigationController())
        if (intro->respondsTo(Selector::named("setFullscreenFrame:")))
            intro->perform("setFullscreenFrame:", Number::fromBool(bFullscreen).get());
}

void VRAccountSetupBaseController::moveTopTo(View* view, double y)
{
    if (view == nullptr)
        return;
    // Only the vertical origin changes; the horizontal position and the size are kept.
    Rect frame = view->frame();
    frame.origin.y = y;
    view->setFrame(frame);
}

namespace {
// Initialising this constant runs staticClass at static initialisation, so the class is defined
// without any code having to ask for it first. The comma expression discards the class record and
// yields true.
const bool s_bVRAccountSetupBaseControllerRegistered = (VRAccountSetupBaseController::staticClass(), true);
} // namespace
