// Chat rooms: a room's definition (its name and kind: global, per developer or per game), the
// running instances of a definition with their head counts, and a chat message with its sender.
#pragma once

#include "Services/Bases/VRResource.h"
#include "USer/VRUser.h"

#include <cstdint>
#include <optional>
#include <string>

// The kind of a room, as the room type ids name it; a type that differs in any letter (case
// included) is none of them.
class VRChatRoomKind {
public:
    static constexpr const char* kGlobalRoomTypeId = "global_room";
    static constexpr const char* kDeveloperRoomTypeId = "developer_room";
    static constexpr const char* kApplicationRoomTypeId = "application_room";

    bool isGlobalRoom() const { return m_sRoomType == kGlobalRoomTypeId; }
    bool isDeveloperRoom() const { return m_sRoomType == kDeveloperRoomTypeId; }
    bool isApplicationRoom() const { return m_sRoomType == kApplicationRoomTypeId; }

    std::optional<std::string> m_sRoomName;  // "room_name"
    std::optional<std::string> m_sRoomType;  // "room_type", one of the ids above
};

class VRChatRoomDefinition final : public VRResource, public VRChatRoomKind {
    PLATFORM_OBJECT_CLASS()
public:
    VRChatRoomDefinition() = default;

    std::string getResourceName() const override { return "chat_room_definition"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_chat_room_definition_discovered"; }

    static const char* getGlobalRoomTypeId() { return kGlobalRoomTypeId; }
    static const char* getDeveloperRoomTypeId() { return kDeveloperRoomTypeId; }
    static const char* getApplicationRoomTypeId() { return kApplicationRoomTypeId; }
};

class VRChatRoomInstance final : public VRResource, public VRChatRoomKind {
    PLATFORM_OBJECT_CLASS()
public:
    VRChatRoomInstance() = default;

    std::string getResourceName() const override { return "chat_room_instance"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_chat_room_instance_discovered"; }

    // Counts: a negative one reads as 0, a huge one as the largest.
    uint64_t m_nNumUsersInRoom = 0;     // "num_users_in_room"
    uint64_t m_nMaxNumUsersInRoom = 0;  // "max_num_users_in_room"
};

class VRChatMessage final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRChatMessage() = default;

    std::string getResourceName() const override { return "chat_message"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_chat_message_discovered"; }

    std::optional<std::string> m_sMessage;                  // "message"
    std::optional<std::string> m_sDate;                     // "date", the server's text as it came
    std::optional<std::string> m_sPlayerCurrentGameIconUrl; // "player_current_game_icon_url"
    bool m_bDoesLocalPlayerOwnGame = false;                 // "local_user_owns_application"
    platform::Ref<VRUser> m_pUser;                          // "user", the sender
};
