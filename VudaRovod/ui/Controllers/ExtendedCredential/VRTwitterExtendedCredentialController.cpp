// The Twitter credential screen.
#include "ExtendedCredential/VRTwitterExtendedCredentialController.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Holds a password form behind a loading view while its request is out. Submitting reveals that
// view before the form helper's own submit runs. An error dialog or an accepted submission hides
// it again, and acceptance then moves the chain on. The views come in through the setters
// registered here, and each use checks for null, so the form also works without them.
const ClassInfo& VRTwitterExtendedCredentialController::staticClass()
{
    return defineClassOnce<VRTwitterExtendedCredentialController, VRFormControllerHelper>(
        "VRTwitterExtendedCredentialController", [](ClassInfo& cls) {
            registerActions<VRTwitterExtendedCredentialController>(cls);
            cls.action<&VRTwitterExtendedCredentialController::setLoadingView>("setMLoadingView:");
            cls.action<&VRTwitterExtendedCredentialController::setBackgroundWindow>("setMBackgroundWindow:");
            cls.action<&VRTwitterExtendedCredentialController::awakeFromNib>("awakeFromNib");
        });
}

void VRTwitterExtendedCredentialController::awakeFromNib()
{
    if (!mBackgroundWindow)
        return;
    mBackgroundWindow->setContentMode(ContentMode::ScaleToFill);
    if (Image* picture = mBackgroundWindow->image())
        mBackgroundWindow->setImage(picture->stretchable(0, kBackgroundTopCap));
}

void VRTwitterExtendedCredentialController::addHiddenParameters(VRHttpNestedQueryStringWriter& writer)
{
    // Sent beside the password field, so the service can tell which kind of credential it is
    // given.
    writer.addAsciiParameter("credential_type", "twitter");
}

void VRTwitterExtendedCredentialController::onSubmitForm(Object* sender)
{
    if (mLoadingView)
        mLoadingView->setHidden(false);
    VRFormControllerHelper::onSubmitForm(sender);
}

void VRTwitterExtendedCredentialController::onPresentingErrorDialog()
{
    if (mLoadingView)
        mLoadingView->setHidden(true);
}

void VRTwitterExtendedCredentialController::onFormSubmitted()
{
    // finishChain() may drop the last outside reference to this screen; this one keeps it alive
    // until the method returns.
    const Ref<VRTwitterExtendedCredentialController> keep(this);
    if (mLoadingView)
        mLoadingView->setHidden(true);
    finishChain();
}

namespace {
// Runs staticClass() during static initialisation, which registers the class without any caller.
const bool s_bVRTwitterExtendedCredentialControllerRegistered = (VRTwitterExtendedCredentialController::staticClass(), true);
} // namespace
