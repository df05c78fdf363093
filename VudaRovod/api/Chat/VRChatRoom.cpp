// The chat resources' reply tables.
#include "Chat/VRChatRoom.h"

#include "Chat/VRChatServices.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;

// The name and type rows both room classes share.
void roomFields(platform::ClassInfo& cls)
{
    // Both members sit in VRChatRoomKind, the base the two room classes have in common, so one
    // registration function serves both. The selectors must match those in roomRows.
    F::text<&VRChatRoomKind::m_sRoomName>(cls, "setRoomName:");
    F::text<&VRChatRoomKind::m_sRoomType>(cls, "setRoomType:");
}

void roomRows(VRResourceDataMap& map)
{
    map.addField("room_name", "setRoomName:", "");
    map.addField("room_type", "setRoomType:", "");
}

} // namespace

const platform::ClassInfo& VRChatRoomDefinition::staticClass()
{
    // Only VRResource is given as the parent; VRChatRoomKind is a plain class with no ClassInfo of
    // its own, which is why its fields are added by roomFields.
    return platform::defineClassOnce<VRChatRoomDefinition, VRResource>(
        "VRChatRoomDefinition", [](platform::ClassInfo& cls) {
            roomFields(cls);
        });
}

const VRResourceDataMap& VRChatRoomDefinition::getDataMap() const
{
    // The callback captures nothing, so the table depends on the class alone and cannot vary from
    // one room to another.
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        roomRows(map);
    });
}

const platform::ClassInfo* VRChatRoomDefinition::getService() const
{
    return &VRChatRoomDefinitionService::staticClass();
}

const platform::ClassInfo& VRChatRoomInstance::staticClass()
{
    using Self = VRChatRoomInstance;
    return platform::defineClassOnce<Self, VRResource>("VRChatRoomInstance", [](platform::ClassInfo& cls) {
        roomFields(cls);
        // The two counts are filled independently and never compared, so don't assume that the
        // first is at most the second.
        F::integer<&Self::m_nNumUsersInRoom>(cls, "setNumUsersInRoom:");
        F::integer<&Self::m_nMaxNumUsersInRoom>(cls, "setMaxNumUsersInRoom:");
    });
}

const VRResourceDataMap& VRChatRoomInstance::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        roomRows(map);
        map.addField("num_users_in_room", "setNumUsersInRoom:", "");
        map.addField("max_num_users_in_room", "setMaxNumUsersInRoom:", "");
    });
}

const platform::ClassInfo* VRChatRoomInstance::getService() const
{
    // Instances answer to their own service, although VRChatRoomDefinitionService lists
    // "chat_room_instance" among its known resources as well.
    return &VRChatRoomInstanceService::staticClass();
}

const platform::ClassInfo& VRChatMessage::staticClass()
{
    using Self = VRChatMessage;
    return platform::defineClassOnce<Self, VRResource>("VRChatMessage", [](platform::ClassInfo& cls) {
        F::text<&Self::m_sMessage>(cls, "setMessage:");
        F::text<&Self::m_sDate>(cls, "setDate:");
        F::text<&Self::m_sPlayerCurrentGameIconUrl>(cls, "setPlayerCurrentGameIconUrl:");
        F::boolean<&Self::m_bDoesLocalPlayerOwnGame>(cls, "setDoesLocalPlayerOwnGame:");
        F::nested<&Self::m_pUser>(cls, "setUser:");
    });
}

const VRResourceDataMap& VRChatMessage::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("message", "setMessage:", "");
        map.addField("date", "setDate:", "");
        map.addField("player_current_game_icon_url", "setPlayerCurrentGameIconUrl:", "");
        // The reply speaks of an application where the member speaks of a game; the selector is
        // the only link between the two.
        map.addField("local_user_owns_application", "setDoesLocalPlayerOwnGame:", "");
        // The sender is built as a nested VRUser. m_pUser starts out null, so code showing a
        // message must allow for one whose sender was never set.
        map.addNestedResourceField("user", "setUser:", "", VRUser::staticClass());
    });
}

const platform::ClassInfo* VRChatMessage::getService() const
{
    return &VRChatMessageService::staticClass();
}
