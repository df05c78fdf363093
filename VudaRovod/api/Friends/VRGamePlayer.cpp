// The game player's reply table.
#include "Friends/VRGamePlayer.h"

#include "Profile/VRProfileService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
using Self = VRGamePlayer;
namespace F = VRResourceFields;
} // namespace

const platform::ClassInfo& VRGamePlayer::staticClass()
{
    return platform::defineClassOnce<Self, VRResource>("VRGamePlayer", [](platform::ClassInfo& cls) {
        F::nested<&Self::m_pUser>(cls, "setUser:");
        F::text<&Self::m_sApplicationId>(cls, "setApplicationId:");
        F::integer<&Self::m_nApplicationGamerscore>(cls, "setApplicationGamerscore:");
        F::boolean<&Self::m_bIsFavorite>(cls, "setIsFavorite:");
    });
}

const VRResourceDataMap& VRGamePlayer::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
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
