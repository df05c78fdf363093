// Joining a room from a list.
#include "PageControllers/Chat/VRChatRoomChooser.h"

#include "Common/VRDeadEndErrorController.h"

#include "Chat/VRChatServices.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

// Takes a list from a chosen room to the room's page. A join request goes to the room service,
// which answers through one of two actions named by selector; success pushes the room the service
// has cached, failure pushes an error page. The loading screen spans the whole exchange, so each
// way out of it has to hide that screen. The push helpers are static and work on whichever page or
// navigation controller they are given.
const ClassInfo& VRChatRoomChooser::staticClass()
{
    return defineClassOnce<VRChatRoomChooser, VRTableSequenceControllerHelper>("VRChatRoomChooser", [](ClassInfo& cls) {
        cls.action<&VRChatRoomChooser::onJoinedRoom>("onJoinedRoom:");
        cls.action<&VRChatRoomChooser::onFailedToJoinRoom>("onFailedToJoinRoom:");
        cls.action<&VRChatRoomChooser::onClickedButton>("onClickedButton");
    });
}

Ref<ViewController> VRChatRoomChooser::pushChatRoom(VRChatRoomInstance* room, NavigationController* navigation)
{
    if (room == nullptr || navigation == nullptr)
        return nullptr;
    Ref<ViewController> page = VRControllerLoader::load("ChatRoom", nullptr);
    if (!page)
        return nullptr;
    // The room is set before the push because the page reads its title from it when it is about to
    // appear.
    page->perform("setRoomInstance:", room);
    navigation->pushViewController(page.get(), true);
    return page;
}

void VRChatRoomChooser::pushDeadEnd(ViewController& page, const std::string& message)
{
    NavigationController* navigation = page.navigationController();
    if (navigation == nullptr || VudaRovod::isShowingErrorScreenInNavController(navigation))
        return;
    if (Ref<VRDeadEndErrorController> error = VRDeadEndErrorController::deadEndErrorWithMessage(message))
        navigation->pushViewController(error.get(), true);
}

void VRChatRoomChooser::pushRoomFullScreen(ViewController& page)
{
    pushDeadEnd(page, kRoomFullMessage);
}

void VRChatRoomChooser::attemptToJoinRoom(VRChatRoomInstance* room)
{
    // The caller has already put up the loading screen, so it must be taken down here when no
    // request is sent and no reply will follow.
    if (room == nullptr || isInHiddenTab()) {
        hideLoadingScreen();
        return;
    }
    VRChatRoomInstanceService::attemptToJoinRoom(room, false, VRDelegate(this, Selector::named("onJoinedRoom:")),
                                                 VRDelegate(this, Selector::named("onFailedToJoinRoom:")));
}

void VRChatRoomChooser::onJoinedRoom(Object*)
{
    // Hidden before the tab check, or a list in a hidden tab would keep its loading screen.
    hideLoadingScreen();
    if (isInHiddenTab())
        return;
    // The reply is ignored: the room comes from the service's cache, which must be filled before
    // this action runs. A null room or navigation controller makes the push do nothing.
    pushChatRoom(VRChatRoomInstanceService::getCachedLastRoomJoined(), navigationController());
}

void VRChatRoomChooser::onFailedToJoinRoom(Object*)
{
    hideLoadingScreen();
    if (!isInHiddenTab())
        pushRoomFullScreen(*this);
}

void VRChatRoomChooser::onClickedButton()
{
    VRChatRoomInstance* last = VRChatRoomInstanceService::getCachedLastRoomJoined();
    if (last == nullptr)
        return;
    // Shown only once there is a room to join; with none, no reply would come to hide it.
    showLoadingScreen();
    attemptToJoinRoom(last);
}

namespace {
const bool s_bVRChatRoomChooserRegistered = (VRChatRoomChooser::staticClass(), true);
} // namespace
