// The chat services' requests and the joined-room state.
#include "Chat/VRChatServices.h"

#include "Notifications/VRNotificationData.h"
#include "Poller/VRPoller.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Common/VRDelegateChained.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"

namespace {

// Sends the chat requests and remembers which room the player last joined. Each of the three
// services works through a shared instance, and results come back through delegates. A join parks
// its room in mRoomJoining; the success handler moves it to mLastRoom and stamps the time, and
// loadLastRoomJoined uses that stamp to choose between memory and a new request. Both handlers
// update this state first and then pass control to the caller's delegate. Messages have no request
// of their own: they come from the poller, which a join can reset.
const platform::Clock* s_pClock = nullptr;  // borrowed; null: the main loop's

} // namespace

// ---- Room definitions ----

const platform::ClassInfo& VRChatRoomDefinitionService::staticClass()
{
    return platform::defineClassOnce<VRChatRoomDefinitionService, VRService>(
        "VRChatRoomDefinitionService", [](platform::ClassInfo& cls) {
            VRServiceSingleton<VRChatRoomDefinitionService>::addClassActions(cls);
            addIndexRequest(cls, &VRChatRoomDefinitionService::getIndex);
        });
}

void VRChatRoomDefinitionService::initializeService()
{
    VRServiceSingleton<VRChatRoomDefinitionService>::shared();
}

void VRChatRoomDefinitionService::shutdownService()
{
    VRServiceSingleton<VRChatRoomDefinitionService>::release();
}

VRChatRoomDefinitionService& VRChatRoomDefinitionService::sharedInstance()
{
    return VRServiceSingleton<VRChatRoomDefinitionService>::shared();
}

void VRChatRoomDefinitionService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("chat_room_definition", VRChatRoomDefinition::staticClass());
    map.addResource("chat_room_instance", VRChatRoomInstance::staticClass());
}

void VRChatRoomDefinitionService::getPage(int, bool includeGlobalRooms, bool includeDeveloperRooms,
                                          bool includeApplicationRooms, bool includeLastVisitedRoom,
                                          const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("include_global_rooms", includeGlobalRooms);
    // The flags are written by name in a different order from the arguments. All four are bool, so
    // a caller that swaps two of them still compiles and asks for the wrong rooms.
    parameters.io("include_application_rooms", includeApplicationRooms);
    parameters.io("include_developer_rooms", includeDeveloperRooms);
    parameters.io("include_last_visited_room", includeLastVisitedRoom);
    sharedInstance().getAction("chat_room_definitions.xml", &parameters, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Downloaded Chat Rooms").get());
}

void VRChatRoomDefinitionService::getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // The 1 has no effect on the request, because getPage ignores its page argument.
    getPage(1, true, true, true, true, onSuccess, onFailure);
}

// ---- Room instances ----

const platform::ClassInfo& VRChatRoomInstanceService::staticClass()
{
    using Self = VRChatRoomInstanceService;
    return platform::defineClassOnce<Self, VRService>("VRChatRoomInstanceService", [](platform::ClassInfo& cls) {
        VRServiceSingleton<Self>::addClassActions(cls);
        // These names must match the strings in attemptToJoinRoom and loadLastRoomJoined, which
        // find the handlers by selector.
        cls.action<&Self::_onJoinedChatRoom>("_onJoinedChatRoom:nextCall:")
            .action<&Self::_onLoadedLastJoinedChatRoom>("_onLoadedLastJoinedChatRoom:nextCall:");
    });
}

void VRChatRoomInstanceService::initializeService()
{
    VRServiceSingleton<VRChatRoomInstanceService>::shared();
}

void VRChatRoomInstanceService::shutdownService()
{
    VRServiceSingleton<VRChatRoomInstanceService>::release();
}

VRChatRoomInstanceService& VRChatRoomInstanceService::sharedInstance()
{
    return VRServiceSingleton<VRChatRoomInstanceService>::shared();
}

void VRChatRoomInstanceService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("chat_room_instance", VRChatRoomInstance::staticClass());
}

void VRChatRoomInstanceService::setClock(const platform::Clock* clock)
{
    // The clock must outlive its use here, or be replaced by null first. A stamp already taken is
    // not converted, so set the clock before any room is stamped; otherwise times from two clocks
    // are subtracted.
    s_pClock = clock;
}

int64_t VRChatRoomInstanceService::nowMicros()
{
    return (s_pClock != nullptr ? *s_pClock : platform::RunLoop::main().clock()).monotonicMicros();
}

void VRChatRoomInstanceService::getPage(int page, const VRChatRoomDefinition& definition, const VRDelegate& onSuccess,
                                        const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    parameters.io("chat_room_definition_id", definition.resourceId());
    parameters.io("page", page);
    sharedInstance().getAction("chat_room_instances.xml", &parameters, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Downloaded Room Instances").get());
}

void VRChatRoomInstanceService::attemptToJoinRoom(VRChatRoomInstance* instance, bool rejoining, const VRDelegate& onSuccess,
                                                  const VRDelegate& onFailure)
{
    VRChatRoomInstanceService& service = sharedInstance();
    // The room and the flag are stored before the request goes out, because the handler takes them
    // from here and not from the reply. There is one slot for both, so they describe a single join
    // at a time.
    service.mRoomJoining = platform::Ref<VRChatRoomInstance>(instance);
    service.mRejoiningRoom = rejoining;
    VRHttpNestedQueryStringWriter parameters;
    // With a null instance the request is still sent, with an empty id, and success then leaves
    // mLastRoom null.
    parameters.io("chat_room_instance_id", instance != nullptr ? instance->resourceId() : std::string());
    // The caller's onSuccess is chained behind the handler and reaches it as its second argument,
    // while onFailure goes to the request directly.
    service.getAction("chat_room_instances/join", &parameters,
                      VRDelegate(&service, platform::Selector::named("_onJoinedChatRoom:nextCall:"), onSuccess), onFailure, 2,
                      VRNotificationData::foreGroundDataWithText("Joined Chat Room").get());
}

void VRChatRoomInstanceService::_onJoinedChatRoom(platform::Object* result, platform::Object* next)
{
    // The flag has to be read before it is reset below, or a rejoin would also drop the messages
    // seen.
    if (!mRejoiningRoom)
        VRChatMessageService::clearCacheAndPollNow();
    mLastRoom = std::move(mRoomJoining);
    mRoomJoining = nullptr;
    mRejoiningRoom = false;
    mLastUpdateOfLastRoom = nowMicros();
    // The caller is told last, so getCachedLastRoomJoined already returns the new room inside its
    // callback.
    VRDelegateChained::invokeIfChained(next, result);
}

void VRChatRoomInstanceService::loadLastRoomJoined(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRChatRoomInstanceService& service = sharedInstance();
    // The stamp is tested first, since an empty optional must not be read. With a stamp of
    // 5,000,000, a call at 14,999,999 is answered from memory and one at 15,000,000 goes to the
    // server.
    if (service.mLastUpdateOfLastRoom && nowMicros() - *service.mLastUpdateOfLastRoom < kLastRoomWindowMicros) {
        // A null room counts as an answer too, so a player known to have no last room causes no
        // new request within the window. The delegate runs before this method returns.
        onSuccess.invoke(service.mLastRoom.get());
        return;
    }
    service.getAction("chat_room_instances/show", nullptr,
                      VRDelegate(&service, platform::Selector::named("_onLoadedLastJoinedChatRoom:nextCall:"), onSuccess),
                      onFailure, 0, nullptr);
}

void VRChatRoomInstanceService::_onLoadedLastJoinedChatRoom(platform::Object* result, platform::Object* next)
{
    // Stamped whatever the reply holds, so a reply without a usable room is also remembered for
    // the length of the window.
    mLastUpdateOfLastRoom = nowMicros();
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
    // A result that is not a series, a count other than one, or a single object of another class
    // all end as null. The reference keeps the room alive independently of the series.
    mLastRoom = series != nullptr && series->count() == 1
                    ? platform::Ref<VRChatRoomInstance>(dynamic_cast<VRChatRoomInstance*>(series->objectAtIndex(0)))
                    : nullptr;
    // Passes on the room and not the series, so the caller receives the same kind of object as
    // from the memory path.
    VRDelegateChained::invokeIfChained(next, mLastRoom.get());
}

VRChatRoomInstance* VRChatRoomInstanceService::getCachedLastRoomJoined()
{
    // The window is not checked here, so the room may be older than loadLastRoomJoined would
    // accept. The pointer is borrowed: a later join or load can release the room, so take a
    // reference to keep it.
    return sharedInstance().mLastRoom.get();
}

// ---- Chat messages ----

const platform::ClassInfo& VRChatMessageService::staticClass()
{
    using Self = VRChatMessageService;
    return platform::defineClassOnce<Self, VRService>("VRChatMessageService", [](platform::ClassInfo& cls) {
        VRServiceSingleton<Self>::addClassActions(cls);
        addIndexRequest(cls, &Self::getIndex);
        // The session hands its poller to the shared instance by name.
        cls.addAction(platform::Selector::named("registerPolledResources:"),
                      [](platform::Object& self, platform::Object* poller, platform::Object*) {
                          auto* service = dynamic_cast<Self*>(&self);
                          // A null object or one that is not a VRPoller is ignored silently.
                          if (auto* target = dynamic_cast<VRPoller*>(poller); service != nullptr && target != nullptr)
                              service->registerPolledResources(*target);
                          return platform::Ref<platform::Object>();
                      });
    });
}

void VRChatMessageService::initializeService()
{
    VRServiceSingleton<VRChatMessageService>::shared();
}

void VRChatMessageService::shutdownService()
{
    VRServiceSingleton<VRChatMessageService>::release();
}

VRChatMessageService& VRChatMessageService::sharedInstance()
{
    return VRServiceSingleton<VRChatMessageService>::shared();
}

void VRChatMessageService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("chat_message", VRChatMessage::staticClass());
}

void VRChatMessageService::registerPolledResources(VRPoller& poller)
{
    poller.registerResourceClass(VRChatMessage::staticClass());
}

void VRChatMessageService::clearCacheAndPollNow()
{
    // The cache is cleared before the poll is forced, so that this poll already runs with the seen
    // messages forgotten.
    VudaRovod::clearPollingCacheForClassType(VRChatMessage::staticClass());
    VudaRovod::forceImmediatePoll();
}

void VRChatMessageService::getIndex(const VRDelegate& onSuccess, const VRDelegate&)
{
    // The delegate is invoked before getIndex returns, and the failure delegate is never used.
    onSuccess.invoke(nullptr);
}
