// The chat services: room definitions, room instances with the room the player last joined, and
// chat messages, which arrive through the poller.
#pragma once

#include "Chat/VRChatRoom.h"
#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include "clock/Clock.h"

#include <cstdint>
#include <optional>

class VRChatRoomDefinitionService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRChatRoomDefinitionService() = default;

    static void initializeService();
    static void shutdownService();
    static VRChatRoomDefinitionService& sharedInstance();
    // VRChatRoomDefinition and VRChatRoomInstance.
    void populateKnownResources(VRResourceNameMap& map) override;

    // GET "chat_room_definitions.xml" with the four flags ("include_global_rooms",
    // "include_application_rooms", "include_developer_rooms", "include_last_visited_room"); the
    // page is not sent.
    static void getPage(int page, bool includeGlobalRooms, bool includeDeveloperRooms, bool includeApplicationRooms,
                        bool includeLastVisitedRoom, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // The first page with every flag set.
    static void getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure);
};

class VRChatRoomInstanceService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    // The room last joined answers a load from memory within this many seconds of its update.
    static constexpr int64_t kLastRoomWindowMicros = 10'000'000;

    VRChatRoomInstanceService() = default;

    static void initializeService();
    static void shutdownService();
    static VRChatRoomInstanceService& sharedInstance();
    // VRChatRoomInstance.
    void populateKnownResources(VRResourceNameMap& map) override;

    // GET "chat_room_instances.xml" with the definition's id and the page.
    static void getPage(int page, const VRChatRoomDefinition& definition, const VRDelegate& onSuccess,
                        const VRDelegate& onFailure);
    // GET "chat_room_instances/join" for the instance. On success a join of another room clears
    // the chat messages seen and polls at once (a rejoin keeps them), the room becomes the last
    // room and the window starts again; the caller's success receives the reply.
    static void attemptToJoinRoom(VRChatRoomInstance* instance, bool rejoining, const VRDelegate& onSuccess,
                                  const VRDelegate& onFailure);
    // The last room (maybe none) at once within the window; otherwise GET
    // "chat_room_instances/show", whose one room (none for any other count) becomes the last room.
    static void loadLastRoomJoined(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static VRChatRoomInstance* getCachedLastRoomJoined();

    VRChatRoomInstance* lastRoom() const { return mLastRoom.get(); }
    VRChatRoomInstance* roomJoining() const { return mRoomJoining.get(); }
    bool rejoiningRoom() const { return mRejoiningRoom; }

    // The clock the window is measured on (borrowed): the main loop's unless a test sets one;
    // null restores it. Monotonic, so a wall clock set back cannot keep a stale room.
    static void setClock(const platform::Clock* clock);

    void _onJoinedChatRoom(platform::Object* result, platform::Object* next);
    void _onLoadedLastJoinedChatRoom(platform::Object* result, platform::Object* next);

private:
    static int64_t nowMicros();

    platform::Ref<VRChatRoomInstance> mLastRoom;     // the room last joined, or the one the server reported
    platform::Ref<VRChatRoomInstance> mRoomJoining;  // the room of the join in progress
    bool mRejoiningRoom = false;                     // that join re-enters the current room
    std::optional<int64_t> mLastUpdateOfLastRoom;    // monotonic microseconds; none until set from the server
};

class VRChatMessageService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRChatMessageService() = default;

    static void initializeService();
    static void shutdownService();
    static VRChatMessageService& sharedInstance();
    // VRChatMessage.
    void populateKnownResources(VRResourceNameMap& map) override;
    // Chat messages found by polling are announced under "vudarovod_chat_message_discovered".
    void registerPolledResources(VRPoller& poller) override;

    // The poller forgets the messages it has seen and polls at once.
    static void clearCacheAndPollNow();
    // No request: the success delegate receives nothing.
    static void getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure);
};
