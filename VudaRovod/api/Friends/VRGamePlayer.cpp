// The game player's reply table.
#include "Friends/VRGamePlayer.h"

#include "Profile/VRProfileService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Describes the game player for reading replies in two halves that meet on setter names: the class
// definition binds a name to a member, and the data map pairs a reply element with that name. A
// name changed in one half has to change in the other, or the element no longer reaches its
// member.
const platform::ClassInfo& VRGamePlayer::staticClass()
{
    return platform::defineClassOnce<VRGamePlayer, VRResource>("VRGamePlayer", [](platform::ClassInfo& cls) {
        F::nested<&VRGamePlayer::m_pUser>(cls, "setUser:");
        F::text<&VRGamePlayer::m_sApplicationId>(cls, "setApplicationId:");
        F::integer<&VRGamePlayer::m_nApplicationGamerscore>(cls, "setApplicationGamerscore:");
        F::boolean<&VRGamePlayer::m_bIsFavorite>(cls, "setIsFavorite:");
    });
}

const VRResourceDataMap& VRGamePlayer::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        // The user's class is passed along so that the element is read as a VRUser, not as a plain
        // value.
        map.addNestedResourceField("user", "setUser:", "", VRUser::staticClass());
        map.addField("app_id", "setApplicationId:", "");
        map.addField("app_gamerscore", "setApplicationGamerscore:", "");
        map.addField("favorite", "setIsFavorite:", "");
    });
}

const platform::ClassInfo* VRGamePlayer::getService() const
{
    return &VRProfileService::staticClass();
}
