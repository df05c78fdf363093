// The invitation notice.
#include "PageControllers/Invite/VRInviteNotificationController.h"

#include "PageControllers/VRPageHelpers.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"

using namespace platform;
using namespace platform::ui;

// Registers the notice's class with its selector names, loads the page from its interface file,
// fills the wired outlets and presents it as a modal overlay. The static flag at the end of the
// file runs the registration during static initialisation, so the class can be reached by name as
// well as through the typed call. Both ways end in showInviteNotification, which needs the view
// loaded before it touches an outlet; dismiss closes what that call presented.
const ClassInfo& VRInviteNotificationController::staticClass()
{
    return defineClassOnce<VRInviteNotificationController, ViewController>(
        "VRInviteNotificationController", [](ClassInfo& cls) {
            cls.action<&VRInviteNotificationController::setHeaderText>("setHeaderText:");
            cls.action<&VRInviteNotificationController::setNotificationText>("setNotificationText:");
            cls.action<&VRInviteNotificationController::setUserIcon>("setUserIcon:");
            cls.action<&VRInviteNotificationController::setBgImage>("setBgImage:");
            cls.action<&VRInviteNotificationController::dismiss>("dismiss");
            // By name the three parts come as one dictionary: "text" and "headerText" (Strings) and
            // "user"; the text and the user as the two arguments still show a notice without a header.
            cls.addClassAction(Selector::named("showInviteNotification:withUser:withHeaderText:"),
                               [](const ClassInfo&, Object* first, Object* second) {
                                   // A missing text or header becomes an empty string, and a
                                   // "user" of another class becomes null, so the dictionary's
                                   // contents need no checking beforehand.
                                   if (const auto* parts = dynamic_cast<const Dictionary*>(first))
                                       return Ref<Object>(showInviteNotification(VRPageHelpers::optionalText(parts->get("text")).value_or(""),
                                                                                 dynamic_cast<VRUser*>(parts->get("user")),
                                                                                 VRPageHelpers::optionalText(parts->get("headerText")).value_or("")));
                                   return Ref<Object>(showInviteNotification(VRPageHelpers::optionalText(first).value_or(""), dynamic_cast<VRUser*>(second), ""));
                               });
        });
}

Ref<VRInviteNotificationController> VRInviteNotificationController::showInviteNotification(const std::string& text, VRUser* user,
                                                                                           const std::string& headerText)
{
    Ref<ViewController> loaded = VRControllerLoader::load("InviteNotification", nullptr);
    // The cast gives null both when loading fails and when the interface file yields another
    // class; in either case nothing is presented and the caller gets null.
    Ref<VRInviteNotificationController> page(dynamic_cast<VRInviteNotificationController*>(loaded.get()));
    if (!page)
        return nullptr;
    // Asking for the view makes it load, which wires the outlets tested below; read earlier, they
    // would still be null and the texts would be dropped silently.
    page->view();
    if (page->mHeaderText)
        page->mHeaderText->setText(headerText);
    if (page->mNotificationText)
        page->mNotificationText->setText(text);
    if (page->mUserIcon)
        page->mUserIcon->useProfilePictureFromUser(user);
    VudaRovod::presentModalOverlay(page.get());
    return page;
}

void VRInviteNotificationController::dismiss()
{
    VudaRovod::dismissDashboard();
}

void VRInviteNotificationController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (!mBgImage || mBgImage->image() == nullptr)
        return;
    Image* ground = mBgImage->image();
    // The caps are half the picture's size, so only its middle stretches and the corners keep
    // their shape: a ground 20 wide and 30 high passes 10 and 15.
    mBgImage->setImage(ground->stretchable(ground->width() / 2, ground->height() / 2));
}

namespace {
const bool s_bVRInviteNotificationControllerRegistered = (VRInviteNotificationController::staticClass(), true);
} // namespace
