// The game profile's reply table, archive form and default.
#include "ClientApplication/VRGameProfilePageInfo.h"

#include "VudaRovod.h"

#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"

namespace {
using Info = VRGameProfilePageInfo;
namespace F = VRResourceFields;
} // namespace

// Registers a setter and a getter name for each field, and getDataMap() refers to both by the same
// strings. The "AsString" getters belong to the flags, which are plain bools in the object but
// text in the resource's table.
const platform::ClassInfo& VRGameProfilePageInfo::staticClass()
{
    return platform::defineClassOnce<Info, VRResource>("VRGameProfilePageInfo", [](platform::ClassInfo& cls) {
        F::text<&Info::m_sName>(cls, "setName:", "name");
        F::text<&Info::m_sShortName>(cls, "setShortName:", "shortName");
        F::text<&Info::m_sIconUrl>(cls, "setIconUrl:", "iconUrl");
        F::boolean<&Info::m_bHasChatRooms>(cls, "setHasChatRooms:", "hasChatRoomsAsString");
        F::boolean<&Info::m_bHasLeaderboards>(cls, "setHasLeaderboards:", "hasLeaderboardsAsString");
        F::boolean<&Info::m_bHasChallenges>(cls, "setHasChallenges:", "hasChallengesAsString");
        F::boolean<&Info::m_bHasAchievements>(cls, "setHasAchievements:", "hasAchievementsAsString");
        F::boolean<&Info::m_bHasiPurchase>(cls, "setHasiPurchase:", "hasiPurchaseAsString");
        F::boolean<&Info::m_bOwnedByLocalPlayer>(cls, "setOwnedByLocalPlayer:", "ownedByLocalPlayerAsString");
        F::text<&Info::m_sSuggestionsForumId>(cls, "setSuggestionsForumId:", "suggestionsForumId");
        F::boolean<&Info::m_bHasFeaturedApplication>(cls, "setHasFeaturedApplication:", "hasFeaturedApplicationAsString");
    });
}

// Rows join an element name to the setter and getter registered in staticClass(). The element name
// need not resemble the member: "suggestions_topic_id" fills m_sSuggestionsForumId, and
// "is_owned_by_local_player" fills m_bOwnedByLocalPlayer. Change the first column only together
// with the server.
const VRResourceDataMap& VRGameProfilePageInfo::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("name", "setName:", "name");
        map.addField("short_name", "setShortName:", "shortName");
        map.addField("icon_url", "setIconUrl:", "iconUrl");
        map.addField("has_chat_rooms", "setHasChatRooms:", "hasChatRoomsAsString");
        map.addField("has_leaderboards", "setHasLeaderboards:", "hasLeaderboardsAsString");
        map.addField("has_challenges", "setHasChallenges:", "hasChallengesAsString");
        map.addField("has_achievements", "setHasAchievements:", "hasAchievementsAsString");
        map.addField("has_ipurchase", "setHasiPurchase:", "hasiPurchaseAsString");
        map.addField("is_owned_by_local_player", "setOwnedByLocalPlayer:", "ownedByLocalPlayerAsString");
        map.addField("suggestions_topic_id", "setSuggestionsForumId:", "suggestionsForumId");
        map.addField("has_featured_application", "setHasFeaturedApplication:", "hasFeaturedApplicationAsString");
    });
}

// The lookup by name spares this file a dependency on the service's header. Callers have to expect
// null when the class is not registered.
const platform::ClassInfo* VRGameProfilePageInfo::getService() const
{
    return platform::ClassRegistry::instance().find("VRClientApplicationService");
}

// Makes a new object on each call, so a caller may change the result without touching another's.
// Only the members that differ from their initial values are set; the icon stays nil and the
// feature flags stay false.
platform::Ref<VRGameProfilePageInfo> VRGameProfilePageInfo::defaultInfo()
{
    platform::Ref<Info> info = platform::makeRef<Info>();
    info->m_sName = VudaRovod::applicationDisplayName();
    info->m_sShortName = VudaRovod::applicationShortDisplayName();
    info->m_bOwnedByLocalPlayer = true;
    // Builds the string in place from a count and a character: one '0' gives the text "0", not a
    // number.
    info->m_sSuggestionsForumId.emplace(1, '0');
    return info;
}

// Compares ids, not objects, so a separately downloaded copy of the running game's profile also
// counts as local. With no stored profile the answer is false.
bool VRGameProfilePageInfo::isLocalGameInfo() const
{
    const platform::Ref<VRGameProfilePageInfo> local = VudaRovod::localGameProfileInfo();
    return local != nullptr && local->resourceId() == resourceId();
}

// Writes the resource id and every field under keys that initWithCoder() reads back. These keys
// are separate from the server's element names: the forum id is "suggestionsForumId" here but
// "suggestions_topic_id" in a reply. Renaming a key makes the value in existing archives
// unreachable.
void VRGameProfilePageInfo::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject("resourceId", platform::String::make(resourceId()).get());
    // The optional texts are boxed as objects for the coder. The temporary box lives to the end of
    // the statement, long enough for the raw pointer passed to the call.
    coder.encodeObject("name", F::boxedText(m_sName).get());
    coder.encodeObject("shortName", F::boxedText(m_sShortName).get());
    coder.encodeObject("iconUrl", F::boxedText(m_sIconUrl).get());
    coder.encodeBool("hasChatRooms", m_bHasChatRooms);
    coder.encodeBool("hasLeaderboards", m_bHasLeaderboards);
    coder.encodeBool("hasAchievements", m_bHasAchievements);
    coder.encodeBool("hasChallenges", m_bHasChallenges);
    coder.encodeBool("hasiPurchase", m_bHasiPurchase);
    coder.encodeBool("ownedByLocalPlayer", m_bOwnedByLocalPlayer);
    coder.encodeObject("suggestionsForumId", F::boxedText(m_sSuggestionsForumId).get());
    coder.encodeBool("hasFeaturedApplication", m_bHasFeaturedApplication);
}

// Overwrites every field, so nothing of an earlier state remains. Values are found by key, so the
// order of reading does not matter, but each key and its kind must match encodeWithCoder().
bool VRGameProfilePageInfo::initWithCoder(const platform::KeyedUnarchiver& coder)
{
    // The id is a plain string, unlike the optional texts below, so a missing one has to become an
    // empty string.
    setResourceId(coder.decodeString("resourceId").value_or(""));
    m_sName = coder.decodeString("name");
    m_sShortName = coder.decodeString("shortName");
    m_sIconUrl = coder.decodeString("iconUrl");
    m_bHasChatRooms = coder.decodeBool("hasChatRooms");
    m_bHasLeaderboards = coder.decodeBool("hasLeaderboards");
    m_bHasAchievements = coder.decodeBool("hasAchievements");
    m_bHasChallenges = coder.decodeBool("hasChallenges");
    m_bHasiPurchase = coder.decodeBool("hasiPurchase");
    m_bOwnedByLocalPlayer = coder.decodeBool("ownedByLocalPlayer");
    m_sSuggestionsForumId = coder.decodeString("suggestionsForumId");
    m_bHasFeaturedApplication = coder.decodeBool("hasFeaturedApplication");
    // Missing values do not make the load fail; a caller cannot tell an incomplete archive from
    // this result.
    return true;
}
