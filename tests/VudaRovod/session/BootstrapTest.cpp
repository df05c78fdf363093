// The bootstrap against the local stand-in service: what is sent and how it is signed, what the
// reply changes, success and failure with their waiting callers and notices, the approval states
// and the dashboard modes.
#include "SessionStandIns.h"
#include "SessionTestSupport.h"

#include "Provider/VRProvider.h"
#include "Services/Bootstrap/VRBootstrap.h"
#include "Services/Bootstrap/VRBootstrapService.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "defaults/UserDefaults.h"
#include "kvstore/KeyValueStore.h"
#include "notify/NotificationCenter.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace vrtest {
namespace {

using ::testing::ElementsAre;

class BootstrapTest : public SessionTest {
protected:
    void SetUp() override
    {
        placeSessionStandIns(m_standIns);
        SessionTest::SetUp();
        // The callers only point at the fixture's journal. Sharing one list is what makes the
        // order between the two callers visible.
        m_pFirst->m_journal = &m_journal;
        m_pSecond->m_journal = &m_journal;
    }
    // Started and bootstrapped with the reply.
    void startBootstrapped(const ServiceFixture::Bootstrap& reply, const platform::Dictionary* settings = nullptr)
    {
        // Approval and the scripted reply come before the start, because starting sends a
        // bootstrap by itself, and without the player's approval nothing is sent.
        approve();
        scriptBootstrap(reply);
        start(settings);
        runUntil([] { return VudaRovod::isSuccessfullyBootstrapped(); });
        // A failed ASSERT leaves this helper and not the test that called it, so the test goes on
        // and its own checks fail after this one.
        ASSERT_TRUE(VudaRovod::isSuccessfullyBootstrapped());
    }
    // Runs until the game's delegate has heard of the login.
    void runUntilLoggedIn()
    {
        // The first recorded call ends the wait, an offline one included. A test that starts the
        // client more than once must empty the list before, or the wait ends at once on an old
        // entry.
        runUntil([&] { return !m_pGame->m_calls.empty(); });
    }
    // Starts the client with the first caller waiting and checks that the bootstrap took the
    // failure path: the caller hears of a failure, the game of nobody logged in offline, and the
    // player sees the not-logged-in notice.
    void startAndExpectTheFailurePath()
    {
        // The helper runs several times within a test. Old entries would both end the wait below
        // too early and break the exact comparisons.
        m_journal.clear();
        m_pGame->m_calls.clear();
        m_pGame->m_notices.clear();
        start();
        // The start has already set its bootstrap going; this adds a caller to those waiting for
        // it and sends no request of its own.
        VudaRovod::addBootstrapDelegates(m_pFirst->success(), m_pFirst->failure());
        // The caller and the game are told separately, so the wait needs both before either list
        // is compared.
        runUntil([&] { return !m_journal.empty() && !m_pGame->m_calls.empty(); });
        EXPECT_THAT(m_journal, ElementsAre("first failure"));
        // The number after the word is the user id, and 0 stands for nobody logged in. With a kept
        // user the same path reports that user's id instead.
        EXPECT_THAT(m_pGame->m_calls, ElementsAre("offline 0"));
        EXPECT_THAT(m_pGame->m_notices, ElementsAre("Not Logged In To VudaRovod"));
        EXPECT_FALSE(VudaRovod::isSuccessfullyBootstrapped());
    }

    // The name given here becomes the first word of the journal entries, as in "first success".
    platform::Ref<Caller> m_pFirst = platform::makeRef<Caller>("first");
    platform::Ref<Caller> m_pSecond = platform::makeRef<Caller>("second");
    // Filled by placeSessionStandIns in SetUp and kept as a member, so it lasts as long as the
    // fixture.
    StandInsInPlace m_standIns;
};

TEST_F(BootstrapTest, TheRequestIsAnUnsignedPostFirstAndUsesTheKeptTokenAfterARestart)
{
    startBootstrapped(plainBootstrap());
    std::vector<ServiceFixture::Request> sent = requestsTo("/bootstrap.xml");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_sMethod, "POST");
    // The verdict is about the signature and the "-" about the token: the first request carries no
    // user token and is still accepted by the service.
    EXPECT_EQ(sent[0].m_sVerdict, "ok");
    EXPECT_EQ(sent[0].m_sToken, "-");
    EXPECT_EQ(VudaRovod::provider()->getAccessToken(), "tk");
    stop();

    // Neither approval nor script is repeated, so the second run depends on what the first one
    // kept: the player's approval and the token tk.
    start();
    runUntil([] { return VudaRovod::isSuccessfullyBootstrapped(); });
    sent = requestsTo("/bootstrap.xml");
    // Stopping the client does not empty the service's request list, so it covers both runs:
    // sent[0] belongs to the first and sent[1] to the second.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].m_sVerdict, "ok");
    EXPECT_EQ(sent[1].m_sToken, "tk");
}

TEST_F(BootstrapTest, ParametersInTheirOrder)
{
    startBootstrapped(plainBootstrap());
    const std::vector<ServiceFixture::Request> sent = requestsTo("/bootstrap.xml");
    ASSERT_EQ(sent.size(), 1u);
    // The order is part of the check. A new parameter in the bootstrap has to be added here at its
    // place in the sequence.
    EXPECT_THAT(parameterNames(sent[0]),
                ElementsAre("udid", "device_hardware_version", "device_os_version",
                            "[user_stats]total_dashboard_duration", "[user_stats]total_dashboard_launches",
                            "[user_stats]total_game_session_duration", "[user_stats]total_game_sessions",
                            "[user_stats]total_online_game_sessions"));
    // parameterOf gives an optional, and the length is read straight from it; the names compared
    // just before show that udid is there.
    EXPECT_EQ(parameterOf(sent[0], "udid")->size(), 40u);
    EXPECT_EQ(parameterOf(sent[0], "[user_stats]total_game_sessions"), "0");
    EXPECT_EQ(parameterOf(sent[0], "device_os_version"), "6.1");
    EXPECT_EQ(parameterOf(sent[0], "device_hardware_version"), "TestBox");
    // The offline service is asked for its part with the user id (none here).
    EXPECT_THAT(standInCallsStartingWith("VROfflineService getBootstrapCallParams"),
                ElementsAre("VROfflineService getBootstrapCallParams:userId: VRQueryWriterArgument 0"));
}

// Which user id travels: never "0", never an empty one, never none.
TEST_F(BootstrapTest, TheUserIdAndTheNewAccountFlag)
{
    // One row of the table: what is set before the start, and the user id expected in the last
    // request. No value in sentUserId means that the parameter must be missing altogether.
    struct Case {
        const char* name;
        std::optional<std::string> initialUserId;  // the settings' value
        bool forceNewAccount;
        bool userKept;  // a user is kept from an earlier bootstrap (42)
        std::optional<std::string> sentUserId;
    };
    const Case cases[] = {
        {"no initial id", std::nullopt, false, false, std::nullopt},
        {"an empty initial id", "", false, false, std::nullopt},
        {"the id 0", "0", false, false, std::nullopt},
        {"a real id", "77", false, false, "77"},
        {"no initial id, a kept user", std::nullopt, false, true, "42"},
        {"an empty initial id, a kept user", "", false, true, "42"},
        {"a real id over a kept user", "77", false, true, "77"},
        {"a new account", std::nullopt, true, false, std::nullopt},
    };
    approve();
    scriptBootstrap(plainBootstrap());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reset also drops the consumer and the scripted reply, so both are put in again before
        // the client starts, here and after the kept-user run.
        m_server.reset();
        m_server.addConsumer("ck", "cs");
        scriptBootstrap(plainBootstrap());
        // A user is kept by really logging in as 42 and stopping. The service is then reset, so
        // this preparing request is not among those checked below.
        if (c.userKept) {
            start();
            runUntil([] { return VudaRovod::isSuccessfullyBootstrapped(); });
            stop();
            m_server.reset();
            m_server.addConsumer("ck", "cs");
            scriptBootstrap(plainBootstrap());
        } else {
            // Without this, the user left by a previous row would be sent as the id and the rows
            // that expect none would fail.
            m_defaults.remove(VudaRovod::kUserOptionLocalUser);
        }
        // The key is set only when the row has a value, so "no initial id" tests a missing setting
        // and not an empty one.
        platform::Ref<platform::Dictionary> settings = platform::Dictionary::make();
        if (c.initialUserId)
            settings->setString(VudaRovodSettingInitialUserId, *c.initialUserId);
        start(settings.get());
        if (c.forceNewAccount) {
            // The start's own bootstrap has to finish first. It logs in 42, so the forced one runs
            // with a user at hand and must still send no user_id.
            runUntil([] { return VudaRovod::isSuccessfullyBootstrapped(); });
            VudaRovod::doBootstrap(true, m_pFirst->success(), m_pFirst->failure());
            // The flag is raised by the call and must be down again after the reply, as checked
            // further below. Left up, it would ask for a new account at the next bootstrap too.
            EXPECT_TRUE(VudaRovod::sharedInstance()->mForceCreateAccountOnBootstrap);
            runUntil([&] { return requestsTo("/bootstrap.xml").size() == 2 && !m_journal.empty(); });
            ASSERT_EQ(requestsTo("/bootstrap.xml").size(), 2u);
        } else {
            runUntil([] { return VudaRovod::isSuccessfullyBootstrapped(); });
        }
        // The last request is the one under test: the second of two for the new account, and the
        // start's own for the other rows.
        const std::vector<ServiceFixture::Request> sent = requestsTo("/bootstrap.xml");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(parameterOf(sent.back(), "user_id"), c.sentUserId);
        // Compares optionals: the forced row needs the text 1, and the others need the parameter
        // to be missing, not 0.
        EXPECT_EQ(parameterOf(sent.back(), "create_new_account"),
                  c.forceNewAccount ? std::optional<std::string>("1") : std::nullopt);
        EXPECT_FALSE(VudaRovod::sharedInstance()->mForceCreateAccountOnBootstrap);
        stop();
        m_journal.clear();
        m_defaults.remove(VudaRovod::kUserOptionLocalUser);
    }
    // loginWithUserId sends the id it is given.
    m_server.reset();
    m_server.addConsumer("ck", "cs");
    scriptBootstrap(plainBootstrap());
    start();
    VudaRovod::loginWithUserId("77", m_pFirst->success(), m_pFirst->failure());
    // The start-up's own bootstrap may answer the login first; the login's request follows it.
    const auto sentFor77 = [&] {
        const std::vector<ServiceFixture::Request> sent = requestsTo("/bootstrap.xml");
        return std::any_of(sent.begin(), sent.end(),
                           [](const ServiceFixture::Request& r) { return parameterOf(r, "user_id") == "77"; });
    };
    // The caller may be answered before the request for 77 has gone out, so the journal alone
    // would end the wait too early.
    runUntil([&] { return !m_journal.empty() && sentFor77(); });
    EXPECT_TRUE(sentFor77());
}

TEST_F(BootstrapTest, ADeviceTokenTravelsPrintedAndEscaped)
{
    startBootstrapped(plainBootstrap());
    // The token is raw bytes, so its length is passed explicitly instead of being taken from a
    // terminating zero.
    VudaRovod::doBootstrapWithDeviceToken(std::string("\x01\x02\x03\x0a\x0b\x0c", 6), false);
    runUntil([&] { return requestsTo("/bootstrap.xml").size() == 2; });
    const std::vector<ServiceFixture::Request> sent = requestsTo("/bootstrap.xml");
    ASSERT_EQ(sent.size(), 2u);
    // The first request is the start's ordinary bootstrap. It has no device token, and then the
    // environment is left out too.
    EXPECT_FALSE(parameterOf(sent[0], "apns_environment"));
    EXPECT_FALSE(parameterOf(sent[0], "device_token"));
    EXPECT_EQ(parameterOf(sent[1], "apns_environment"), "sandbox");
    // Bytes are printed as hexadecimal in groups of four with a space between: 01 02 03 0a, then
    // 0b 0c. The space is written as %20, which gives 0102030a%200b0c.
    EXPECT_EQ(parameterOf(sent[1], "device_token"), "0102030a%200b0c");
    const std::vector<std::string> names = parameterNames(sent[1]);
    // Both parameters come after the ordinary ones, the environment first and the token last.
    EXPECT_EQ(names.back(), "device_token");
    EXPECT_EQ(names[names.size() - 2], "apns_environment");
    // Five bytes make one full group and a rest of one byte. A short last group is printed as it
    // is, without padding.
    EXPECT_EQ(VRBootstrapService::printedDeviceToken(std::string("\xde\xad\xbe\xef\x01", 5)), "deadbeef 01");
}

TEST_F(BootstrapTest, TheReplyIsAppliedToTokensFrequenciesOptionsAndCounts)
{
    ServiceFixture::Bootstrap reply = plainBootstrap();
    // The fields are added to those of the plain reply. Expected values that are not in this list,
    // such as the polling frequencies 45 and 7, come from the plain reply.
    reply.m_fields.insert(reply.m_fields.end(),
                          {{"logged_in_user_has_set_name", "YES"},
                           {"logged_in_user_has_friends", "1"},
                           {"logged_in_user_is_new_user", "false"},
                           {"logged_in_user_has_chat_enabled", "NO"},
                           {"logged_in_user_has_twitter_credential", "true"},
                           {"client_application_id", "app-9"},
                           {"client_application_icon_url", "http://icons.example/9.png"},
                           {"unviewed_challenges_count", "2"},
                           {"pending_friends_count", "4"},
                           {"ims_unread_count", "3"},
                           {"subscribed_threads_unread_count", "2"},
                           {"invites_unread_count", "1"},
                           {"topic_app_suggestions_id", "forum-5"},
                           {"initial_dashboard_screen", "MyVarod"},
                           {"initialize_presence_service", "1"},
                           {"pipe_http_over_presence_service", "0"},
                           {"presence_queue", "queue-42"},
                           {"logged_in_user_has_share_location_enabled", "0"}});
    startBootstrapped(reply);
    EXPECT_EQ(VudaRovod::provider()->getAccessToken(), "tk");
    EXPECT_EQ(m_defaults.string("VudaRovodSettingPollingFrequencyDefault"), "45");
    EXPECT_EQ(m_defaults.string("VudaRovodSettingPollingFrequencyChat"), "7");
    // The reply spells its truth values in several ways, YES, 1, true, false and NO, and they must
    // all end up as plain booleans in the defaults.
    EXPECT_EQ(m_defaults.boolValue("VudaRovodSettingLastLoggedInUserHasSetName"), true);
    EXPECT_EQ(m_defaults.boolValue("VudaRovodSettingLastLoggedInUserHadSetNameOnBootup"), true);
    EXPECT_EQ(m_defaults.boolValue("VudaRovodSettingsLastLoggedInUserIsNewUser"), false);
    EXPECT_FALSE(VudaRovod::allowUserGeneratedContent());  // chat is off
    EXPECT_EQ(m_defaults.boolValue("VudaRovodSettingLastLoggedInUserHasTwitterCredential"), true);
    EXPECT_EQ(m_defaults.boolValue("VudaRovodSettingLastLoggedInUserHasNonDeviceCredential"), true);
    EXPECT_EQ(m_defaults.string("VudaRovodSettingClientApplicationId"), "app-9");
    EXPECT_EQ(m_defaults.string("VudaRovodUserOptionSuggestionsForumId"), "forum-5");
    EXPECT_EQ(m_defaults.string("VudaRovodUserOptionInitialDashboardScreen"), "MyVarod");
    // The reply names a first screen but no modal address, so that option must stay unset and not
    // become an empty text.
    EXPECT_EQ(m_defaults.string("VudaRovodUserOptionInitialDashboardModalContentURL"), std::nullopt);
    EXPECT_EQ(m_defaults.integer("VudaRovodSettingUnviewedChallengesCount"), 2);
    EXPECT_EQ(m_defaults.integer("VudaRovodSettingPendingFriendsCount"), 4);
    // The three unread counts are stored apart, messages 3, posts 2 and invitations 1. Different
    // numbers show a count that lands under the wrong key.
    EXPECT_EQ(m_defaults.integer("VudaRovodUserOptionUnreadIMCount"), 3);
    EXPECT_EQ(m_defaults.integer("VudaRovodUserOptionUnreadPostCount"), 2);
    EXPECT_EQ(m_defaults.integer("VudaRovodUserOptionUnreadInviteCount"), 1);
    EXPECT_EQ(m_defaults.boolValue("VudaRovodUserOptionLoggedInUserSharesOnlineStatus"), true);
    EXPECT_EQ(m_defaults.integer("VudaRovodUserOptionDistanceUnit"), 1);
    // One connection with four arguments: the token and the queue from the reply, the pipe flag 0
    // as sent, and the broadcast status that matches the stored online-status option.
    EXPECT_THAT(standInCallsStartingWith("VRPresenceService connect"),
                ElementsAre("VRPresenceService connectToPresenceQueue:withOAuthAccessToken:andHttpPipeEnabled:andBroadcastStatus: "
                            "{accessToken=tk,broadcastStatus=1,httpPipeEnabled=0,queue=queue-42}"));
    // One bootstrap only: no second object for the offline service.
    EXPECT_TRUE(standInCallsStartingWith("VROfflineService syncOfflineData").empty());
    // Pending data goes out once, for the user the reply has just logged in.
    EXPECT_THAT(standInCallsStartingWith("VROfflineService sendPendingData"), ElementsAre("VROfflineService sendPendingData: 42"));
    EXPECT_THAT(standInCallsStartingWith("VRAnnouncementService"),
                ElementsAre("VRAnnouncementService initializeService", "VRAnnouncementService downloadAnnouncements"));
}

TEST_F(BootstrapTest, ASecondObjectReachesTheOfflineService)
{
    ServiceFixture::Bootstrap reply = plainBootstrap();
    // The extra text puts a second bootstrap element into the same reply. The first one still logs
    // the player in.
    reply.m_sExtra = "<bootstrap><id>offline-7</id></bootstrap>";
    startBootstrapped(reply);
    EXPECT_THAT(standInCallsStartingWith("VROfflineService syncOfflineData"),
                ElementsAre("VROfflineService syncOfflineData:bootStrap: VRBootstrap#offline-7 VRBootstrap#"));
}

TEST_F(BootstrapTest, TwoBootstrapsBeforeOneReplyBothHearTheFirst)
{
    approve();
    // The answer is held back, so the start's bootstrap and both further calls are under way
    // before the first reply arrives. Answered at once, the test could not show that the callers
    // share a reply.
    m_server.route({"POST", "/bootstrap.xml", 200,
                    "<resources><bootstrap><access_token>tk</access_token><access_token_secret>ts</access_token_secret>"
                    "<user><id>42</id></user></bootstrap></resources>",
                    {{"Content-Type", "application/xml"}}, "slow", 0.3});
    // The route is written by hand instead of going through scriptBootstrap, so the service is
    // told here about the token pair that the reply hands out.
    m_server.addToken("tk", "ts");
    start();
    VudaRovod::doBootstrap(m_pFirst->success(), m_pFirst->failure());
    VudaRovod::doBootstrap(m_pSecond->success(), m_pSecond->failure());
    // Three requests: the one from the start and one for either call. The callers are not merged
    // into a single request, only into the first answer.
    runUntil([&] { return requestsTo("/bootstrap.xml").size() == 3 && m_journal.size() >= 2; });
    runBriefly(600'000);  // the later replies find nobody waiting
    // An exact match after the extra run: a caller that stayed registered would be called again by
    // the second or third reply and appear twice.
    EXPECT_THAT(m_journal, ElementsAre("first success", "second success"));
    // The failure list must be emptied by a success as well. A caller left in it would hear of a
    // failure from some later bootstrap after having been told of success.
    EXPECT_TRUE(VudaRovod::sharedInstance()->mBootstrapSuccessDelegates.empty());
    EXPECT_TRUE(VudaRovod::sharedInstance()->mBootstrapFailureDelegates.empty());
}

// Mended: a successful reply without a bootstrap used to leave the waiting callers waiting.
TEST_F(BootstrapTest, AReplyWithoutABootstrapRunsTheFailurePath)
{
    // Approved once for all three rounds; stopping the client between them does not take the
    // answer back.
    approve();
    // Three replies with status 200 and no bootstrap in them: an empty list, no body, and an
    // element the reader does not know.
    for (const char* body : {"<resources></resources>", "", "<resources><unknown/></resources>"}) {
        SCOPED_TRACE(body);
        m_server.route({"POST", "/bootstrap.xml", 200, body, {{"Content-Type", "application/xml"}}, "", 0});
        startAndExpectTheFailurePath();
        stop();
    }
}

// Mended: a reply with status 200 but no token logged the player in with an empty one ("Welcome
// back, Not Logged In", authenticated, and a later account switch showed the previous player).
// A reply that does not log somebody in fails like a failed request, keeps nothing of what it
// says, and the next bootstrap logs in as usual.
TEST_F(BootstrapTest, AReplyThatLogsNobodyInFailsKeepsNothingAndMayBeTriedAgain)
{
    // Builds the plain reply with one field taken out, so the case differs from a good login in
    // exactly that point.
    const auto without = [](const char* dropped) {
        ServiceFixture::Bootstrap reply = plainBootstrap();
        std::erase_if(reply.m_fields, [dropped](const auto& field) { return field.first == dropped; });
        return reply;
    };
    // Changes the value of a field that the plain reply already has. A name that is not there
    // would change nothing and leave a reply that logs in.
    const auto withField = [](const char* name, const char* value) {
        ServiceFixture::Bootstrap reply = plainBootstrap();
        for (auto& field : reply.m_fields)
            if (field.first == name)
                field.second = value;
        return reply;
    };
    // Passing no value leaves the user element out of the reply, which is another case than a user
    // whose id is missing.
    const auto withUser = [](std::optional<ServiceFixture::Elements> user) {
        ServiceFixture::Bootstrap reply = plainBootstrap();
        reply.m_user = std::move(user);
        return reply;
    };
    // The default fields are cleared, so that no token is sent.
    ServiceFixture::Bootstrap nothing;
    nothing.m_fields = {};
    const struct {
        const char* name;
        ServiceFixture::Bootstrap reply;
    } cases[] = {
        {"an empty bootstrap", nothing},
        {"no token", without("access_token")},
        {"an empty token", withField("access_token", "")},
        {"no user", withUser(std::nullopt)},
        {"the user nobody", withUser(ServiceFixture::Elements{{"id", "0"}, {"name", "Not Logged In"}})},
        {"a user without an id", withUser(ServiceFixture::Elements{{"name", "Aster"}})},
    };
    approve();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below look for calls that must not appear, so the calls of the previous round
        // have to go first.
        standInCalls().clear();
        ServiceFixture::Bootstrap reply = c.reply;
        // Two fields with a visible effect are added: if the reply were applied in spite of the
        // missing login, the count would read 3 and the presence service would be connected.
        reply.m_fields.push_back({"unviewed_challenges_count", "3"});
        reply.m_fields.push_back({"initialize_presence_service", "1"});
        scriptBootstrap(reply);
        startAndExpectTheFailurePath();
        EXPECT_FALSE(VudaRovod::provider()->isAuthenticated());
        EXPECT_FALSE(VudaRovod::provider()->getAccessToken().has_value());
        // The token must be missing from the keychain as well as from the provider, since a kept
        // one would be read again at the next start.
        EXPECT_FALSE(m_keychain.find({"127.0.0.1", "127.0.0.1", "oauth_token_access"}).has_value());
        // Nothing of the reply was kept.
        EXPECT_NE(m_defaults.string("VudaRovodSettingPollingFrequencyDefault"), "45");
        EXPECT_EQ(m_defaults.integer("VudaRovodSettingUnviewedChallengesCount"), 0);
        // The id 0 is how nobody is reported, the same value that one of the cases sends as a user
        // id.
        EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "0");
        EXPECT_TRUE(standInCallsStartingWith("VRPresenceService connect").empty());
        EXPECT_TRUE(standInCallsStartingWith("VROfflineService sendPendingData").empty());
        stop();
    }
    // Tried again with a reply that logs in: online as usual.
    m_journal.clear();
    // The failure helper empties these lists only when it starts, so the last round's entries are
    // still there and would sit beside the welcome.
    m_pGame->m_calls.clear();
    m_pGame->m_notices.clear();
    scriptBootstrap(plainBootstrap());
    start();
    runUntil([] { return VudaRovod::isSuccessfullyBootstrapped(); });
    EXPECT_TRUE(VudaRovod::provider()->isAuthenticated());
    EXPECT_EQ(VudaRovod::provider()->getAccessToken(), "tk");
    EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "42");
    EXPECT_THAT(m_pGame->m_notices, ElementsAre("Welcome back, Aster"));
}

// An empty token kept by an earlier release is no login: the next start sends no token with its
// bootstrap (the service would refuse it) and logs in afresh.
TEST_F(BootstrapTest, AnEmptyTokenKeptByAnEarlierRunIsForgotten)
{
    approve();
    start();
    // This short run may have sent a bootstrap of its own, so the checks below look at the last
    // request and not at a count.
    stop();
    // Token and secret are both put in empty, under the same host and item names that the provider
    // uses for its own.
    for (const char* item : {"oauth_token_access", "oauth_token_access_secret"})
        m_keychain.add({"127.0.0.1", "127.0.0.1", item}, "", ZROAuthAPI::kKeychainItemType);
    scriptBootstrap(plainBootstrap());
    start();
    runUntil([] { return VudaRovod::isSuccessfullyBootstrapped(); });
    const std::vector<ServiceFixture::Request> sent = requestsTo("/bootstrap.xml");
    ASSERT_FALSE(sent.empty());
    // "-" means that no token was sent at all, which differs from sending an empty one. The
    // verdict below shows that the service took the request.
    EXPECT_EQ(sent.back().m_sToken, "-");
    EXPECT_EQ(sent.back().m_sVerdict, "ok");
    EXPECT_EQ(VudaRovod::provider()->getAccessToken(), "tk");
}

TEST_F(BootstrapTest, TheOfflineNoticeWelcomesAKeptUserBack)
{
    // A real login first, so that the user Aster with id 42 is kept for the start that fails.
    startBootstrapped(plainBootstrap());
    stop();
    m_pGame->m_notices.clear();
    m_pGame->m_calls.clear();
    // Takes the place of the scripted reply for the same path, so the second start reaches a
    // service that answers with an error.
    m_server.route({"POST", "/bootstrap.xml", 503, "down", {{"Content-Type", "text/plain"}}, "", 0});
    start();
    runUntil([&] { return !m_pGame->m_calls.empty(); });
    EXPECT_THAT(m_pGame->m_notices, ElementsAre("Welcome back, Aster, you are OFFLINE"));
    // The game hears the kept user's id, where a player without one is reported as 0.
    EXPECT_THAT(m_pGame->m_calls, ElementsAre("offline 42"));
}

TEST_F(BootstrapTest, TheReplysUserAndGameProfileBecomeTheLocalOnes)
{
    ServiceFixture::Bootstrap reply = plainBootstrap();
    // The profile belongs to the game and not to the user. Its id becomes the client application
    // id, which the check below reads back as app-3.
    reply.m_gameProfilePageInfo = ServiceFixture::Elements{{"id", "app-3"}, {"name", "Ravelmoor"}};
    startBootstrapped(reply);
    EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "42");
    EXPECT_EQ(VudaRovod::lastLoggedInUserName(), "Aster");
    EXPECT_EQ(VudaRovod::clientApplicationId(), "app-3");
    // Kept: a later start reads them back from the store.
    stop();
    // No event loop runs between this start and the checks, so the values cannot come from a
    // second reply; they are read from the store.
    start();
    EXPECT_EQ(VudaRovod::lastLoggedInUserId(), "42");
    EXPECT_EQ(VudaRovod::clientApplicationId(), "app-3");
}

TEST_F(BootstrapTest, AFailedRequestRunsTheFailureCallersAndTheOfflineNotice)
{
    approve();
    m_server.route({"POST", "/bootstrap.xml", 503, "down", {{"Content-Type", "text/plain"}}, "", 0});
    start();
    // Registered after the start and before the event loop runs, so the caller is waiting by the
    // time the failure is handled.
    VudaRovod::addBootstrapDelegates(m_pFirst->success(), m_pFirst->failure());
    runUntil([&] { return !m_journal.empty(); });
    EXPECT_THAT(m_journal, ElementsAre("first failure"));
    EXPECT_THAT(m_pGame->m_calls, ElementsAre("offline 0"));
    EXPECT_THAT(m_pGame->m_notices, ElementsAre("Not Logged In To VudaRovod"));
    EXPECT_FALSE(VudaRovod::isOnline());
    // The session is counted although the login failed, while the online count stays at 0. The two
    // numbers must not be raised together.
    EXPECT_EQ(m_defaults.integer("VudaRovodUserStatNumberOfGameSessions"), 1);
    EXPECT_EQ(m_defaults.integer("VudaRovodUserStatNumberOfOnlineGameSessions"), 0);
}

// The welcome notice: the first count above 0 decides, the noun takes "s" above 1.
TEST_F(BootstrapTest, WelcomeNotices)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> counts;
        std::string text;
    };
    // Challenges come before invitations, then conversations, then pending friends: 1 challenge
    // wins over 5 invitations. Conversations add two counts, so 1 message and 2 threads make 3 and
    // take the plural. With no count the plain welcome is used.
    const Case cases[] = {
        {{{"unviewed_challenges_count", "1"}, {"invites_unread_count", "5"}}, "Hi Aster! You have 1 new challenge."},
        {{{"unviewed_challenges_count", "3"}}, "Hi Aster! You have 3 new challenges."},
        {{{"invites_unread_count", "1"}, {"ims_unread_count", "4"}}, "Hi Aster! You have 1 new invitation."},
        {{{"invites_unread_count", "2"}}, "Hi Aster! You have 2 new invitations."},
        {{{"ims_unread_count", "1"}}, "Hi Aster! You have 1 unread conversation."},
        {{{"ims_unread_count", "1"}, {"subscribed_threads_unread_count", "2"}}, "Hi Aster! You have 3 unread conversations."},
        {{{"pending_friends_count", "1"}}, "Hi Aster! You have 1 pending friend."},
        {{{"pending_friends_count", "6"}}, "Hi Aster! You have 6 pending friends."},
        {{}, "Welcome back, Aster"},
    };
    // The rounds follow each other in the same defaults. A count missing from a reply must not
    // keep its last value, or the third row would still announce the 3 challenges of the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // runUntilLoggedIn ends at the first entry in the call list, so an entry from the previous
        // round would let the checks run before the new notice.
        m_pGame->m_notices.clear();
        m_pGame->m_calls.clear();
        ServiceFixture::Bootstrap reply = plainBootstrap();
        reply.m_fields.insert(reply.m_fields.end(), c.counts.begin(), c.counts.end());
        startBootstrapped(reply);
        runUntilLoggedIn();
        EXPECT_THAT(m_pGame->m_notices, ElementsAre(c.text));
        EXPECT_THAT(m_pGame->m_calls, ElementsAre("online 42"));
        stop();
    }
}

TEST_F(BootstrapTest, NeverAskedHandsOverToTheApprovalScreenAndSendsNothing)
{
    m_nReachabilityFlags = 0;  // unreachable: the built-in approval screen, loaded by name
    start();
    // The start has already asked for a bootstrap, and this asks again. Both lead to the approval
    // screen, which is why the lists below hold two entries.
    VudaRovod::doBootstrap(m_pFirst->success(), m_pFirst->failure());
    // Nothing is expected to happen, so there is no condition to wait for; the loop runs for a
    // fixed time to give a wrong request the chance to show.
    runBriefly(200'000);
    EXPECT_TRUE(requestsTo("/bootstrap.xml").empty());
    // The caller hears neither success nor failure while the player has not answered.
    EXPECT_TRUE(m_journal.empty());
    EXPECT_THAT(standInCallsStartingWith("VRControllerLoader load:"),
                ElementsAre("VRControllerLoader load: UserVarodApproval", "VRControllerLoader load: UserVarodApproval"));
    // The screen gets two delegates, one for yes and one for no, and the bootstrap goes no further
    // until one of them is called.
    EXPECT_THAT(standInCallsStartingWith("VRLoadedScreen"),
                ElementsAre("VRLoadedScreen setApprovedDelegate:andDeniedDelegate: VRDelegateChained VRDelegateChained",
                            "VRLoadedScreen setApprovedDelegate:andDeniedDelegate: VRDelegateChained VRDelegateChained"));
}

// Saved data holding the player's "NO" that cannot be read now (another program holds it): every
// read fails; what is written is kept here.
class ApprovalUnreadableStore final : public platform::KeyValueStore {
public:
    // A missing key gives no value too; it is bFailed that tells a read that failed from a key
    // that is not there. The test below depends on the defaults passing that difference on.
    std::optional<std::vector<uint8_t>> read(const std::string&, bool& bFailed) override
    {
        bFailed = true;
        return std::nullopt;
    }
    // Writing succeeds, so a client that wrongly saved an answer would not be stopped by the store
    // and would leave its mark in the list.
    bool put(const std::string& key, const uint8_t* pBytes, size_t nSize) override
    {
        m_Written.push_back(key + "=" + std::string(reinterpret_cast<const char*>(pBytes), nSize));
        return true;
    }
    // Removals are noted with their key as well, so the search for the approval key finds a
    // deletion as readily as a write.
    bool remove(const std::string& key) override
    {
        m_Written.push_back(key + " removed");
        return true;
    }
    // A change starts from the block already stored, and that block cannot be read. It is reported
    // as not made and refused, so the old data is not replaced by something built on nothing.
    bool change(const std::string& key, Change) override
    {
        changeNotMade(key); // made of a block that cannot be read: never
        return false;
    }
    std::vector<std::string> keys() override { return {}; }

    // The writes and removals in the order they came, as "key=value" or "key removed".
    std::vector<std::string> m_Written;
};

// An answer that could not be read is not a player never asked: no approval screen (whose answer
// would then be saved over the one that could not be read), nothing sent, nobody called, said.
TEST_F(BootstrapTest, AnAnswerThatCouldNotBeReadIsNotANeverAskedOne)
{
    ApprovalUnreadableStore store;
    // The defaults work on the store declared before them, and locals are destroyed in reverse
    // order, so the store outlives them.
    platform::UserDefaults unreadable(store);
    // From here the client reads its defaults from a local object. The checks below are EXPECTs,
    // which carry on after a failure, so the line that puts the previous defaults back is still
    // reached.
    platform::UserDefaults* pPrevious = platform::UserDefaults::install(&unreadable);
    m_nReachabilityFlags = 0;  // unreachable: a never-asked player would get the built-in screen
    start();
    // Capturing begins after the start, so the message looked for below must come from the
    // bootstrap call or the run that follows it.
    testing::internal::CaptureStderr();
    VudaRovod::doBootstrap(m_pFirst->success(), m_pFirst->failure());
    runBriefly(200'000);
    const std::string said = testing::internal::GetCapturedStderr();
    // The two questions part here: an unreadable answer counts as given, which keeps the approval
    // screen away, but not as a yes, which keeps the bootstrap from being sent.
    EXPECT_TRUE(VudaRovod::hasUserSetVarodAccess());
    EXPECT_FALSE(VudaRovod::hasUserApprovedVarod());
    EXPECT_TRUE(requestsTo("/bootstrap.xml").empty());
    EXPECT_TRUE(m_journal.empty());
    EXPECT_TRUE(standInCallsStartingWith("VRControllerLoader load:").empty());
    EXPECT_TRUE(standInCallsStartingWith("VRLoadedScreen").empty());
    // Counts the entries that contain the approval key. Other keys may be written meanwhile; the
    // player's answer is the one that must not be touched.
    EXPECT_EQ(std::count_if(store.m_Written.begin(), store.m_Written.end(),
                            [](const std::string& write) { return write.find(VudaRovod::kUserOptionApproval) != std::string::npos; }),
              0);
    EXPECT_NE(said.find("the player's answer to the approval could not be read"), std::string::npos) << said;
    platform::UserDefaults::install(pPrevious);
}

TEST_F(BootstrapTest, DeclinedSendsNothingAndCallsNobody)
{
    // Written into the defaults directly, in the text form the client itself stores, so the player
    // counts as having answered before the start.
    m_defaults.setString(VudaRovod::kUserOptionApproval, "NO");
    scriptBootstrap(plainBootstrap());
    start();
    VudaRovod::doBootstrap(m_pFirst->success(), m_pFirst->failure());
    runBriefly(200'000);
    // The whole request list is checked, not just the bootstrap path: after a no, the client
    // contacts the service for nothing.
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_TRUE(m_journal.empty());
    // This is not the failure path: there the game is told "offline 0", while after a refusal it
    // hears nothing.
    EXPECT_TRUE(m_pGame->m_calls.empty());
    EXPECT_TRUE(standInCallsStartingWith("VRControllerLoader load:").empty());
}

TEST_F(BootstrapTest, ApprovingStoresTheDecisionAndOpensTheAccountScreen)
{
    start();
    // Drops what the start itself caused, so the comparison below sees the calls made by the
    // approval alone.
    standInCalls().clear();
    VudaRovod::userDidApproveVarod(true);
    EXPECT_TRUE(VudaRovod::hasUserApprovedVarod());
    EXPECT_TRUE(VudaRovod::isConfirmAccountFlowActive());
    // Approving opens the account screen and gives it a delegate for its completion; the flow
    // counts as active as soon as the call returns.
    EXPECT_THAT(standInCalls(), ElementsAre("VRControllerLoader load: DoBootstrap",
                                            "VRLoadedScreen setCompleteDelegate: VRDelegateChained"));
    // The delegate here reports that the decision was taken, not that it was a yes, so a refusal
    // still ends in "first success".
    VudaRovod::userDidApproveVarod(false, m_pFirst->success());
    runBriefly();
    EXPECT_EQ(m_defaults.string(VudaRovod::kUserOptionApproval), "NO");
    EXPECT_THAT(m_journal, ElementsAre("first success"));
}

TEST_F(BootstrapTest, TheLoginCallWaitsWhileAnAccountFlowShows)
{
    startBootstrapped(plainBootstrap());
    runUntilLoggedIn();
    EXPECT_THAT(m_pGame->m_calls, ElementsAre("online 42"));
    // Sets the flag directly, which puts the client in the state of a showing account flow without
    // opening a screen.
    VudaRovod::sharedInstance()->_vudaRovodFlags.isConfirmAccountFlowActive = true;
    VudaRovod::_invokeLoggedInDelegate();
    // The list still has its one entry from the real login. The second call has not been lost, as
    // the next check shows, but put off until the flow is over.
    EXPECT_THAT(m_pGame->m_calls, ElementsAre("online 42"));
    EXPECT_TRUE(VudaRovod::hasDeferredLoginDelegate());
}

TEST_F(BootstrapTest, EachRealSwitchOfTheDashboardModePostsOnce)
{
    std::vector<std::string> posted;
    platform::NotificationCenter& centre = platform::NotificationCenter::defaultCenter();
    // Both observers are registered under the address of the list, so one removal at the end takes
    // them away. They write to a local variable and must be gone before it is.
    for (const char* name : {VRNSNotificationUserOnline, VRNSNotificationUserOffline})
        centre.addObserver(&posted, name, nullptr, [&posted, name](const platform::Notification&) { posted.push_back(name); });
    start();
    VudaRovod::switchToOnlineDashboard();
    // The second call asks for the mode already in force and must post nothing; the single entry
    // below proves it.
    VudaRovod::switchToOnlineDashboard();
    runBriefly();
    EXPECT_THAT(posted, ElementsAre("VRNSNotificationUserOnline"));
    EXPECT_TRUE(VudaRovod::isDashboardInOnlineMode());
    // A count is put in by hand, so that its return to 0 can be seen as the work of the switch to
    // offline.
    m_defaults.setInteger("VudaRovodSettingPendingFriendsCount", 3);
    VudaRovod::switchToOfflineDashboard();
    VudaRovod::switchToOfflineDashboard();
    runBriefly();
    EXPECT_THAT(posted, ElementsAre("VRNSNotificationUserOnline", "VRNSNotificationUserOffline"));
    EXPECT_EQ(m_defaults.integer("VudaRovodSettingPendingFriendsCount"), 0);
    // Announcements are cleared once for two calls, so the repeated switch does none of the work
    // again, posting included.
    EXPECT_THAT(standInCallsStartingWith("VRAnnouncementService clear"),
                ElementsAre("VRAnnouncementService clearLocalAnnouncements"));
    centre.removeObserver(&posted);
}

// The reply's texts read as numbers and truth values the way the service writes them.
TEST(BootstrapResource, TextConversions)
{
    // Leading space and a plus sign are accepted, and reading stops at the first character that is
    // no digit, so 12abc gives 12. A negative number or a text without digits gives 0, and a
    // number too large for 32 bits gives the largest value instead of wrapping round.
    const std::pair<const char*, uint32_t> numbers[] = {{"15", 15}, {" 7", 7}, {"+3", 3}, {"-2", 0}, {"x", 0}, {"", 0},
                                                        {"12abc", 12}, {"99999999999", UINT32_MAX}};
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(VRBootstrap::unsignedFromText(text), value) << text;
    // The first letter counts in either case, and so does a digit other than 0 after leading
    // zeros: 007 is true and 0 is false. A blank or an unknown word is false.
    const std::pair<const char*, bool> truths[] = {{"YES", true}, {"yes", true}, {"true", true}, {"T", true}, {"1", true},
                                                   {"9", true},   {"007", true}, {"NO", false},  {"0", false}, {"false", false},
                                                   {"", false},   {" ", false},  {"x", false}};
    for (const auto& [text, value] : truths)
        EXPECT_EQ(VRBootstrap::boolFromText(text), value) << text;
}

} // namespace
} // namespace vrtest
