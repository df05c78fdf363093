// The user and game-profile resources: fields from reply elements, the text written back,
// archives through the keyed coder, the special users and profiles, and the local predicates.
#include "UserSideTestSupport.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "Kernel/Xml/VRXmlDocument.h"

#include "coding/KeyedArchive.h"
#include "../../support/DecimalCommaLocale.h"

#include <gmock/gmock.h>

#include <functional>

namespace vrtest {
namespace {

using ::testing::HasSubstr;

// Checks resources by feeding values in on one side and reading them out on the other. The reading
// tests wrap hand-written elements in a reply document, let VRResource build the object through
// nameMap, and look at its fields. The writing and archive tests go the other way and mostly
// compare whole toResourceArrayXml texts, so one comparison covers each field that the text
// carries. The tests of the local user and the local profile work on static state of VudaRovod, so
// they rely on the fixture's set-up around each test. The reading helper can return a null
// reference, so its callers check before they use the result.
class UserResourcesTest : public UserSideTest {};

// The element names a reply may hold in these tests, each tied to the class built for it. Both
// readOne and the written-back test read through it, so a test of another resource type has to add
// its name here first.
const VRResourceNameMap& nameMap()
{
    // The lambda runs once, on the first call, and the map stays const afterwards. Being local to
    // the function, it is not built while the program's globals are still being initialised.
    static const VRResourceNameMap s_map = [] {
        VRResourceNameMap map;
        map.addResource("user", VRUser::staticClass());
        map.addResource("game_profile_page_info", VRGameProfilePageInfo::staticClass());
        return map;
    }();
    return s_map;
}

// Puts the children into the named element under a resources root, parses that and returns the one
// object made from it. The result is null when the document does not parse, when the series does
// not hold exactly one object, or when the object is not a T. The first two also record a failure
// here; the third is silent and shows only in the caller's null check.
template <class T>
platform::Ref<T> readOne(const std::string& element, const std::string& children)
{
    // The children are pasted in as they are, so each case has to be well-formed XML on its own.
    const std::string xml = "<resources><" + element + ">" + children + "</" + element + "></resources>";
    platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(xml);
    EXPECT_TRUE(document) << xml;
    // The fatal ASSERT macros need a function returning void, so the failure is recorded with
    // EXPECT and the function leaves by hand before the document is dereferenced.
    if (!document)
        return nullptr;
    platform::Ref<VRPaginatedSeries> series = VRResource::resourcesFromXml(*document, nameMap());
    EXPECT_TRUE(series && series->count() == 1) << xml;
    if (!series || series->count() != 1)
        return nullptr;
    // The series and the document go away when this returns, so the returned reference has to keep
    // the object alive by itself. A failed cast gives a null pointer and so a null reference.
    return platform::Ref<T>(dynamic_cast<T*>(series->objectAtIndex(0)));
}

// The children of one resource element and the checks on what is read from them.
template <class T>
struct ElementCase {
    // Doubles as the trace text of the case, so a failure shows the input that caused it.
    const char* children;
    // Uses EXPECT checks, so one wrong field does not hide the others of the same case.
    std::function<void(const T&)> check;
};

// Reads each case's element as the only resource of a reply and runs its checks on it.
template <class T, size_t N>
void checkEachElement(const std::string& element, const ElementCase<T> (&cases)[N])
{
    for (const ElementCase<T>& c : cases) {
        // The null check below is one and the same source line for every case; this trace tells
        // which element failed there.
        SCOPED_TRACE(c.children);
        platform::Ref<T> read = readOne<T>(element, c.children);
        // Leaves this helper at the first element that cannot be read, so the cases after it are
        // not run.
        ASSERT_NE(read, nullptr);
        c.check(*read);
    }
}

TEST_F(UserResourcesTest, UserFieldsFromReplyElements)
{
    const ElementCase<VRUser> cases[] = {
        {"<id>42</id><name>Aster</name>", [](const VRUser& u) {
             // The id is compared as text, not as a number.
             EXPECT_EQ(u.resourceId(), "42");
             EXPECT_EQ(u.name(), "Aster");
         }},
        {"<profile_picture_url></profile_picture_url><profile_picture_source></profile_picture_source>",
         [](const VRUser& u) {
             // An empty element reads as no value at all, not as an empty string.
             EXPECT_EQ(u.profilePictureUrl(), std::nullopt);
             EXPECT_EQ(u.profilePictureSource(), std::nullopt);
         }},
        {"<profile_picture_url>http://p/1.png</profile_picture_url><profile_picture_source>Upload</profile_picture_source>",
         [](const VRUser& u) {
             EXPECT_EQ(u.profilePictureUrl(), "http://p/1.png");
             EXPECT_EQ(u.profilePictureSource(), "Upload");
         }},
        {"<uses_facebook_profile_picture>true</uses_facebook_profile_picture><online>1</online>"
         "<following_local_user>YES</following_local_user><followed_by_local_user>0</followed_by_local_user>",
         [](const VRUser& u) {
             // Four spellings in one case: true, 1 and YES read as set, 0 as not set.
             EXPECT_TRUE(u.usesFacebookProfilePicture());
             EXPECT_TRUE(u.online());
             EXPECT_TRUE(u.followsLocalUser());
             EXPECT_FALSE(u.followedByLocalUser());
         }},
        {"<online>maybe</online><following_local_user>no</following_local_user><gamer_score>lots</gamer_score>"
         "<lat>north</lat><lng></lng>",
         [](const VRUser& u) {
             // Text that fits no known form falls back instead of failing the read: "maybe" gives
             // false, "lots" gives 0, and both "north" and an empty element give 0.0.
             EXPECT_FALSE(u.online());
             EXPECT_FALSE(u.followsLocalUser());
             EXPECT_EQ(u.gamerScore(), 0u);
             EXPECT_EQ(u.latitude(), 0.0);
             EXPECT_EQ(u.longitude(), 0.0);
         }},
        {"<gamer_score>1500</gamer_score><lat>59.437</lat><lng>-24.7536</lng>", [](const VRUser& u) {
             // The score is an unsigned 32-bit number. The two one-line cases further down test
             // its ends: -20 reads as 0 instead of wrapping to 4294967276, and 99999999999 stops
             // at 4294967295.
             EXPECT_EQ(u.gamerScore(), 1500u);
             EXPECT_EQ(u.getGamerScoreAsString(), "1500");
             // Allows a difference of a few units in the last place, so the check does not hang on
             // the last bit of the parsed number.
             EXPECT_DOUBLE_EQ(u.latitude(), 59.437);
             // The coordinate texts carry six decimals, so 59.437 comes out as 59.437000 and
             // -24.7536 as -24.753600.
             EXPECT_EQ(u.getLatitudeAsString(), "59.437000");
             EXPECT_EQ(u.getLongitudeAsString(), "-24.753600");
         }},
        {"<gamer_score>-20</gamer_score>", [](const VRUser& u) { EXPECT_EQ(u.gamerScore(), 0u); }},
        {"<gamer_score>99999999999</gamer_score>", [](const VRUser& u) { EXPECT_EQ(u.gamerScore(), 4294967295u); }},
        {"<last_played_game_id>7</last_played_game_id><last_played_game_name>Ravelmoor</last_played_game_name>",
         [](const VRUser& u) {
             EXPECT_EQ(u.lastPlayedGameId(), "7");
             EXPECT_EQ(u.lastPlayedGameName(), "Ravelmoor");
         }},
    };
    checkEachElement("user", cases);
}

TEST_F(UserResourcesTest, AUserIsWrittenBackInMapOrderWithItsTextForms)
{
    // The online flag is given as "yes" and the longitude not at all, so the text checked below
    // cannot be a mere echo of the input.
    platform::Ref<VRUser> user = readOne<VRUser>(
        "user", "<id>5</id><name>Bo</name><gamer_score>1500</gamer_score><online>yes</online><lat>1.5</lat>");
    ASSERT_NE(user, nullptr);
    const std::string xml = user->toResourceArrayXml();
    EXPECT_THAT(xml, HasSubstr("<name>Bo</name>"));
    // This element was not in the input; a field left at its default is written all the same.
    EXPECT_THAT(xml, HasSubstr("<uses_facebook_profile_picture>0</uses_facebook_profile_picture>"));
    EXPECT_THAT(xml, HasSubstr("<gamer_score>1500</gamer_score>"));
    // Read as "yes", written as 1: flags go out in one form whatever spelling came in.
    EXPECT_THAT(xml, HasSubstr("<online>1</online>"));
    EXPECT_THAT(xml, HasSubstr("<lat>1.500000</lat>"));
    EXPECT_THAT(xml, HasSubstr("<lng>0.000000</lng>"));
    // The order is checked by position in the text. A missing tag would give npos, the largest
    // position, so the checks above first make sure that name, gamer_score, online and lat are
    // there.
    EXPECT_LT(xml.find("<name>"), xml.find("<gamer_score>"));
    EXPECT_LT(xml.find("<gamer_score>"), xml.find("<following_local_user>"));
    EXPECT_LT(xml.find("<online>"), xml.find("<lat>"));
    // Written and read again, the same user.
    platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(xml);
    // The written text is a complete reply document, so the same reader takes it without any
    // wrapping.
    ASSERT_TRUE(document);
    platform::Ref<VRPaginatedSeries> again = VRResource::resourcesFromXml(*document, nameMap());
    ASSERT_TRUE(again && again->count() == 1);
    // The cast to a reference throws if the object is of another class, which ends the test as a
    // failure instead of reading through a null pointer.
    EXPECT_EQ(dynamic_cast<VRUser&>(*again->objectAtIndex(0)).toResourceArrayXml(), xml);
}

TEST_F(UserResourcesTest, TheNumberFormsIgnoreTheLocale)
{
    // With a null name setlocale only reports the current locale. A later call may overwrite the
    // text it returns, so it is copied before the locale is changed.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (!useDecimalCommaLocale(LC_NUMERIC))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // Both directions run under the comma locale. A parser that followed it would stop at the
    // point and read 12, and a printer that followed it would write a comma.
    platform::Ref<VRUser> user = readOne<VRUser>("user", "<lat>12.25</lat>");
    // An ASSERT here would leave the test with the comma locale still set. A user that could not
    // be read becomes an empty text instead and fails the comparison after the locale is restored.
    const std::string text = user ? user->getLatitudeAsString() : "";
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "12.250000");
}

TEST_F(UserResourcesTest, SpecialUsersAndTheLocalUserTest)
{
    platform::Ref<VRUser> invalid = VRUser::invalidUser();
    EXPECT_EQ(invalid->resourceId(), "0");
    EXPECT_EQ(invalid->name(), "Not Logged In");
    EXPECT_EQ(invalid->lastPlayedGameName(), "VudaRovod Game");
    EXPECT_EQ(invalid->profilePictureUrl(), std::nullopt);
    EXPECT_EQ(invalid->gamerScore(), 0u);
    EXPECT_TRUE(invalid->isLocalUser());

    // Nobody has logged in yet, so an ordinary id such as 42 does not count as the local user.
    platform::Ref<VRUser> other = platform::makeRef<VRUser>();
    other->setResourceId("42");
    EXPECT_FALSE(other->isLocalUser());
    // Making a user the local one also records its id as the last logged in.
    VudaRovod::setLocalUser(other.get());
    EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "42");
    // A separate object with the same id is local as well: ids are compared, not objects.
    platform::Ref<VRUser> copy = platform::makeRef<VRUser>();
    copy->setResourceId("42");
    EXPECT_TRUE(copy->isLocalUser());
    EXPECT_TRUE(invalid->isLocalUser());  // "0" is always local
}

TEST_F(UserResourcesTest, ChangingThePictureSetsItsSource)
{
    // The columns are facebook, twitter, uploaded and the expected source. The flags rank in that
    // order: with all three set the source is FbconnectCredential, with twitter and uploaded it is
    // TwitterCredential, and with none there is no source.
    const std::tuple<bool, bool, bool, std::optional<std::string>> cases[] = {
        {true, false, false, "FbconnectCredential"},
        {true, true, true, "FbconnectCredential"},
        {false, true, true, "TwitterCredential"},
        {false, false, true, "Upload"},
        {false, false, false, std::nullopt},
    };
    for (const auto& [facebook, twitter, uploaded, source] : cases) {
        platform::Ref<VRUser> user = platform::makeRef<VRUser>();
        // Starting from a source gives the last row its meaning: without any flag the old "Upload"
        // has to be removed, not just left unset.
        user->setProfilePictureSource("Upload");
        user->changeProfilePictureUrl("http://p", facebook, twitter, uploaded);
        EXPECT_EQ(user->profilePictureUrl(), "http://p");
        EXPECT_EQ(user->usesFacebookProfilePicture(), facebook);
        EXPECT_EQ(user->profilePictureSource(), source);
    }
}

TEST_F(UserResourcesTest, PlainSettersAndTheGamerscoreAdjustment)
{
    platform::Ref<VRUser> user = platform::makeRef<VRUser>();
    user->setOnline(true);
    user->setFollowsLocalUser(true);
    user->setFollowedByLocalUser(true);
    EXPECT_EQ(user->getOnlineAsString(), "1");
    EXPECT_EQ(user->getFollowsLocalUserAsString(), "1");
    EXPECT_EQ(user->getFollowedByLocalUserAsString(), "1");
    user->setGamerScore(100);
    // The adjustment is signed while the score is unsigned: 100 + 50 gives 150, then 150 - 30
    // gives 120. The step after that would give -380 and ends at 0.
    user->adjustGamerscore(50);
    EXPECT_EQ(user->gamerScore(), 150u);
    user->adjustGamerscore(-30);
    EXPECT_EQ(user->gamerScore(), 120u);
    user->adjustGamerscore(-500);  // never below 0, never wrapped to a huge score
    EXPECT_EQ(user->gamerScore(), 0u);
    // The same at the upper end: 4294967290 + 100 would pass the largest 32-bit value by 95, so
    // the score stops at 4294967295.
    user->setGamerScore(4294967290u);
    user->adjustGamerscore(100);
    EXPECT_EQ(user->gamerScore(), 4294967295u);
}

TEST_F(UserResourcesTest, AUsersArchiveGivesBackEveryField)
{
    platform::Ref<VRUser> user = platform::makeRef<VRUser>();
    user->setResourceId("42");
    user->setName("Aster");
    // Only the twitter flag is set, which makes the source TwitterCredential and leaves the
    // facebook flag false; both are looked for in the copy.
    user->changeProfilePictureUrl("http://p/a.png", false, true, false);
    user->setLastPlayedGameId("9");
    user->setLastPlayedGameName("Ravelmoor");
    user->setGamerScore(1500);
    user->setFollowsLocalUser(true);
    user->setOnline(true);
    user->setLatitude(-33.865);
    user->setLongitude(151.2094);
    const std::string block = platform::KeyedArchiver::archivedDataWithRootObject(user.get());
    platform::Ref<platform::Object> back = platform::KeyedUnarchiver::unarchiveObjectWithData(block, {&VRUser::staticClass()});
    // The cast gives null both when nothing was decoded and when another class came back, so the
    // one check below covers both before copy is used.
    auto* copy = dynamic_cast<VRUser*>(back.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->resourceId(), "42");
    EXPECT_EQ(copy->name(), "Aster");
    EXPECT_EQ(copy->profilePictureUrl(), "http://p/a.png");
    EXPECT_EQ(copy->profilePictureSource(), "TwitterCredential");
    EXPECT_FALSE(copy->usesFacebookProfilePicture());
    EXPECT_EQ(copy->lastPlayedGameId(), "9");
    EXPECT_EQ(copy->lastPlayedGameName(), "Ravelmoor");
    EXPECT_EQ(copy->gamerScore(), 1500u);
    EXPECT_TRUE(copy->followsLocalUser());
    EXPECT_FALSE(copy->followedByLocalUser());
    EXPECT_TRUE(copy->online());
    // Compared exactly: the archive has to keep the whole double, not the six decimals of the
    // reply text.
    EXPECT_EQ(copy->latitude(), -33.865);
    EXPECT_EQ(copy->longitude(), 151.2094);
    // Every field, including those left empty, makes the same reply text.
    EXPECT_EQ(copy->toResourceArrayXml(), user->toResourceArrayXml());

    // The opposite truth values come back too.
    user->setUsesFacebookProfilePicture(true);
    // In the first pass the facebook and followed-by flags were false and the follows and online
    // flags true; here each is reversed. Every flag is thus archived once as true and once as
    // false, so a default value cannot hide a lost one.
    user->setFollowsLocalUser(false);
    user->setFollowedByLocalUser(true);
    user->setOnline(false);
    // The reference to the first decoded user is replaced here, so copy must not be used from this
    // line on.
    back = platform::KeyedUnarchiver::unarchiveObjectWithData(platform::KeyedArchiver::archivedDataWithRootObject(user.get()),
                                                              {&VRUser::staticClass()});
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dynamic_cast<VRUser&>(*back).toResourceArrayXml(), user->toResourceArrayXml());
}

TEST_F(UserResourcesTest, GameProfileFieldsFromReplyElements)
{
    const ElementCase<VRGameProfilePageInfo> cases[] = {
        {"<id>77</id><name>Ravelmoor</name><short_name>Ravel</short_name><icon_url>http://i</icon_url>"
         "<suggestions_topic_id>12</suggestions_topic_id>",
         [](const VRGameProfilePageInfo& i) {
             EXPECT_EQ(i.resourceId(), "77");
             EXPECT_EQ(i.m_sName, "Ravelmoor");
             EXPECT_EQ(i.m_sShortName, "Ravel");
             EXPECT_EQ(i.m_sIconUrl, "http://i");
             // The element is called suggestions_topic_id but fills the member named for a forum
             // id.
             EXPECT_EQ(i.m_sSuggestionsForumId, "12");
         }},
        {"<has_chat_rooms>1</has_chat_rooms><has_leaderboards>true</has_leaderboards><has_challenges>0</has_challenges>"
         "<has_achievements>Y</has_achievements><has_ipurchase>no</has_ipurchase>"
         "<is_owned_by_local_player>1</is_owned_by_local_player><has_featured_application>T</has_featured_application>",
         [](const VRGameProfilePageInfo& i) {
             // "Y" and "T" count as set, next to "1" and "true"; "0" and "no" count as not set.
             EXPECT_TRUE(i.m_bHasChatRooms);
             EXPECT_TRUE(i.m_bHasLeaderboards);
             EXPECT_FALSE(i.m_bHasChallenges);
             EXPECT_TRUE(i.m_bHasAchievements);
             EXPECT_FALSE(i.m_bHasiPurchase);
             EXPECT_TRUE(i.m_bOwnedByLocalPlayer);
             EXPECT_TRUE(i.m_bHasFeaturedApplication);
         }},
        {"<has_leaderboards>sure</has_leaderboards><has_achievements></has_achievements>",
         [](const VRGameProfilePageInfo& i) {
             // An unknown word and an empty element both read as false.
             EXPECT_FALSE(i.m_bHasLeaderboards);
             EXPECT_FALSE(i.m_bHasAchievements);
         }},
    };
    checkEachElement("game_profile_page_info", cases);
}

TEST_F(UserResourcesTest, AGameProfilesArchiveGivesBackEveryField)
{
    platform::Ref<VRGameProfilePageInfo> info = platform::makeRef<VRGameProfilePageInfo>();
    info->setResourceId("77");
    info->m_sName = "Ravelmoor";
    info->m_sShortName = "Ravel";
    info->m_sIconUrl = "http://i";
    info->m_bHasChatRooms = true;
    info->m_bHasAchievements = true;
    info->m_bHasiPurchase = true;
    info->m_sSuggestionsForumId = "12";
    info->m_bHasFeaturedApplication = true;
    platform::Ref<platform::Object> back = platform::KeyedUnarchiver::unarchiveObjectWithData(
        platform::KeyedArchiver::archivedDataWithRootObject(info.get()), {&VRGameProfilePageInfo::staticClass()});
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dynamic_cast<VRGameProfilePageInfo&>(*back).toResourceArrayXml(), info->toResourceArrayXml());
    // Checked by itself, so that the id is covered whether or not the reply text carries it.
    EXPECT_EQ(dynamic_cast<VRGameProfilePageInfo&>(*back).resourceId(), "77");

    // Each flag on its own, so that no two keys are swapped.
    bool VRGameProfilePageInfo::*flags[] = {
        &VRGameProfilePageInfo::m_bHasChatRooms,    &VRGameProfilePageInfo::m_bHasLeaderboards,
        &VRGameProfilePageInfo::m_bHasChallenges,   &VRGameProfilePageInfo::m_bHasAchievements,
        &VRGameProfilePageInfo::m_bHasiPurchase,    &VRGameProfilePageInfo::m_bOwnedByLocalPlayer,
        &VRGameProfilePageInfo::m_bHasFeaturedApplication};
    for (bool VRGameProfilePageInfo::*flag : flags) {
        platform::Ref<VRGameProfilePageInfo> one = platform::makeRef<VRGameProfilePageInfo>();
        // The built-in ->* works on a plain pointer, hence the get().
        one.get()->*flag = true;
        platform::Ref<platform::Object> read = platform::KeyedUnarchiver::unarchiveObjectWithData(
            platform::KeyedArchiver::archivedDataWithRootObject(one.get()), {&VRGameProfilePageInfo::staticClass()});
        ASSERT_NE(read, nullptr);
        // The archive above has four flags set at once, and a swap between two of those would go
        // unseen there. With a single flag set, a swap moves the 1 to another element and the
        // texts differ.
        EXPECT_EQ(dynamic_cast<VRGameProfilePageInfo&>(*read).toResourceArrayXml(), one->toResourceArrayXml());
    }
}

TEST_F(UserResourcesTest, TheDefaultProfileHasNoFeaturesAndIsOwned)
{
    platform::Ref<VRGameProfilePageInfo> info = VRGameProfilePageInfo::defaultInfo();
    EXPECT_FALSE(info->m_bHasChatRooms);
    EXPECT_FALSE(info->m_bHasLeaderboards);
    EXPECT_FALSE(info->m_bHasChallenges);
    EXPECT_FALSE(info->m_bHasAchievements);
    EXPECT_FALSE(info->m_bHasiPurchase);
    EXPECT_FALSE(info->m_bHasFeaturedApplication);
    // Ownership is the one flag that is set in the default profile.
    EXPECT_TRUE(info->m_bOwnedByLocalPlayer);
    EXPECT_EQ(info->m_sIconUrl, std::nullopt);
    // The icon has no value, but the suggestions id is the text "0", so the two must be tested for
    // in different ways.
    EXPECT_EQ(info->m_sSuggestionsForumId, "0");
}

TEST_F(UserResourcesTest, TheLocalGameProfileIsTheStoredOne)
{
    platform::Ref<VRGameProfilePageInfo> stored = platform::makeRef<VRGameProfilePageInfo>();
    stored->setResourceId("77");
    VudaRovod::setLocalGameProfileInfo(stored.get());
    // Neither of these is the stored object. One shares its id 77 and counts as local, the other
    // has 78 and does not.
    platform::Ref<VRGameProfilePageInfo> same = platform::makeRef<VRGameProfilePageInfo>();
    same->setResourceId("77");
    platform::Ref<VRGameProfilePageInfo> other = platform::makeRef<VRGameProfilePageInfo>();
    other->setResourceId("78");
    EXPECT_TRUE(same->isLocalGameInfo());
    EXPECT_FALSE(other->isLocalGameInfo());
}

} // namespace
} // namespace vrtest
