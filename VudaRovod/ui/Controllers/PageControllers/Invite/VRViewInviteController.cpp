// An invitation's web page.
#include "PageControllers/Invite/VRViewInviteController.h"

#include "PageControllers/Invite/VRInvitationsController.h"

#include "Common/VRPageAlert.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "PageControllers/VRPageHelpers.h"
#include "Invite/VRInviteService.h"
#include "NSCategories/VRUICategories.h"
#include "Services/Bases/VRPathSegment.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Shows one invitation as a web page and carries out the page's request to ignore it. The resource
// id set by the factory forms the web address path and names the invitation to the service. The
// dispatch dictionary links the page's action to _webActionIgnoreInvite, which sends one request
// at a time; its two replies either tell the list and leave, or raise an alert and stay.
const ClassInfo& VRViewInviteController::staticClass()
{
    return defineClassOnce<VRViewInviteController, VRWebViewController>("VRViewInviteController", [](ClassInfo& cls) {
        cls.action<&VRViewInviteController::_webActionIgnoreInvite>("_webActionIgnoreInvite:");
        cls.action<&VRViewInviteController::_onIgnored>("_onIgnored:");
        cls.action<&VRViewInviteController::_onIgnoreFailed>("_onIgnoreFailed:");
        cls.addClassAction(Selector::named("viewInviteControllerWithInviteId:"), [](const ClassInfo&, Object* id, Object*) {
            return Ref<Object>(viewInviteControllerWithInviteId(VRPageHelpers::optionalText(id).value_or("")));
        });
    });
}

Ref<VRViewInviteController> VRViewInviteController::viewInviteControllerWithInviteId(const std::string& inviteId)
{
    Ref<ViewController> loaded = VRControllerLoader::load("ViewInvite", nullptr);
    Ref<VRViewInviteController> page(dynamic_cast<VRViewInviteController*>(loaded.get()));
    if (page)
        page->setResourceId(inviteId);
    return page;
}

std::string VRViewInviteController::getAction()
{
    // The id is escaped to remain a single path segment; a slash inside it would otherwise split
    // the path.
    return "client_webviews/invites/" + VRPathSegment::escaped(mResourceId);
}

std::map<std::string, std::string> VRViewInviteController::getDispatchDictionary()
{
    // Starts from the base class's actions, so the web page keeps those and gains this one.
    std::map<std::string, std::string> actions = VRWebViewController::getDispatchDictionary();
    actions["ignoreInvite"] = "_webActionIgnoreInvite:";
    return actions;
}

void VRViewInviteController::_webActionIgnoreInvite(Array*)
{
    // A repeated tap while a request is open is dropped, and so is an ignore without an id. Both
    // reply handlers clear the flag, so a failed ignore can be tried again.
    if (mIgnoreOutstanding || mResourceId.empty())
        return;
    mIgnoreOutstanding = true;
    VRInviteService::ignoreInvite(mResourceId, VRDelegate(this, Selector::named("_onIgnored:")),
                                  VRDelegate(this, Selector::named("_onIgnoreFailed:")));
}

void VRViewInviteController::_onIgnored(Object*)
{
    mIgnoreOutstanding = false;
    // The pop below may release the navigation stack's reference, so the page holds itself until
    // the method ends.
    const Ref<VRViewInviteController> keep(this);
    NavigationController* navigation = navigationController();
    if (navigation == nullptr)
        return;
    // The list is looked up as the page before this one, which works only while this page is still
    // on the stack, hence before the pop.
    if (auto* list = dynamic_cast<VRInvitationsController*>(VRNavigationCategory::previousViewController(*navigation, this)))
        list->notifyInviteIgnored(String::make(mResourceId).get());
    // The reply can come after another page was pushed on top; popping then would remove that page
    // instead of this one.
    if (navigation->topViewController() == this)
        navigation->popViewControllerAnimated(true);
}

void VRViewInviteController::_onIgnoreFailed(Object*)
{
    // The service still has the invitation: say so, and keep showing it.
    mIgnoreOutstanding = false;
    mLastAlert = VRPageAlert::show(*this, VRInvitationsController::kIgnoreFailedTitle,
                                   VRInvitationsController::kIgnoreFailedMessage, "Ok");
}

namespace {
// Registered before main: the invitation list opens it by name.
const bool s_bVRViewInviteControllerRegistered = (VRViewInviteController::staticClass(), true);
} // namespace
