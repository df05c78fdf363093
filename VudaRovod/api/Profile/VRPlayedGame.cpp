// The played-game resources' reply tables and who owns a game.
#include "Profile/VRPlayedGame.h"

#include "ClientApplication/VRClientApplicationService.h"
#include "Profile/VRProfileService.h"
#include "Services/Bases/VRResourceFields.h"
#include "VudaRovod.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Describes how played games, per-user game statistics, player reviews and gamerscores are filled
// from replies, and answers whether the local user owns a game. In each type staticClass() binds a
// setter name to a member, and getDataMap() leads a reply field to that setter name, so the two
// tables have to change together. Ownership is not a field of the game: it is found by searching
// the game's nested statistics for the last logged-in user.
const platform::ClassInfo& VRPlayedGame::staticClass()
{
    using Self = VRPlayedGame;
    return platform::defineClassOnce<Self, VRResource>("VRPlayedGame", [](platform::ClassInfo& cls) {
        F::text<&Self::m_sName>(cls, "setName:");
        F::text<&Self::m_sIconUrl>(cls, "setIconUrl:");
        F::text<&Self::m_sClientApplicationId>(cls, "setClientApplicationId:");
        F::integer<&Self::m_nTotalGamerscore>(cls, "setTotalGamerscore:");
        F::integer<&Self::m_nFriendsWithApp>(cls, "setFriendsWithApp:");
        // The array holds general object references, not VRUserGameStat ones, which is why
        // getLocalUsersGameStat() checks the type of each element.
        F::array<&Self::m_userGameStats>(cls, "setUserGameStats:");
        F::text<&Self::m_sITunesAppStoreUrl>(cls, "setITunesAppStoreUrl:");
        F::boolean<&Self::m_bFavorite>(cls, "setFavorite:");
        F::text<&Self::m_sReview>(cls, "setReview:");
    });
}

const VRResourceDataMap& VRPlayedGame::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("name", "setName:", "");
        map.addField("icon_url", "setIconUrl:", "");
        map.addField("client_application_id", "setClientApplicationId:", "");
        map.addField("total_gamerscore", "setTotalGamerscore:", "");
        map.addField("friends_with_app", "setFriendsWithApp:", "");
        map.addNestedResourceArrayField("user_game_stats", "setUserGameStats:", "");
        map.addField("i_tunes_app_store_url", "setITunesAppStoreUrl:", "");
        map.addField("favorite", "setFavorite:", "");
        map.addField("review", "setReview:", "");
    });
}

const platform::ClassInfo* VRPlayedGame::getService() const
{
    return &VRProfileService::staticClass();
}

// Searches in order and returns the first match: with "42" logged in last and statistics for "7"
// and "42", the first is passed over and the second returned. The pointer is borrowed from
// m_userGameStats, so it must not outlive the array's reference to that object.
VRUserGameStat* VRPlayedGame::getLocalUsersGameStat() const
{
    const std::string localUserId = VudaRovod::lastLoggedInUserId();
    for (const platform::Ref<platform::Object>& item : m_userGameStats) {
        // The cast gives null for a null reference as well as for an object of another class, so
        // one test below covers both.
        auto* stat = dynamic_cast<VRUserGameStat*>(item.get());
        // m_sUserId is optional, and an optional without a value never equals a string, so
        // statistics that carry no user id are passed over.
        if (stat != nullptr && stat->m_sUserId == localUserId)
            return stat;
    }
    return nullptr;
}

// False has two meanings here: the statistics say the user lacks the game, or there are none for
// that user. A caller that must tell them apart should call getLocalUsersGameStat() itself.
bool VRPlayedGame::isOwnedByLocalUser() const
{
    const VRUserGameStat* stat = getLocalUsersGameStat();
    return stat != nullptr && stat->m_bUserHasGame;
}

const platform::ClassInfo& VRUserGameStat::staticClass()
{
    using Self = VRUserGameStat;
    return platform::defineClassOnce<Self, VRResource>("VRUserGameStat", [](platform::ClassInfo& cls) {
        F::boolean<&Self::m_bUserHasGame>(cls, "setUserHasGame:");
        F::text<&Self::m_sUserId>(cls, "setUserId:");
        // The setter is spelled "Gamerscore" while the member is spelled "GamerScore"; the data
        // map has to follow the setter's spelling, not the member's.
        F::integer<&Self::m_nUserGamerScore>(cls, "setUserGamerscore:");
        F::boolean<&Self::m_bUserFavoritedGame>(cls, "setUserFavoritedGame:");
    });
}

const VRResourceDataMap& VRUserGameStat::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("user_has_game", "setUserHasGame:", "");
        map.addField("user_id", "setUserId:", "");
        map.addField("user_gamerscore", "setUserGamerscore:", "");
        map.addField("user_favorited_game", "setUserFavoritedGame:", "");
    });
}

const platform::ClassInfo& VRPlayerReview::staticClass()
{
    using Self = VRPlayerReview;
    return platform::defineClassOnce<Self, VRResource>("VRPlayerReview", [](platform::ClassInfo& cls) {
        // The lower-case "f" is part of the setter's name and is repeated in getDataMap() below.
        // VRPlayedGame uses "setFavorite:", so the entry can't be copied from there.
        F::boolean<&Self::m_bFavorite>(cls, "setfavorite:");
        F::text<&Self::m_sReview>(cls, "setReview:");
        F::nested<&Self::m_pUser>(cls, "setUser:");
    });
}

const VRResourceDataMap& VRPlayerReview::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("favorite", "setfavorite:", "");
        map.addField("review", "setReview:", "");
        // The reviewer arrives as a whole nested user, not as an id, so VRUser is named as the
        // class of the content.
        map.addNestedResourceField("user", "setUser:", "", VRUser::staticClass());
    });
}

// Reviews belong to the client application service, whereas played games and gamerscores name the
// profile service.
const platform::ClassInfo* VRPlayerReview::getService() const
{
    return &VRClientApplicationService::staticClass();
}

const platform::ClassInfo& VRGamerscore::staticClass()
{
    using Self = VRGamerscore;
    return platform::defineClassOnce<Self, VRResource>("VRGamerscore", [](platform::ClassInfo& cls) {
        // The user id is a number in this class but optional text in VRUserGameStat, so comparing
        // the two needs a conversion. A missing id can't be told from 0 here.
        F::integer<&Self::m_nUserId>(cls, "setUserId:");
        F::integer<&Self::m_nGamerscore>(cls, "setGamerscore:");
    });
}

const VRResourceDataMap& VRGamerscore::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("user_id", "setUserId:", "");
        map.addField("gamerscore", "setGamerscore:", "");
    });
}

const platform::ClassInfo* VRGamerscore::getService() const
{
    return &VRProfileService::staticClass();
}
