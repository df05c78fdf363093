// The Twitter credential screen.
#include "ExtendedCredential/VRTwitterExtendedCredentialController.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRTwitterExtendedCredentialController::staticClass()
{
    static const ClassInfo& s_class = *[] {
        ClassInfo* cls = ClassInfo::define<VRTwitterExtendedCredentialController>("VRTwitterExtendedCredentialController",
                                                                                  VRFormControllerHelper::staticClass());
        registerActions<VRTwitterExtendedCredentialController>(*cls);
        cls->action<&VRTwitterExtendedCredentialController::setLoadingView>("setMLoadingView:");
        cls->action<&VRTwitterExtendedCredentialController::setBackgroundWindow>("setMBackgroundWindow:");
        cls->action<&VRTwitterExtendedCredentialController::awakeFromNib>("awakeFromNib");
        return cls;
    }();
    return s_class;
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
    const Ref<VRTwitterExtendedCredentialController> keep(this);
    if (mLoadingView)
        mLoadingView->setHidden(true);
    finishChain();
}

namespace {
const bool s_bRegistered = (VRTwitterExtendedCredentialController::staticClass(), true);
} // namespace
