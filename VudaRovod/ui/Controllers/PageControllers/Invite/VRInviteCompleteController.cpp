// The invitation sent page.
#include "PageControllers/Invite/VRInviteCompleteController.h"

#include "PageControllers/Invite/VRInviteIcon.h"

#include "ControllerLoader/VRControllerLoader.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Button.h"
#include "ui/Control.h"

using namespace platform;
using namespace platform::ui;

// Builds and fills the confirmation page in one call. completeWithIcon loads the layout, has its
// view created, writes into whichever views are connected and hands over the continue invocation.
// Icon and frame get their common look earlier, in awakeFromNib, through VRInviteIcon.
const ClassInfo& VRInviteCompleteController::staticClass()
{
    return defineClassOnce<VRInviteCompleteController, VRShowMessageAndReturnController>(
        "VRInviteCompleteController", [](ClassInfo& cls) {
            cls.action<&VRInviteCompleteController::setInviteIcon>("setInviteIcon:");
            cls.action<&VRInviteCompleteController::setInviteIconFrame>("setInviteIconFrame:");
            cls.action<&VRInviteCompleteController::awakeFromNib>("awakeFromNib");
        });
}

void VRInviteCompleteController::awakeFromNib()
{
    VRInviteIcon::prepare(mInviteIcon.get(), mInviteIconFrame.get());
}

Ref<VRInviteCompleteController> VRInviteCompleteController::completeWithIcon(const std::string& iconUrl, const std::string& message,
                                                                             const std::string& title, VRInvocation* onContinue)
{
    Ref<ViewController> loaded = VRControllerLoader::load("InviteComplete", nullptr);
    Ref<VRInviteCompleteController> page(dynamic_cast<VRInviteCompleteController*>(loaded.get()));
    // Covers both a failed load and a page of another class; callers must check for null, as
    // inviteSuccess does.
    if (!page)
        return nullptr;
    // The result is dropped: the call is made so that the view exists before its parts are read.
    page->view();
    // With an empty address the default icon set by VRInviteIcon::prepare stays.
    if (page->inviteIcon() != nullptr && !iconUrl.empty())
        page->inviteIcon()->setImageUrl(iconUrl);
    if (page->messageLabel() != nullptr)
        page->messageLabel()->setText(message);
    if (page->messageTitleLabel() != nullptr)
        page->messageTitleLabel()->setText(title);
    page->setTitle("Sending Invite");
    if (page->continueButton() != nullptr)
        page->continueButton()->setTitle("OK", StateNormal);
    // May be null, since the compose page passes on whatever close invocation it holds.
    page->setContinueInvocation(onContinue);
    return page;
}

namespace {
const bool s_bVRInviteCompleteControllerRegistered = (VRInviteCompleteController::staticClass(), true);
} // namespace
