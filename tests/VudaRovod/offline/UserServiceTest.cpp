// Users and the game profile: the local user at once, other users online from the service and
// offline from the store, the store's user rows, the e-mail credential (with its archive form),
// the location post, and the client application service's requests.
#include "OfflineTestSupport.h"

#include "ClientApplication/VRClientApplicationService.h"
#include "ClientApplication/VRGameProfilePageComparisonInfo.h"
#include "Credential/VRHttpBasicCredential.h"
#include "USer/VRUserService.h"
#include "VudaRovod.h"

#include "coding/KeyedArchive.h"
#include "location/LocationManager.h"

#include <gmock/gmock.h>

namespace vrtest {
namespace {

using ::testing::ElementsAre;

// Tests hand the success and failure halves of one answer object to their requests. Its counts add
// up over a test, so the waits below compare with a running total, such as 3 for the third
// success, not with 1.
class UserServiceTest : public OfflineTest {
protected:
    // GoogleTest builds a fresh fixture for a test, so the counts start again at 0 there. The last
    // result is replaced by the next answer, and a failure leaves it null.
    platform::Ref<Answer> m_pAnswer = platform::makeRef<Answer>();
    // Gives null both when no series has arrived and when its first object is of another type, so
    // the tests assert on it before they read a field. The pointer is borrowed from the current
    // answer; ask again after a further request instead of keeping it.
    VRUser* firstUser() const
    {
        return m_pAnswer->series() != nullptr ? dynamic_cast<VRUser*>(m_pAnswer->series()->objectAtIndex(0)) : nullptr;
    }
};

TEST_F(UserServiceTest, OfflineAUserComesFromTheStoreAndAnUnknownOneFails)
{
    startOffline();
    // Writes the row straight into the store, so the lookup that follows has something to find
    // without a service.
    ASSERT_TRUE(VRUserService::createLocalUser("77", std::string("Bryn"), std::string("http://pics/77.png")));
    // No wait follows: offline the store answers before the call returns, and the assertion on the
    // next line relies on that.
    VRUserService::getUser("77", m_pAnswer->success(), m_pAnswer->failure());
    ASSERT_NE(firstUser(), nullptr);
    EXPECT_EQ(firstUser()->resourceId(), "77");
    EXPECT_EQ(firstUser()->name(), "Bryn");
    EXPECT_EQ(firstUser()->profilePictureUrl(), "http://pics/77.png");
    // A row holds the id, name and picture and nothing else.
    EXPECT_FALSE(firstUser()->lastPlayedGameName());
    // A number has no absent state here, so a score that the row does not hold reads as 0, while
    // the missing game name reads as no value.
    EXPECT_EQ(firstUser()->gamerScore(), 0u);

    // Nobody wrote a row for 78, so the failure half is called. The earlier result has to be gone
    // too, or a caller could take Bryn for the answer to this question.
    VRUserService::getUser("78", m_pAnswer->success(), m_pAnswer->failure());
    EXPECT_EQ(m_pAnswer->m_nFailures, 1);
    EXPECT_EQ(m_pAnswer->m_pResult, nullptr);
    // Looks at the whole request list, not at one path, so a lookup that tried the service first
    // and fell back to the store would fail here.
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(UserServiceTest, AStoredUserWithoutAPictureHasNone)
{
    startOffline();
    // Name and picture are left out, not given as empty texts. They must read back as no value: an
    // optional holding an empty text would count as true and fail the two checks at the end.
    ASSERT_TRUE(VRUserService::createLocalUser("79", std::nullopt, std::nullopt));
    platform::Ref<VRUser> user = VRUserService::getLocalUser("79");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->resourceId(), "79");
    EXPECT_FALSE(user->name());
    EXPECT_FALSE(user->profilePictureUrl());
}

TEST_F(UserServiceTest, TheLocalUserIsAnsweredAtOnceAndOthersAreAsked)
{
    startOnline();
    // Only user 77 is scripted. The score is sent as text and must arrive as the number 1500.
    m_server.social(R"({"users": {"77": {"name": "Bryn", "gamer_score": "1500"}}})");
    // The logged-in user is 42, named Aster, so this is answered from memory or store before the
    // call returns, without running the event loop.
    VRUserService::getUser("42", m_pAnswer->success(), m_pAnswer->failure());
    ASSERT_NE(firstUser(), nullptr);
    EXPECT_EQ(firstUser()->name(), "Aster");
    VRUserService::getUser("", m_pAnswer->success(), m_pAnswer->failure());
    // Both calls so far were answered without a wait, which makes 2, and the check after it shows
    // that no request was made for 42.
    EXPECT_EQ(m_pAnswer->m_nSuccesses, 2);
    EXPECT_TRUE(requestsTo("/users/42/").empty());

    VRUserService::getUser("77", m_pAnswer->success(), m_pAnswer->failure());
    // The third success is the first one that needs the network, so the event loop has to run for
    // it.
    runUntil([&] { return m_pAnswer->m_nSuccesses == 3; });
    ASSERT_NE(firstUser(), nullptr);
    EXPECT_EQ(firstUser()->name(), "Bryn");
    EXPECT_EQ(firstUser()->gamerScore(), 1500u);
    EXPECT_EQ(requestsTo("/users/77/").size(), 1u);
}

TEST_F(UserServiceTest, TheLoggedInUsersRowIsWrittenAtBootstrap)
{
    startOnline();
    // The lambda is called on the spot, so scriptBootstrap receives the finished reply. The
    // picture address is added because the row under test has to keep it along with the id and
    // name.
    scriptBootstrap([] {
        ServiceFixture::Bootstrap reply = plainBootstrap();
        reply.m_user = ServiceFixture::Elements{{"id", "42"}, {"name", "Aster"}, {"profile_picture_url", "http://pics/42.png"}};
        return reply;
    }());
    m_server.social(worldJson(R"("offline_in_bootstrap": true)"));
    // Both delegates are empty, so nothing reports the end of this bootstrap. The wait that
    // follows polls the store for the row instead.
    VudaRovod::doBootstrap(VRDelegate(), VRDelegate());
    runUntil([&] { return VRUserService::getLocalUser("42") != nullptr; });
    platform::Ref<VRUser> stored = VRUserService::getLocalUser("42");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name(), "Aster");
    EXPECT_EQ(stored->profilePictureUrl(), "http://pics/42.png");
}

TEST_F(UserServiceTest, RequestsAndTheirParameters)
{
    startOnline();
    m_server.social(R"({"users": {"77": {"name": "Bryn"}, "78": {"name": "Brynja"}},
                        "credentials": {"42": {"email": "aster@example.org", "verified": "1", "remember_token": "0"}}})");
    VRUserService::findUsersByName("bry", 2, m_pAnswer->success(), m_pAnswer->failure());
    runUntil([&] { return m_pAnswer->m_nSuccesses == 1; });
    ASSERT_NE(m_pAnswer->series(), nullptr);
    EXPECT_EQ(m_pAnswer->series()->count(), 2u);
    // ElementsAre compares the order as well as the names, so swapping the two parameters in the
    // service code would fail here.
    EXPECT_THAT(parameterNames(requestsTo("/users.xml").at(0)), ElementsAre("name", "page"));
    EXPECT_EQ(parameterOf(requestsTo("/users.xml").at(0), "page"), "2");

    VRUserService::findUsersForLocalDevice(m_pAnswer->success(), m_pAnswer->failure());
    // Wait for the reply before reading the request list: at(0) throws when no request to that
    // path has been recorded.
    runUntil([&] { return m_pAnswer->m_nSuccesses == 2; });
    const ServiceFixture::Request device = requestsTo("/users/for_device.xml").at(0);
    EXPECT_EQ(parameterOf(device, "udid")->size(), 40u);
    // Signed by the consumer alone, without the logged-in user's token.
    EXPECT_EQ(device.m_sVerdict, "ok");
    EXPECT_EQ(device.m_sToken, "-");

    // No id asks for "@me"; the reply is a credential.
    VRUserService::getEmailForUser(std::nullopt, m_pAnswer->success(), m_pAnswer->failure());
    runUntil([&] { return m_pAnswer->m_nSuccesses == 3; });
    ASSERT_NE(m_pAnswer->series(), nullptr);
    // The series holds general resources, so the cast is what proves that the reply was read as a
    // credential and not as a user.
    auto* credential = dynamic_cast<VRHttpBasicCredential*>(m_pAnswer->series()->objectAtIndex(0));
    ASSERT_NE(credential, nullptr);
    EXPECT_EQ(credential->m_sEmail, "aster@example.org");
    EXPECT_TRUE(credential->m_bVerified);
    EXPECT_EQ(requestsTo("/http_basic_credentials/@me.xml").size(), 1u);

    // Allowed NO sends no "allowed" at all.
    VRUserService::setUserLocation(std::nullopt, platform::Location{48.5, -2.25}, false, m_pAnswer->success(),
                                   m_pAnswer->failure());
    VRUserService::setUserLocation(std::string("42"), platform::Location{1, 2}, true, m_pAnswer->success(),
                                   m_pAnswer->failure());
    // Two posts are on their way at once, which takes the total from 3 to 5. Waiting for both
    // makes the checks independent of which one finishes first.
    runUntil([&] { return m_pAnswer->m_nSuccesses == 5; });
    const ServiceFixture::Request refused = requestsTo("/users/@me/set_location.xml").at(0);
    EXPECT_THAT(parameterNames(refused), ElementsAre("lat", "lng"));
    // Coordinates are written with six decimals: 48.5 travels as 48.500000 and -2.25 as -2.250000,
    // the sign kept.
    EXPECT_EQ(parameterOf(refused, "lat"), "48.500000");
    EXPECT_EQ(parameterOf(refused, "lng"), "-2.250000");
    EXPECT_THAT(parameterNames(requestsTo("/users/42/set_location.xml").at(0)), ElementsAre("lat", "lng", "allowed"));
    EXPECT_EQ(parameterOf(requestsTo("/users/42/set_location.xml").at(0), "allowed"), "1");
}

// Sharing turned on by the first position sends "allowed" once; a later start, with sharing
// already on, sends the position alone.
TEST_F(UserServiceTest, TheLocationSaysAllowedOnlyWhenSharingIsTurnedOn)
{
    // A borrowed pointer to the manager that the client made last. The client owns the object; the
    // test keeps the address to feed positions into it.
    platform::ScriptedLocationManager* manager = nullptr;
    // The factory writes to a local variable by reference, so the previous factory is kept here
    // and put back before that variable goes out of scope.
    const platform::LocationManager::Factory previous = platform::LocationManager::installFactory([&manager] {
        auto made = std::make_unique<platform::ScriptedLocationManager>();
        manager = made.get();
        return made;
    });
    startOnline();
    // Starts from unit 0. Nothing in this test sets the 2 that is expected at the end, so the
    // change must come from the client as it handles a position.
    VudaRovod::setUserDistanceUnit(0);
    std::vector<ServiceFixture::Request> sent;
    for (const double latitude : {59.5, 60.25}) {
        // Cleared for the new round, so the assertion after the start shows that this start made a
        // manager and not that the last one left a pointer behind.
        manager = nullptr;
        VudaRovod::startLocationManagerIfAllowed();
        ASSERT_NE(manager, nullptr);
        manager->deliverLocation({latitude, 24.75});
        // The condition also refreshes the list it tests. Latitude 59.5 is below 60 and waits for
        // one post in total; 60.25 waits for two, because the first post is still in the list.
        runUntil([&] { return (sent = requestsTo("/users/@me/set_location.xml")).size() == (latitude < 60 ? 1u : 2u); });
    }
    VudaRovod::setUserLocation(nullptr);
    platform::LocationManager::installFactory(previous);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(VudaRovod::userDistanceUnit(), 2);
    EXPECT_THAT(parameterNames(sent[0]), ElementsAre("lat", "lng", "allowed"));
    EXPECT_EQ(parameterOf(sent[0], "allowed"), "1");
    EXPECT_THAT(parameterNames(sent[1]), ElementsAre("lat", "lng"));
    EXPECT_EQ(parameterOf(sent[1], "lat"), "60.250000");
}

TEST(HttpBasicCredential, AnArchiveKeepsBothTruthValuesAndEveryText)
{
    // The two flags are set opposite to each other and the loop runs twice, so both are archived
    // as true and as false. A mix-up of the two keys would show in either round.
    for (const bool flag : {false, true}) {
        platform::Ref<VRHttpBasicCredential> credential = platform::makeRef<VRHttpBasicCredential>();
        credential->setResourceId("c42");
        credential->m_sUserId = "42";
        credential->m_sEmail = "aster@example.org";
        credential->m_sCryptedPassword = "9f86d081";
        credential->m_sSalt = "s4lt";
        credential->m_bRememberToken = flag;
        credential->m_bVerified = !flag;
        credential->m_sRememberTokenExpiresAt = "2030-01-01 00:00:00";
        credential->m_sCreatedAt = "2010-03-14 09:30:00";
        credential->m_sUpdatedAt = "2011-03-14 09:30:00";
        credential->m_sLastLoginAt = "2012-03-14 09:30:00";
        const std::string block = platform::KeyedArchiver::archivedDataWithRootObject(credential.get());
        // The caller lists the classes it accepts, and the result comes back as a general object,
        // so the cast and the null check come before the fields are read.
        platform::Ref<platform::Object> back =
            platform::KeyedUnarchiver::unarchiveObjectWithData(block, {&VRHttpBasicCredential::staticClass()});
        auto* read = dynamic_cast<VRHttpBasicCredential*>(back.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->resourceId(), "c42");
        EXPECT_EQ(read->m_sUserId, "42");
        EXPECT_EQ(read->m_sEmail, "aster@example.org");
        EXPECT_EQ(read->m_sCryptedPassword, "9f86d081");
        EXPECT_EQ(read->m_sSalt, "s4lt");
        EXPECT_EQ(read->m_bRememberToken, flag);
        EXPECT_EQ(read->m_bVerified, !flag);
        EXPECT_EQ(read->m_sRememberTokenExpiresAt, "2030-01-01 00:00:00");
        EXPECT_EQ(read->m_sCreatedAt, "2010-03-14 09:30:00");
        EXPECT_EQ(read->m_sUpdatedAt, "2011-03-14 09:30:00");
        EXPECT_EQ(read->m_sLastLoginAt, "2012-03-14 09:30:00");
        // The text form is 1 or 0, the same form in which the scripted service sends
        // remember_token above.
        EXPECT_EQ(read->getRememberTokenAsString(), flag ? "1" : "0");
    }
}

// Adds nothing to the fixture; it gives the client application tests a suite name of their own.
class ClientApplicationTest : public UserServiceTest {};

TEST_F(ClientApplicationTest, TheGamesOwnProfileIsAnsweredAtOnceAndACompariosnIsAlwaysAsked)
{
    startOnline();
    VudaRovod::setClientApplicationId(std::string("77"));
    // The profile has to carry the same id as the game, 77, to be the one that answers for the
    // game itself.
    platform::Ref<VRGameProfilePageInfo> profile = VRGameProfilePageInfo::defaultInfo();
    profile->setResourceId("77");
    VudaRovod::setLocalGameProfileInfo(profile.get());
    m_server.social(R"({"apps": {"77": {"name": "Ravelmoor", "has_leaderboards": "1"}, "5": {"name": "Other"}}})");

    // Three ways to ask for the game itself: no id, an empty id and its own id. None of them may
    // reach the service, so three successes are expected without a wait.
    for (const std::optional<std::string>& id : {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("77")})
        VRClientApplicationService::getGameProfilePageInfo(id, m_pAnswer->success(), m_pAnswer->failure());
    EXPECT_EQ(m_pAnswer->m_nSuccesses, 3);
    EXPECT_TRUE(requestsTo("/apps/77.xml").empty());

    // Here the id is the game's own as well, yet the request goes out, with the other user's id as
    // a parameter. The size of 1 checked below therefore belongs to this call alone.
    VRClientApplicationService::getGameProfilePageComparisonInfo(std::string("77"), std::string("78"), m_pAnswer->success(),
                                                                 m_pAnswer->failure());
    runUntil([&] { return m_pAnswer->m_nSuccesses == 4; });
    ASSERT_EQ(requestsTo("/apps/77.xml").size(), 1u);
    EXPECT_EQ(parameterOf(requestsTo("/apps/77.xml")[0], "compared_user_id"), "78");
    EXPECT_EQ(parameterOf(requestsTo("/apps/77.xml")[0], "game_profile_page_info"), "1");
    ASSERT_NE(m_pAnswer->series(), nullptr);
    auto* compared = dynamic_cast<VRGameProfilePageComparisonInfo*>(m_pAnswer->series()->objectAtIndex(0));
    ASSERT_NE(compared, nullptr);
    ASSERT_TRUE(compared->m_pGameProfilePageInfo);
    EXPECT_EQ(compared->m_pGameProfilePageInfo->m_sName, "Ravelmoor");
    EXPECT_EQ(compared->m_nLocalUsersAchievementsScore, 10);
    EXPECT_EQ(compared->m_nComparedUsersAchievementsScore, 20);

    // The counterpart to the three calls at the top: an id other than 77 is not answered locally
    // and costs one request.
    VRClientApplicationService::getGameProfilePageInfo(std::string("5"), m_pAnswer->success(), m_pAnswer->failure());
    runUntil([&] { return m_pAnswer->m_nSuccesses == 5; });
    EXPECT_EQ(requestsTo("/apps/5.xml").size(), 1u);
}

TEST_F(ClientApplicationTest, PlayedGamesFavouritesAndTheFanClub)
{
    startOnline();
    VudaRovod::setClientApplicationId(std::string("77"));
    // The list mixes a played game with a user. Both must come through the reader as objects, in
    // the order sent, so the first one is the game.
    m_server.social(R"({"played_games": ["<played_game><id>3</id><name>Elsewhere</name></played_game>",
                                          "<user><id>9</id><name>Nine</name></user>"]})");
    // 42 is the logged-in user, and the service code puts "me" in the path for it instead of the
    // number.
    VRClientApplicationService::getPlayedGamesForUser(std::string("42"), 1, 10, m_pAnswer->success(), m_pAnswer->failure());
    runUntil([&] { return m_pAnswer->m_nSuccesses == 1; });
    ASSERT_NE(m_pAnswer->series(), nullptr);
    ASSERT_EQ(m_pAnswer->series()->count(), 2u) << "the played game and the user";
    EXPECT_EQ(m_pAnswer->series()->objectAtIndex(0)->classInfo().name(), "VRPlayedGame");
    const ServiceFixture::Request mine = requestsTo("/profiles/me/list_games").at(0);
    EXPECT_THAT(parameterNames(mine), ElementsAre("page", "per_page"));

    // User 9 is somebody else, so the id stays in the path and a comparison with "me" is added.
    // Asking for favourites adds the last parameter.
    VRClientApplicationService::getFavoriteGamesForUser(std::string("9"), 2, 5, m_pAnswer->success(), m_pAnswer->failure());
    runUntil([&] { return m_pAnswer->m_nSuccesses == 2; });
    const ServiceFixture::Request theirs = requestsTo("/profiles/9/list_games").at(0);
    EXPECT_THAT(parameterNames(theirs), ElementsAre("page", "per_page", "compared_to_user_id", "only_favorites"));
    EXPECT_EQ(parameterOf(theirs, "compared_to_user_id"), "me");

    // Without a game id the call is about the game itself, so the path checked below carries 77.
    VRClientApplicationService::unfavoriteGame(std::nullopt, m_pAnswer->success(), m_pAnswer->failure());
    VRClientApplicationService::makeGameFavorite(std::string("5"), std::string("Grand"), m_pAnswer->success(),
                                                 m_pAnswer->failure());
    VRClientApplicationService::viewedFanClub(std::nullopt);
    VRClientApplicationService::getPlayerReviewForGame(std::nullopt, std::nullopt, m_pAnswer->success(), m_pAnswer->failure());
    // viewedFanClub takes no delegates and cannot raise the success count. The other three calls
    // take it from 2 to 5, and the fan club request is looked for separately.
    runUntil([&] { return m_pAnswer->m_nSuccesses == 5 && !requestsTo("/client_application_users/fan_club").empty(); });
    // Marking and unmarking use the same review path and differ in their fields: unmarking sends
    // the favourite flag 0 and no review text.
    const ServiceFixture::Request unfavour = requestsTo("/client_applications/77/users/review.xml").at(0);
    EXPECT_THAT(parameterNames(unfavour), ElementsAre("client_application_user[favorite]"));
    EXPECT_EQ(parameterOf(unfavour, "client_application_user[favorite]"), "0");
    const ServiceFixture::Request favour = requestsTo("/client_applications/5/users/review.xml").at(0);
    EXPECT_EQ(parameterOf(favour, "client_application_user[review]"), "Grand");
    EXPECT_EQ(parameterOf(favour, "client_application_user[favorite]"), "1");
    EXPECT_EQ(parameterOf(requestsTo("/client_application_users/fan_club").at(0), "client_application_id"), "77");
    // Neither game nor user was given, so the path shows both defaults, game 77 and the logged-in
    // user 42.
    EXPECT_EQ(requestsTo("/client_applications/77/users/42.xml").size(), 1u);
}

} // namespace
} // namespace vrtest
