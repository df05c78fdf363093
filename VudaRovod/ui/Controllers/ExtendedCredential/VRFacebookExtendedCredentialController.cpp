// The Facebook credential screen.
#include "ExtendedCredential/VRFacebookExtendedCredentialController.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Animation.h"
#include "ui/AlertView.h"
#include "ui/Window.h"

using namespace platform;
using namespace platform::ui;

// Drives a Facebook login followed by a permission request, then submits the credential form and
// continues the chain. The session and dialog callbacks carry control: a login opens the
// permission dialog, its success calls onSubmitForm, and an accepted form reaches finishChain. A
// cancel ends the attempt without submitting. The custom loading view is shown around the
// submission and hidden again on an error, on success, or when nothing was sent.
const ClassInfo& VRFacebookExtendedCredentialController::staticClass()
{
    return defineClassOnce<VRFacebookExtendedCredentialController, VRFacebookAccountController>(
        "VRFacebookExtendedCredentialController", [](ClassInfo& cls) {
            registerActions<VRFacebookExtendedCredentialController>(cls);
            cls.action<&VRFacebookExtendedCredentialController::setCustomLoadingView>("setMCustomLoadingView:");
            cls.action<&VRFacebookExtendedCredentialController::login>("login");
            cls.action<&VRFacebookExtendedCredentialController::showCustomLoading>("showLoadingScreen");
            cls.action<&VRFacebookExtendedCredentialController::hideCustomLoading>("hideLoadingScreen");
        });
}

// Appearing does not open the login dialog: the player asks for it.
VRFacebookExtendedCredentialController::VRFacebookExtendedCredentialController()
{
    // Without this the base controller would prompt by itself, before the player presses the
    // log-in button.
    setSkipLoginOnAppear(true);
}

VRFacebookExtendedCredentialController::~VRFacebookExtendedCredentialController()
{
    // A dialog can outlive the screen if something else still holds it, so its delegate pointer is
    // cleared to keep it from calling a destroyed object.
    if (mPermissionDialog)
        mPermissionDialog->setDelegate(nullptr);
}

void VRFacebookExtendedCredentialController::sessionDidLogin(FBSession& session, uint64_t uid)
{
    // Holds the session for the whole call, even if keepLogin drops the reference through which it
    // arrived.
    const Ref<FBSession> kept(&session);
    keepLogin(session, uid);
    showExtendedPermissionsDialog();
}

void VRFacebookExtendedCredentialController::showExtendedPermissionsDialog()
{
    // A second login may find an earlier permission dialog still held; it is detached first so
    // that its late callbacks do not reach this screen.
    releasePermissionDialog();
    mPermissionDialog = makeRef<FBPermissionDialog>(fbSession());
    mPermissionDialog->setDelegate(this);
    mPermissionDialog->setPermission(kPermission);
    mPermissionDialog->show();
}

void VRFacebookExtendedCredentialController::releasePermissionDialog()
{
    // Moving the member into a local empties it before the delegate is cleared, and the dialog is
    // released when the local goes out of scope.
    if (const Ref<FBPermissionDialog> dialog = std::move(mPermissionDialog))
        dialog->setDelegate(nullptr);
    mPermissionDialog = nullptr;
}

void VRFacebookExtendedCredentialController::dialogDidSucceed(FBDialog& dialog)
{
    // Both dialogs report to this delegate and are told apart by address. The login dialog's
    // success is ignored because sessionDidLogin already carries the flow on.
    if (&dialog == loginDialog())
        return;
    const Ref<VRFacebookExtendedCredentialController> keep(this);
    releasePermissionDialog();
    onSubmitForm(nullptr);
}

void VRFacebookExtendedCredentialController::dialogDidCancel(FBDialog& dialog)
{
    const Ref<VRFacebookExtendedCredentialController> keep(this);
    if (&dialog != loginDialog())
        releasePermissionDialog();
    closeLoginDialog();
}

void VRFacebookExtendedCredentialController::displayError(const std::string& message)
{
    const Ref<AlertView> alert = AlertView::make(kLinkErrorTitle, message, nullptr, "Ok", {});
    // A view that is not in a window has nowhere to show the alert, so the message is dropped.
    if (Window* window = view()->window())
        alert->show(*window);
}

// Shown at once and faded in, or hidden at once with its alpha faded out, so that the next
// showing fades in from nothing.
void VRFacebookExtendedCredentialController::fadeCustomLoading(bool bShown)
{
    if (!mCustomLoadingView)
        return;
    mCustomLoadingView->setHidden(!bShown);
    Animator& animator = Animator::shared();
    animator.beginAnimations();
    animator.setAnimationDuration(kLoadingFade);
    // A fade that interrupts another starts from the alpha reached so far: a show that comes
    // halfway through a fade-out continues from about 0.5 rather than jumping to 0.
    animator.setAnimationBeginsFromCurrentState(true);
    mCustomLoadingView->setAlpha(bShown ? 1.0 : 0.0);
    animator.commitAnimations();
}

void VRFacebookExtendedCredentialController::addHiddenParameters(VRHttpNestedQueryStringWriter& writer)
{
    // Calls VRAccountSetupBaseController directly, so an override in VRFacebookAccountController
    // would be bypassed.
    VRAccountSetupBaseController::addHiddenParameters(writer);
    writer.addAsciiParameter("credential_type", "fbconnect");
    writer.addAsciiParameter("credential[has_extended_credentials]", "true");
}

void VRFacebookExtendedCredentialController::onSubmitForm(Object* sender)
{
    // A repeated submit leaves the running one and its loading view untouched.
    if (isSubmitting())
        return;
    // Shown before the base call, so that a submission ending inside that call can still hide it.
    showCustomLoading();
    VRFacebookAccountController::onSubmitForm(sender);
    if (!isSubmitting())
        hideCustomLoading();  // nothing was sent
}

void VRFacebookExtendedCredentialController::onPresentingErrorDialog()
{
    hideCustomLoading();
    VRFacebookAccountController::onPresentingErrorDialog();
}

void VRFacebookExtendedCredentialController::onFormSubmitted()
{
    // Closing the dashboard in finishChain may release this screen, and finishChain still uses its
    // members afterwards.
    const Ref<VRFacebookExtendedCredentialController> keep(this);
    hideCustomLoading();
    finishChain();
}

namespace {
const bool s_bVRFacebookExtendedCredentialControllerRegistered = (VRFacebookExtendedCredentialController::staticClass(), true);
} // namespace
