// The topic list.
#include "PageControllers/Forums/VRForumTopicListController.h"

#include "PageControllers/Forums/VRForumThreadListController.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Forums/VRForumService.h"
#include "Forums/VRForumTopic.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Lists the forum topics of a game and sends a tap to one of two places. The game is settled when
// the index is requested, from the page's context first and the running game second. A topic with
// an id opens its thread list, while a row with an empty id opens the chat room page, set up
// through selectors before it is pushed.
const ClassInfo& VRForumTopicListController::staticClass()
{
    return defineClassOnce<VRForumTopicListController, VRTableSequenceControllerHelper>(
        "VRForumTopicListController", [](ClassInfo& cls) {
            cls.addClassAction(Selector::named("topicBrowser"), [](const ClassInfo&, Object*, Object*) {
                return Ref<Object>(topicBrowser());
            });
        });
}

Ref<VRForumTopicListController> VRForumTopicListController::topicBrowser()
{
    Ref<ViewController> loaded = VRControllerLoader::load("ForumTopicList", nullptr);
    // The cast gives null when the load fails or yields another class, and callers must check for
    // it.
    return Ref<VRForumTopicListController>(dynamic_cast<VRForumTopicListController*>(loaded.get()));
}

void VRForumTopicListController::viewWillAppear(bool bAnimated)
{
    setTitle(kTitle);
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
}

const ClassInfo* VRForumTopicListController::getService()
{
    return &VRForumService::staticClass();
}

void VRForumTopicListController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRForumTopic::staticClass(), "ForumTopic");
}

void VRForumTopicListController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Stays without a value when neither source below knows a game, and is passed to the service
    // like that.
    std::optional<std::string> game;
    // A context game that is absent or not a VRResource fails the cast, and the running game's
    // profile is tried next.
    if (const auto* context = dynamic_cast<const VRResource*>(getPageContextGame()))
        game = context->resourceId();
    else if (const Ref<VRGameProfilePageInfo> local = VudaRovod::localGameProfileInfo())
        game = local->resourceId();
    VRForumService::getTopicsForApplication(game, onSuccess, onFailure);
}

void VRForumTopicListController::onCellWasClicked(Object* resource, IndexPath)
{
    auto* topic = dynamic_cast<VRForumTopic*>(resource);
    NavigationController* navigation = navigationController();
    if (topic == nullptr || navigation == nullptr)
        return;
    // The id alone tells the two kinds of row apart, as both are VRForumTopic objects.
    if (!topic->resourceId().empty()) {
        if (Ref<VRForumThreadListController> threads = VRForumThreadListController::threadBrowser(topic))
            navigation->pushViewController(threads.get(), true);
        // Returns even if the thread list could not be loaded; otherwise a real topic would fall
        // through and open the chat rooms.
        return;
    }
    // The row without an id is the chat: the global rooms only.
    Ref<ViewController> rooms = VRControllerLoader::load("SelectChatRoomDefinition", nullptr);
    if (!rooms)
        return;
    // The three switches are set before the push, so the page has them when it appears. They are
    // wrapped as Number objects because perform passes objects, not plain bools.
    rooms->perform("setIncludeGlobalRooms:", Number::fromBool(true).get());
    rooms->perform("setIncludeApplicationRooms:", Number::fromBool(false).get());
    rooms->perform("setIncludeDeveloperRooms:", Number::fromBool(false).get());
    navigation->pushViewController(rooms.get(), true);
}

namespace {
// Registered before main: the dashboard's forum launcher and the game's page load it by name.
const bool s_bVRForumTopicListControllerRegistered = (VRForumTopicListController::staticClass(), true);
} // namespace
