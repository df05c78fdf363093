// The user resource's reply table, archive form and special users.
#include "USer/VRUser.h"

#include "VudaRovod.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"
#include "Kernel/Xml/VRXmlText.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

namespace F = VRResourceFields;

// A null value and an object that is no String both give none, since dynamic_cast yields null for
// either. An empty String stays a present, empty text; the picture setters turn that into none
// themselves, while the name and the last played game keep it.
std::optional<std::string> textOf(platform::Object* value)
{
    const auto* text = dynamic_cast<const platform::String*>(value);
    return text != nullptr ? std::optional<std::string>(text->value()) : std::nullopt;
}

// Null or a non-text object becomes an empty view, so the number and truth parsers always get a
// valid view and need no null check. The view owns no characters: it may be used only while the
// value lives, which holds for the setters below because they parse it at once and store only the
// result.
std::string_view viewOf(platform::Object* value)
{
    const auto* text = dynamic_cast<const platform::String*>(value);
    return text != nullptr ? std::string_view(text->value()) : std::string_view();
}

// "%f" without the locale: six decimals and a point.
std::string fixed6(double value)
{
    // The longest fixed form of a finite double is a sign, 309 digits, the point and six decimals,
    // 317 characters in all, so 400 always suffice and the error code need not be looked at. A
    // smaller buffer would need that check.
    char text[400];
    // to_chars writes no terminating zero, so the string is built from the start of the buffer up
    // to result.ptr. 52.5 becomes "52.500000".
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

// Registers a text setter and a getter of VRUser as actions for the reply table.
template <class Set, class Get>
void textAction(platform::ClassInfo& cls, const char* setter, Set set, const char* getter, Get get)
{
    // Actions receive a plain Object, so the cast finds the VRUser again and an object of another
    // class is left untouched. The value goes to the set function as it came, possibly null;
    // textOf and viewOf deal with that. A setter has nothing to give back, hence the null
    // reference.
    cls.addAction(platform::Selector::named(setter), [set](platform::Object& self, platform::Object* value, platform::Object*) {
        if (auto* user = dynamic_cast<VRUser*>(&self))
            set(*user, value);
        return platform::Ref<platform::Object>();
    });
    // The getter ignores both arguments and answers null for an object that is no VRUser.
    cls.addAction(platform::Selector::named(getter), [get](platform::Object& self, platform::Object*, platform::Object*) {
        const auto* user = dynamic_cast<const VRUser*>(&self);
        return user != nullptr ? get(*user) : platform::Ref<platform::Object>();
    });
}

// Wraps the written forms of numbers and truth values, which exist for every user. The optional
// texts go through F::boxedText instead, because they can be absent.
platform::Ref<platform::Object> stringRef(std::string text)
{
    return platform::String::make(std::move(text));
}

} // namespace

const platform::ClassInfo& VRUser::staticClass()
{
    return platform::defineClassOnce<VRUser, VRResource>("VRUser", [](platform::ClassInfo& cls) {
        // The selector names in these pairs are the link to getDataMap, which names the same
        // setters and getters as strings. The compiler does not compare the two lists, so a
        // selector renamed here must be renamed there as well. Plain texts pass through textOf and
        // keep the difference between absent and empty; numbers and truth values pass through
        // viewOf.
        textAction(cls, "setName:", [](VRUser& u, platform::Object* v) { u.setName(textOf(v)); },
                   "name", [](const VRUser& u) { return F::boxedText(u.name()); });
        textAction(cls, "setProfilePictureUrl:", [](VRUser& u, platform::Object* v) { u.setProfilePictureUrl(textOf(v)); },
                   "profilePictureUrl", [](const VRUser& u) { return F::boxedText(u.profilePictureUrl()); });
        textAction(cls, "setProfilePictureSource:",
                   [](VRUser& u, platform::Object* v) { u.setProfilePictureSource(textOf(v)); }, "profilePictureSource",
                   [](const VRUser& u) { return F::boxedText(u.profilePictureSource()); });
        // The selector shares its name with the plain bool setter but leads to the text version,
        // since a reply delivers text. The same holds for "setGamerScore:", "setLatitude:" and
        // "setLongitude:".
        textAction(cls, "setUsesFacebookProfilePicture:",
                   [](VRUser& u, platform::Object* v) { u.setUsesFacebookProfilePictureFromText(viewOf(v)); },
                   "getUsesFacebookProfilePictureAsString",
                   [](const VRUser& u) { return stringRef(u.getUsesFacebookProfilePictureAsString()); });
        textAction(cls, "setLastPlayedGameId:", [](VRUser& u, platform::Object* v) { u.setLastPlayedGameId(textOf(v)); },
                   "lastPlayedGameId", [](const VRUser& u) { return F::boxedText(u.lastPlayedGameId()); });
        textAction(cls, "setLastPlayedGameName:",
                   [](VRUser& u, platform::Object* v) { u.setLastPlayedGameName(textOf(v)); }, "lastPlayedGameName",
                   [](const VRUser& u) { return F::boxedText(u.lastPlayedGameName()); });
        textAction(cls, "setGamerScore:", [](VRUser& u, platform::Object* v) { u.setGamerScoreFromText(viewOf(v)); },
                   "getGamerScoreAsString", [](const VRUser& u) { return stringRef(u.getGamerScoreAsString()); });
        textAction(cls, "setFollowsLocalUserAsString:",
                   [](VRUser& u, platform::Object* v) { u.setFollowsLocalUserAsString(viewOf(v)); },
                   "getFollowsLocalUserAsString", [](const VRUser& u) { return stringRef(u.getFollowsLocalUserAsString()); });
        textAction(cls, "setFollowedByLocalUserAsString:",
                   [](VRUser& u, platform::Object* v) { u.setFollowedByLocalUserAsString(viewOf(v)); },
                   "getFollowedByLocalUserAsString",
                   [](const VRUser& u) { return stringRef(u.getFollowedByLocalUserAsString()); });
        textAction(cls, "setOnlineAsString:", [](VRUser& u, platform::Object* v) { u.setOnlineAsString(viewOf(v)); },
                   "getOnlineAsString", [](const VRUser& u) { return stringRef(u.getOnlineAsString()); });
        textAction(cls, "setLatitude:", [](VRUser& u, platform::Object* v) { u.setLatitudeFromText(viewOf(v)); },
                   "getLatitudeAsString", [](const VRUser& u) { return stringRef(u.getLatitudeAsString()); });
        textAction(cls, "setLongitude:", [](VRUser& u, platform::Object* v) { u.setLongitudeFromText(viewOf(v)); },
                   "getLongitudeAsString", [](const VRUser& u) { return stringRef(u.getLongitudeAsString()); });
    });
}

const VRResourceDataMap& VRUser::getDataMap() const
{
    // The table describes the class and not one user: the lambda captures nothing, so it must not
    // come to depend on the state of the user it is asked through.
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        // Each row gives the reply's element name, then the setter and the getter that staticClass
        // registered. A "gamer_score" element with the text "150" thus runs "setGamerScore:",
        // which calls setGamerScoreFromText and stores 150.
        map.addField("name", "setName:", "name");
        map.addField("profile_picture_url", "setProfilePictureUrl:", "profilePictureUrl");
        map.addField("profile_picture_source", "setProfilePictureSource:", "profilePictureSource");
        map.addField("uses_facebook_profile_picture", "setUsesFacebookProfilePicture:", "getUsesFacebookProfilePictureAsString");
        map.addField("last_played_game_id", "setLastPlayedGameId:", "lastPlayedGameId");
        map.addField("last_played_game_name", "setLastPlayedGameName:", "lastPlayedGameName");
        map.addField("gamer_score", "setGamerScore:", "getGamerScoreAsString");
        // The element says "following" where the member says "follows"; both mean that this user
        // follows the local one. The next row is the opposite direction.
        map.addField("following_local_user", "setFollowsLocalUserAsString:", "getFollowsLocalUserAsString");
        map.addField("followed_by_local_user", "setFollowedByLocalUserAsString:", "getFollowedByLocalUserAsString");
        map.addField("online", "setOnlineAsString:", "getOnlineAsString");
        map.addField("lat", "setLatitude:", "getLatitudeAsString");
        map.addField("lng", "setLongitude:", "getLongitudeAsString");
    });
}

const platform::ClassInfo* VRUser::getService() const
{
    // The name must equal the one VRUserService::staticClass defines. Looking it up keeps this
    // file free of the service's header, which itself includes VRUser.h.
    return platform::ClassRegistry::instance().find("VRUserService");
}

platform::Ref<VRUser> VRUser::invalidUser()
{
    // A new object is made on each call, so a caller may change its copy without altering
    // another's placeholder. The id "0" is the mark isLocalUser looks for.
    platform::Ref<VRUser> user = platform::makeRef<VRUser>();
    user->setResourceId("0");
    user->m_sName = "Not Logged In";
    user->m_sLastPlayedGameName = "VudaRovod Game";
    return user;
}

bool VRUser::isLocalUser() const
{
    // "0" is accepted whoever logged in last, so the placeholder from invalidUser counts as the
    // local user. Otherwise the ids are compared as text: "42" matches "42" but not "042".
    return resourceId() == "0" || VudaRovod::lastLoggedInUserId() == resourceId();
}

void VRUser::changeProfilePictureUrl(const std::optional<std::string>& url, bool facebook, bool twitter, bool uploaded)
{
    m_sProfilePictureUrl = url;
    m_bUsesFacebookProfilePicture = facebook;
    // One branch always runs and sets or clears the source, so the source of an earlier picture
    // never stays beside a new one. The flags may overlap and the order decides: facebook and
    // uploaded together give "FbconnectCredential".
    if (facebook)
        m_sProfilePictureSource = "FbconnectCredential";
    else if (twitter)
        m_sProfilePictureSource = "TwitterCredential";
    else if (uploaded)
        m_sProfilePictureSource = "Upload";
    else
        m_sProfilePictureSource.reset();
}

void VRUser::setProfilePictureUrl(const std::optional<std::string>& url)
{
    // Replies and archives both come through here, so an empty text from either ends up as none,
    // and readers of the URL need to test only for presence.
    m_sProfilePictureUrl = url && !url->empty() ? url : std::nullopt;
}

void VRUser::setProfilePictureSource(const std::optional<std::string>& source)
{
    m_sProfilePictureSource = source && !source->empty() ? source : std::nullopt;
}

void VRUser::setUsesFacebookProfilePictureFromText(std::string_view text)
{
    m_bUsesFacebookProfilePicture = VRXmlText::boolValue(text);
}

void VRUser::setGamerScoreFromText(std::string_view text)
{
    // A negative text is no score (0), not a wrapped one.
    const long long value = VRXmlText::longLongValue(text);
    // Clamping comes before the narrowing cast, which would otherwise wrap: 5000000000 is stored
    // as 4294967295 and not as 705032704. The type is spelled out because clamp needs one type for
    // all three arguments, and the value, the 0 and the limit have three different ones.
    m_nGamerScore = static_cast<uint32_t>(std::clamp<long long>(value, 0, std::numeric_limits<uint32_t>::max()));
}

void VRUser::setFollowsLocalUserAsString(std::string_view text)
{
    m_bFollowsLocalUser = VRXmlText::boolValue(text);
}

void VRUser::setFollowedByLocalUserAsString(std::string_view text)
{
    m_bFollowedByLocalUser = VRXmlText::boolValue(text);
}

void VRUser::setOnlineAsString(std::string_view text)
{
    m_bOnline = VRXmlText::boolValue(text);
}

void VRUser::setLatitudeFromText(std::string_view text)
{
    m_fLatitude = VRXmlText::doubleValue(text);
}

void VRUser::setLongitudeFromText(std::string_view text)
{
    m_fLongitude = VRXmlText::doubleValue(text);
}

void VRUser::adjustGamerscore(int amount)
{
    // The score is widened to 64 bits before the addition. In 32 bits the int would be converted
    // to unsigned and a loss could wrap: 10 plus -25 would become 4294967281, whereas here it is
    // -15, which the clamp raises to 0.
    const int64_t score = int64_t{m_nGamerScore} + amount;
    m_nGamerScore = static_cast<uint32_t>(std::clamp<int64_t>(score, 0, std::numeric_limits<uint32_t>::max()));
}

std::string VRUser::getLatitudeAsString() const
{
    return fixed6(m_fLatitude);
}

std::string VRUser::getLongitudeAsString() const
{
    return fixed6(m_fLongitude);
}

void VRUser::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // The keys are the archive's format: initWithCoder reads exactly these names, so renaming one
    // loses that value from archives already written. Each boxed text is a temporary that lives to
    // the end of its statement, long enough for the call that receives its bare pointer.
    coder.encodeObject("resourceId", platform::String::make(resourceId()).get());
    coder.encodeObject("name", F::boxedText(m_sName).get());
    coder.encodeObject("profilePictureUrl", F::boxedText(m_sProfilePictureUrl).get());
    coder.encodeObject("profilePictureSource", F::boxedText(m_sProfilePictureSource).get());
    coder.encodeBool("usesFacebookProfilePicture", m_bUsesFacebookProfilePicture);
    coder.encodeObject("lastPlayedGameId", F::boxedText(m_sLastPlayedGameId).get());
    coder.encodeObject("lastPlayedGameName", F::boxedText(m_sLastPlayedGameName).get());
    coder.encodeBool("followsLocalUser", m_bFollowsLocalUser);
    coder.encodeBool("followedByLocalUser", m_bFollowedByLocalUser);
    coder.encodeInteger("gamerScore", m_nGamerScore);
    coder.encodeBool("online", m_bOnline);
    coder.encodeDouble("latitude", m_fLatitude);
    coder.encodeDouble("longitude", m_fLongitude);
}

bool VRUser::initWithCoder(const platform::KeyedUnarchiver& coder)
{
    // A missing id becomes an empty one, not "0", so such a user is not mistaken for the
    // placeholder of invalidUser.
    setResourceId(coder.decodeString("resourceId").value_or(""));
    m_sName = coder.decodeString("name");
    // The picture's URL and source go through their setters, which turn an empty stored text into
    // none; the name and the last played game are taken as stored.
    setProfilePictureUrl(coder.decodeString("profilePictureUrl"));
    setProfilePictureSource(coder.decodeString("profilePictureSource"));
    m_bUsesFacebookProfilePicture = coder.decodeBool("usesFacebookProfilePicture");
    m_sLastPlayedGameId = coder.decodeString("lastPlayedGameId");
    m_sLastPlayedGameName = coder.decodeString("lastPlayedGameName");
    m_bFollowsLocalUser = coder.decodeBool("followsLocalUser");
    m_bFollowedByLocalUser = coder.decodeBool("followedByLocalUser");
    // The integer is read signed and 64 bits wide and then held to the score's range, so a stored
    // -5 comes back as 0 and not as a huge score.
    const int64_t score = coder.decodeInteger("gamerScore");
    m_nGamerScore = static_cast<uint32_t>(std::clamp<int64_t>(score, 0, std::numeric_limits<uint32_t>::max()));
    m_bOnline = coder.decodeBool("online");
    m_fLatitude = coder.decodeDouble("latitude");
    m_fLongitude = coder.decodeDouble("longitude");
    // Decoding reports success whatever the archive held; a caller that needs an id has to look at
    // resourceId itself.
    return true;
}

std::string VRUser::description() const
{
    // An absent name adds nothing after the id. The placeholder reads "user 0 Not Logged In".
    return "user " + resourceId() + " " + m_sName.value_or("");
}
