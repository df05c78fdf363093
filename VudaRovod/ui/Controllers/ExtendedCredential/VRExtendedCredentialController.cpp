// The extended-credential screens' shared parts.
#include "ExtendedCredential/VRExtendedCredentialController.h"

#include "Feeds/VRFeedResources.h"
#include "VudaRovod.h"

using namespace platform;
using namespace platform::ui;

// Shows the post a held request was making and ends a credential step: finishChain closes the
// dashboard, then presents the next screen or, without one, dispatches the held request.
VRExtendedCredentialController::~VRExtendedCredentialController()
{
    if (mRequestToSubmit)
        mRequestToSubmit->abandonInLightOfASeriousError();
}

void VRExtendedCredentialController::setSocialNotification(Object* notification)
{
    const auto* post = dynamic_cast<const VRSocialNotification*>(notification);
    if (post == nullptr)
        return;
    if (mNotificationImage && post->m_sImageUrl)
        mNotificationImage->setImageUrl(*post->m_sImageUrl);
    if (mNotificationText)
        mNotificationText->setText(post->m_sText.value_or(""));
}

void VRExtendedCredentialController::dismiss()
{
    VudaRovod::dismissDashboard();
}

void VRExtendedCredentialController::finishChain()
{
    // Both references are copied before dismiss(), which may release what shows this screen. The
    // caller must keep the screen itself alive, since a member is still written afterwards.
    const Ref<ViewController> next = mNextController;
    const Ref<VRActionRequest> request = mRequestToSubmit;
    dismiss();
    // A next screen wins over the request, which then stays held here and is abandoned on
    // destruction unless it was handed over before.
    if (next) {
        VudaRovod::presentModalOverlay(next.get());
        return;
    }
    if (request) {
        // Sent once: the screen lets go of it.
        mRequestToSubmit = nullptr;
        request->dispatch();
    }
}
