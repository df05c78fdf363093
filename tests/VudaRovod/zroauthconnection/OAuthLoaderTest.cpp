// Request loaders and the OAuth API against the local stand-in for the service, which checks
// every signature with python3-oauthlib: statuses, faults, time-outs, cancelling, token replies
// and their credential states, and tokens kept in the keychain across a restart.
#include "../../support/WaitUntil.h"
#include "ServiceFixture.h"
#include "TlsTestServer.h"

#include "zroauthconnection/ZROAuthAPI.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

#include "Kernel/Settings/VRSettings.h"

#include "defaults/UserDefaults.h"
#include "keychain/FileKeychain.h"
#include "keychain/MemoryKeychain.h"
#include "launcher/RecordingLauncher.h"
#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "url/CurlUrlLoader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace {

using vrtest::ServiceFixture;

// The delegates' target: writes each call into a journal.
class Journal : public platform::Object, public VRCallbackable {
    // The macro declares the staticClass() that is defined below the class, where the two
    // selectors get their names.
    PLATFORM_OBJECT_CLASS()
public:
    // The journal never declines a call, so an empty m_calls cannot be put down to the target
    // having refused one.
    bool canReceiveCallbacksNow() const override { return true; }
    // Both arguments are dropped: the tests read status, data and error from the loader itself and
    // need only the kind and number of calls from here.
    void onSuccess(platform::Object*, platform::Object*) { m_calls.push_back("success"); }
    void onFailure(platform::Object*, platform::Object*) { m_calls.push_back("failure"); }
    // Entries in order of arrival. Most tests compare the whole vector, so a delegate that is
    // called twice fails them just as a wrong one does.
    std::vector<std::string> m_calls;
};

// Ties the selector strings to the member functions. The strings must stay equal to those given to
// Selector::named when a delegate is built, since the delegates find these methods by name alone.
const platform::ClassInfo& Journal::staticClass()
{
    return platform::defineClassOnce<Journal, platform::Object>("OAuthLoaderTestJournal", [](platform::ClassInfo& cls) {
        cls.action<&Journal::onSuccess>("onSuccess:withParam:")
            .action<&Journal::onFailure>("onFailure:withParam:");
    });
}

class OAuthLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VRSettings::Initialize();
        ASSERT_TRUE(m_server.isRunning()) << "the stand-in service did not start (is python3-oauthlib installed?)";
        // The server outlives a single test, so routes, tokens and recorded requests of the
        // previous one have to go first; several tests count requests from zero. The consumer is
        // registered after the reset and must match the key and secret in m_pCredentials.
        m_server.reset();
        m_server.addConsumer("ck", "cs");
        // These four names are the ones the tests can see in m_notes; a notification under another
        // name would go unnoticed here.
        for (const char* name : {ZROAuthNotificationErrorHasOccurred, ZROAuthNotificationRequestTokenReceived,
                                 ZROAuthNotificationAccessTokenReceived, ZROAuthNotificationAccessTokenRefreshed}) {
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const platform::Notification& notification) {
                    // A line is the name followed by " key=value" for each entry of the user info,
                    // for example "<name> oauth_token=rt". A notification without user info leaves
                    // the bare name, which is why some tests can compare the line with the name
                    // directly, while others cut it at the first space.
                    std::string line = notification.name();
                    if (notification.userInfo() != nullptr) {
                        for (const auto& [key, value] : *notification.userInfo())
                            line += " " + key + "=" + value->description();
                    }
                    m_notes.push_back(line);
                });
        }
        // The store is built with key and secret only. Without this line the requests would have
        // no signature method set by the fixture; the test for unsupported methods overwrites it.
        m_pCredentials->setSignatureMethod(std::string("HMAC-SHA1"));
    }
    void TearDown() override
    {
        // The observers are registered under this and their lambda captures it, so they must be
        // gone before the fixture is destroyed, or a later notification would write into a dead
        // object. gtest also runs TearDown when an ASSERT in SetUp has failed.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        VRSettings::Shutdown();
    }

    // Builds a loader that is ready but not started; the caller decides between a synchronous and
    // an asynchronous load. The caller must also hold the returned reference until the reply is
    // in, because dropping the last one ends the load without a delegate call.
    platform::Ref<ZROAuthAPIRequestLoader> loader(const std::string& path, const std::string& method = "GET",
                                                 std::vector<ZRURLRequestParameter> parameters = {})
    {
        ZROAuthURLRequest request(m_server.url(path), std::move(parameters));
        request.setHTTPMethod(method);
        auto result = platform::makeRef<ZROAuthAPIRequestLoader>(std::move(request));
        // The store is shared, not private to the loader: a token that one reply brings is what
        // the next loader signs with. The token test depends on this.
        result->setCredentials(m_pCredentials);
        result->setOnSuccess(VRDelegate(m_pJournal.get(), platform::Selector::named("onSuccess:withParam:")));
        result->setOnFailure(VRDelegate(m_pJournal.get(), platform::Selector::named("onFailure:withParam:")));
        return result;
    }

    // Runs the main loop until a delegate was called (or a minute), then a little more, so
    // that a second call would show.
    void runUntilCalled()
    {
        // The loop runs in slices of 10 ms, and the journal is looked at between them. Delegates
        // are called from this loop, so merely sleeping here would never let one through.
        testing_support::waitUntil([&] { return !m_pJournal->m_calls.empty(); }, [&] { platform::RunLoop::main().runFor(10'000); });
        platform::RunLoop::main().runFor(30'000);
    }

    ServiceFixture& m_server = ServiceFixture::shared();
    // One store for the whole test, with the key and secret that SetUp registers at the server. It
    // holds no token at first, so requests are signed with the consumer secret alone until a test
    // or a reply adds one.
    std::shared_ptr<ZROAuthCredentialConcreteStore> m_pCredentials = std::make_shared<ZROAuthCredentialConcreteStore>(
        ZROAuthCredentialConcreteStore::Credentials{{kZROAuthCredentialConsumerKey, "ck"},
                                                    {kZROAuthCredentialConsumerSecret, "cs"}});
    // The delegates are given the raw pointer; this reference keeps the target alive for as long
    // as the fixture lives.
    platform::Ref<Journal> m_pJournal = platform::makeRef<Journal>();
    std::vector<std::string> m_notes;
};

// Walks the edges of the success range: 299 still succeeds, 304 already fails. A 403 calls the
// failure delegate like the other failures but posts no error notification.
TEST_F(OAuthLoaderTest, StatusesDecideTheDelegateAndOnly403StaysQuiet)
{
    const struct {
        int status;
        const char* call;
        size_t notes;
    } cases[] = {{200, "success", 0}, {201, "success", 0}, {299, "success", 0}, {304, "failure", 1},
                 {403, "failure", 0}, {404, "failure", 1}, {500, "failure", 1}};
    for (const auto& c : cases) {
        const std::string path = "/status/" + std::to_string(c.status);
        // A 304 reply has no body by the rules of HTTP, so none is routed and the body check below
        // is left out for it.
        m_server.route({"GET", path, c.status, c.status == 304 ? "" : "reply " + std::to_string(c.status), {}, "", 0});
        m_pJournal->m_calls.clear();
        m_notes.clear();
        // The space in the value has to be percent-encoded in the same way for the URL and for the
        // signature; the verdicts at the end of the test would show a difference.
        platform::Ref<ZROAuthAPIRequestLoader> request = loader(path, "GET", {{"x", std::string("a b")}});
        // The argument false makes the load asynchronous despite the method's name: the call
        // returns at once and the reply is handled when the main loop runs.
        request->loadSynchronously(false);
        EXPECT_TRUE(m_pJournal->m_calls.empty()) << "nothing before the reply";
        runUntilCalled();
        EXPECT_EQ(m_pJournal->m_calls, std::vector<std::string>{c.call}) << c.status;
        EXPECT_EQ(m_notes.size(), c.notes) << c.status;
        EXPECT_EQ(request->oauthResponse().statusCode(), c.status);
        EXPECT_FALSE(request->error().has_value()) << "an HTTP failure keeps its status, not an error";
        if (c.status != 304) {
            EXPECT_EQ(request->responseString(), "reply " + std::to_string(c.status));
        }
    }
    // The server judged the signature of the failing requests too, so their failures come from the
    // routed status and not from a refused signature.
    for (const ServiceFixture::Request& seen : m_server.requests())
        EXPECT_EQ(seen.m_sVerdict, "ok") << seen.m_sPath;
}

TEST_F(OAuthLoaderTest, EveryMethodAndBodyKindVerifiesAtTheServer)
{
    // Token and secret must be the same on both sides: the server needs them to recompute the
    // signature, the store to make it.
    m_server.addToken("tk", "ts");
    m_pCredentials->setAccessToken(std::string("tk"));
    m_pCredentials->setAccessTokenSecret(std::string("ts"));
    const struct {
        const char* method;
        bool blob;
    } kinds[] = {{"GET", false}, {"PUT", false}, {"DELETE", false}, {"POST", false}, {"POST", true}};
    for (const auto& kind : kinds) {
        const std::string path = std::string("/kind/") + kind.method + (kind.blob ? "/blob" : "");
        m_server.route({kind.method, path, 200, "fine", {}, "", 0});
        // Values that go wrong when sorting or encoding is careless. Of the two "same" entries,
        // "10" sorts before "2", as text and not as numbers. Names are sorted after encoding: "a/"
        // becomes "a%2F", and '%' (0x25) comes before '.' (0x2E), so it precedes "a.", although
        // '/' (0x2F) alone would follow it. In the text value '~' stays as it is, while '*', the
        // space and the two bytes of "é" are encoded.
        std::vector<ZRURLRequestParameter> parameters = {{"text", std::string("a b~*é")}, {"same", std::string("2")},
                                                         {"same", std::string("10")}, {"a.", std::string("1")},
                                                         {"a/", std::string("2")}};
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end: three control bytes, a space and "bytes" make 9.
        if (kind.blob)
            parameters.push_back(ZRURLRequestParameter::withBlob("blob", std::string("\0\1\2 bytes", 9), "blob"));
        // Neither value nor blob: "none=" in a query or form, only a boundary line in multipart.
        parameters.emplace_back("none", std::nullopt);
        m_pJournal->m_calls.clear();
        platform::Ref<ZROAuthAPIRequestLoader> request = loader(path, kind.method, parameters);
        request->loadSynchronously(false);
        runUntilCalled();
        EXPECT_EQ(m_pJournal->m_calls, std::vector<std::string>{"success"}) << path;
    }
    // The server is not reset between the rounds, so the list holds one request for each of the
    // five kinds, in the order they were sent.
    const std::vector<ServiceFixture::Request> seen = m_server.requests();
    ASSERT_EQ(seen.size(), 5u);
    for (const ServiceFixture::Request& request : seen) {
        EXPECT_EQ(request.m_sVerdict, "ok") << request.m_sMethod << " " << request.m_sPath;
        EXPECT_EQ(request.m_sToken, "tk");
        // Only the round with a blob has a path ending in "/blob", so the path tells which
        // requests were sent as multipart.
        const bool multipart = request.m_sPath.ends_with("/blob");
        const bool none = std::any_of(request.m_params.begin(), request.m_params.end(),
                                      [](const auto& parameter) { return parameter.first == "none"; });
        EXPECT_EQ(none, !multipart) << request.m_sPath << ": only a multipart body leaves it out";
    }
}

// Three ways for a reply to break off after a good status was routed. Each must end in one failure
// call, the matching error code and one notification, even when part of the 4000 bytes had already
// come in.
TEST_F(OAuthLoaderTest, CutDroppedAndSlowRepliesFailAndNeverSucceedWithPartialData)
{
    const struct {
        const char* name;
        const char* fault;
        double delay;
        platform::UrlErrorCode code;
    } cases[] = {
        {"truncated", "truncate", 0, platform::UrlErrorCode::NetworkConnectionLost},
        {"dropped", "drop", 0, platform::UrlErrorCode::NetworkConnectionLost},
        {"slow", "slow", 2.0, platform::UrlErrorCode::TimedOut},
    };
    for (const auto& c : cases) {
        const std::string path = std::string("/fault/") + c.name;
        m_server.route({"GET", path, 200, std::string(4000, 'x'), {}, c.fault, c.delay});
        m_pJournal->m_calls.clear();
        m_notes.clear();
        // Built by hand and not with loader(), because the time-out has to be set on the request
        // before it is moved into the loader.
        ZROAuthURLRequest request(m_server.url(path));
        request.setTimeoutInterval(300'000);  // a fraction of a second: nothing waits for the default
        auto slow = platform::makeRef<ZROAuthAPIRequestLoader>(std::move(request));
        slow->setCredentials(m_pCredentials);
        slow->setOnSuccess(VRDelegate(m_pJournal.get(), platform::Selector::named("onSuccess:withParam:")));
        slow->setOnFailure(VRDelegate(m_pJournal.get(), platform::Selector::named("onFailure:withParam:")));
        slow->loadSynchronously(false);
        runUntilCalled();
        EXPECT_EQ(m_pJournal->m_calls, std::vector<std::string>{"failure"}) << c.name;
        ASSERT_TRUE(slow->error().has_value()) << c.name;
        // The cut and the dropped connection count as a lost connection. The slow reply would come
        // after 2 s, well past the limit of 0.3 s, and so counts as a time-out.
        EXPECT_EQ(slow->error()->code(), c.code) << c.name << ": " << slow->error()->m_sDescription;
        // The whole line equals the name, so this also checks that the error notification carries
        // no user info entries.
        EXPECT_EQ(m_notes, std::vector<std::string>{ZROAuthNotificationErrorHasOccurred}) << c.name;
    }
}

TEST_F(OAuthLoaderTest, ACancelledOrDestroyedLoaderCallsNoDelegateEvenWhenTheReplyArrives)
{
    // The reply is held back for 0.3 s, which leaves time to cancel one load and drop the other
    // while both are under way.
    m_server.route({"GET", "/late", 200, "late", {}, "slow", 0.3});
    platform::Ref<ZROAuthAPIRequestLoader> cancelled = loader("/late");
    cancelled->loadSynchronously(false);
    platform::Ref<ZROAuthAPIRequestLoader> dropped = loader("/late");
    dropped->loadSynchronously(false);
    // 100 ms let both requests go out but end well before the replies are due. Cancelling without
    // this wait would only test loads that had hardly begun.
    platform::RunLoop::main().runFor(100'000);
    cancelled->cancel();
    // Releases the test's reference, the second way to end a load: the loader has to stop by
    // itself when nobody holds it.
    dropped = nullptr;
    // Together with the 100 ms above this makes 0.7 s, past the 0.3 s delay, so a reply that still
    // found its way to a delegate would show.
    platform::RunLoop::main().runFor(600'000);
    EXPECT_TRUE(m_pJournal->m_calls.empty());
    EXPECT_FALSE(cancelled->isRunning());
    EXPECT_TRUE(m_notes.empty());
}

TEST_F(OAuthLoaderTest, TokenRepliesMoveTheCredentialStatesAndProblemsPostTheError)
{
    // The server must know both tokens beforehand, because later requests in this test are signed
    // with the ones that the routed replies hand out.
    m_server.addToken("rt", "rs");
    m_server.addToken("at", "as");
    m_server.route({"GET", "/request_token", 200, "oauth_token=rt&oauth_token_secret=rs", {}, "", 0});
    m_server.route({"GET", "/access_token", 200, "oauth_token=at&oauth_token_secret=as&oauth_expires_in=0", {}, "", 0});
    m_server.route({"GET", "/problem", 401, "oauth_problem=token_expired&x=1", {}, "", 0});
    // The order matters, as each step starts from the credentials the previous one left. The same
    // path appears twice: the first access token replaces the request token and posts "received",
    // the second arrives while an access token is already held and posts "refreshed".
    const struct {
        const char* path;
        const char* note;
        const char* requestToken;  // null: none afterwards
        const char* accessToken;
        const char* signedWith;    // the token the request carried
    } steps[] = {
        {"/request_token", ZROAuthNotificationRequestTokenReceived, "rt", nullptr, "-"},
        {"/access_token", ZROAuthNotificationAccessTokenReceived, nullptr, "at", "rt"},
        {"/access_token", ZROAuthNotificationAccessTokenRefreshed, nullptr, "at", "at"},
    };
    // Position of the current step's request in the server's list, which starts empty after the
    // reset in SetUp and grows by one with each step.
    size_t index = 0;
    for (const auto& step : steps) {
        m_notes.clear();
        m_pJournal->m_calls.clear();
        platform::Ref<ZROAuthAPIRequestLoader> request = loader(step.path);
        request->loadSynchronously(false);
        runUntilCalled();
        EXPECT_EQ(m_pJournal->m_calls, std::vector<std::string>{"success"}) << step.path;
        ASSERT_EQ(m_notes.size(), 1u) << step.path;
        // The line goes on with the token entries of the user info, so only the part before the
        // first space is the name.
        EXPECT_EQ(m_notes[0].substr(0, m_notes[0].find(' ')), step.note);
        EXPECT_NE(m_notes[0].find("oauth_token="), std::string::npos);
        // The request token must be gone once the access token has arrived; if both stayed, a
        // later request could be signed with the wrong one.
        EXPECT_EQ(m_pCredentials->requestToken(), step.requestToken ? std::optional<std::string>(step.requestToken) : std::nullopt);
        EXPECT_EQ(m_pCredentials->accessToken(), step.accessToken ? std::optional<std::string>(step.accessToken) : std::nullopt);
        const std::vector<ServiceFixture::Request> seen = m_server.requests();
        ASSERT_GT(seen.size(), index);
        EXPECT_EQ(seen[index].m_sVerdict, "ok");
        // Shows which token was in use when the request left, not after its reply: the first
        // "/access_token" request still carries "rt", the second "at". A "-" stands for a request
        // without a token.
        EXPECT_EQ(seen[index].m_sToken, step.signedWith);
        ++index;
    }
    EXPECT_EQ(m_pCredentials->tokenSecret(), "as");

    m_notes.clear();
    m_pJournal->m_calls.clear();
    platform::Ref<ZROAuthAPIRequestLoader> problem = loader("/problem");
    problem->loadSynchronously(false);
    runUntilCalled();
    EXPECT_EQ(m_pJournal->m_calls, std::vector<std::string>{"failure"});
    // Once for the problem body, once for the failing status.
    ASSERT_EQ(m_notes.size(), 2u);
    // The note about the problem body comes first and carries the parameters of the reply.
    EXPECT_NE(m_notes[0].find("oauth_problem="), std::string::npos);
    EXPECT_EQ(problem->oauthResponse().m_oauthParameters.at("oauth_problem"), "token_expired");
    EXPECT_EQ(m_pCredentials->accessToken(), "at") << "a problem changes no token";
}

TEST_F(OAuthLoaderTest, SynchronousLoadsCallNoDelegateAndWithoutCredentialsNothingIsSent)
{
    m_server.route({"GET", "/sync", 200, "synchronous", {}, "", 0});
    platform::Ref<ZROAuthAPIRequestLoader> request = loader("/sync");
    // The call returns only after the load has ended, so data and status can be read on the next
    // line without running the main loop.
    request->loadSynchronously(true);
    EXPECT_EQ(request->data(), "synchronous");
    EXPECT_EQ(request->oauthResponse().statusCode(), 200);
    // Gives a delegate call that was wrongly queued for the main loop the chance to run; without
    // this the empty journal would prove nothing.
    platform::RunLoop::main().runFor(30'000);
    EXPECT_TRUE(m_pJournal->m_calls.empty());

    // Two forms of missing credentials are tried, no store at all and a store without a consumer
    // key. In both the load is given up silently: no request and no delegate call either, unlike
    // an unsupported signature method, which reports a failure.
    platform::Ref<ZROAuthAPIRequestLoader> bare = loader("/sync");
    bare->setCredentials(nullptr);
    bare->loadSynchronously(false);
    bare->loadSynchronously(true);
    bare->setCredentials(std::make_shared<ZROAuthCredentialConcreteStore>());
    bare->loadSynchronously(false);
    platform::RunLoop::main().runFor(50'000);
    EXPECT_TRUE(m_pJournal->m_calls.empty());
    EXPECT_EQ(m_server.requests().size(), 1u) << "only the first load reached the server";
}

TEST_F(OAuthLoaderTest, ARequestWhoseReplyTricklesEndsAtItsDeadline)
{
    // A byte every 20 ms: never idle, 2 s in all. The deadline ends either load with a time-out
    // and nothing of the reply; a synchronous load returns, an asynchronous one fails once.
    m_server.route({"GET", "/trickle", 200, std::string(100, 't'), {}, "trickle", 0.02});
    for (const bool synchronously : {true, false}) {
        SCOPED_TRACE(synchronously ? "synchronous" : "asynchronous");
        m_pJournal->m_calls.clear();
        ZROAuthURLRequest request(m_server.url("/trickle"));
        // The reply takes 100 bytes at 20 ms each, 2 s in all, so the deadline of 0.3 s falls
        // after about 15 bytes. An idle time-out would not help here, as data keeps coming.
        request.setDeadlineInterval(300'000);
        auto trickled = platform::makeRef<ZROAuthAPIRequestLoader>(std::move(request));
        trickled->setCredentials(m_pCredentials);
        trickled->setOnSuccess(VRDelegate(m_pJournal.get(), platform::Selector::named("onSuccess:withParam:")));
        trickled->setOnFailure(VRDelegate(m_pJournal.get(), platform::Selector::named("onFailure:withParam:")));
        trickled->loadSynchronously(synchronously);
        // A synchronous load must not call a delegate, so runUntilCalled would wait its full
        // minute for nothing. A short run is enough to show a call that should not be there.
        if (synchronously)
            platform::RunLoop::main().runFor(30'000);
        else
            runUntilCalled();
        EXPECT_EQ(m_pJournal->m_calls, synchronously ? std::vector<std::string>{} : std::vector<std::string>{"failure"});
        ASSERT_TRUE(trickled->error().has_value());
        EXPECT_EQ(trickled->error()->code(), platform::UrlErrorCode::TimedOut) << trickled->error()->m_sDescription;
        if (synchronously) {
            EXPECT_TRUE(trickled->data().empty()) << "a synchronous load gives the error alone";
        }
        EXPECT_LT(trickled->data().size(), 100u);
    }
}

// A method the client cannot sign with: nothing reaches the server, and the load fails with
// the reason (after the call that started it, or at once for a synchronous load).
TEST_F(OAuthLoaderTest, AnUnsupportedSignatureMethodSendsNothingAndFailsWithTheReason)
{
    m_server.route({"GET", "/unsigned", 200, "never", {}, "", 0});
    // Replaces the method that SetUp chose. The loader reads the shared store, so the loaders made
    // below meet it too.
    m_pCredentials->setSignatureMethod(std::string("RSA-SHA1"));
    platform::Ref<ZROAuthAPIRequestLoader> request = loader("/unsigned");
    request->loadSynchronously(false);
    EXPECT_TRUE(m_pJournal->m_calls.empty()) << "not during the call";
    runUntilCalled();
    EXPECT_EQ(m_pJournal->m_calls, (std::vector<std::string>{"failure"}));
    ASSERT_TRUE(request->error().has_value());
    EXPECT_EQ(request->error()->m_sDomain, ZROAuthAPIRequestLoader::kErrorDomain);
    EXPECT_EQ(request->error()->m_sDescription,
              "Unsupported Signature Method: The signature method \"RSA-SHA1\" is not currently support by ZROAuthConnection");
    // Status 0 means there was no reply at all, which sets this failure apart from one the server
    // sent.
    EXPECT_EQ(request->oauthResponse().statusCode(), 0);
    EXPECT_EQ(m_notes, (std::vector<std::string>{ZROAuthNotificationErrorHasOccurred}));

    platform::Ref<ZROAuthAPIRequestLoader> synchronous = loader("/unsigned");
    synchronous->loadSynchronously(true);
    ASSERT_TRUE(synchronous->error().has_value());
    EXPECT_EQ(synchronous->data(), "");
    platform::RunLoop::main().runFor(30'000);
    // Still the one call of the asynchronous load above: the synchronous one reports only through
    // error().
    EXPECT_EQ(m_pJournal->m_calls.size(), 1u);
    EXPECT_TRUE(m_server.requests().empty()) << "the server saw nothing";

    // A cancelled load hears nothing either.
    platform::Ref<ZROAuthAPIRequestLoader> cancelled = loader("/unsigned");
    cancelled->loadSynchronously(false);
    // The failure is delivered by the main loop and not during the call, so a cancel placed
    // between the two has to withdraw it.
    cancelled->cancel();
    platform::RunLoop::main().runFor(30'000);
    EXPECT_EQ(m_pJournal->m_calls.size(), 1u);
}

TEST_F(OAuthLoaderTest, HttpsReachesATrustedAuthoritysServerAndRefusesASelfSignedOne)
{
    // The shell's "command -v" gives 0 when the tool is found. Without the tool the test is
    // skipped, so a machine that lacks it does not report a failure.
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the openssl tool is not installed";
    for (bool selfSigned : {false, true}) {
        // A new server for each round, stopped when the round's scope ends, so the two
        // certificates never meet in one server.
        testing_support::TlsTestServer server;
        ASSERT_TRUE(server.start(selfSigned));
        platform::CurlUrlLoader::addTrustedCertificates(server.authority());
        m_pJournal->m_calls.clear();
        ZROAuthURLRequest request(server.url());
        auto secure = platform::makeRef<ZROAuthAPIRequestLoader>(std::move(request));
        secure->setCredentials(m_pCredentials);
        secure->setOnSuccess(VRDelegate(m_pJournal.get(), platform::Selector::named("onSuccess:withParam:")));
        secure->setOnFailure(VRDelegate(m_pJournal.get(), platform::Selector::named("onFailure:withParam:")));
        secure->loadSynchronously(false);
        runUntilCalled();
        // The certificates are set through a static function and not on the loader. The call
        // stands before the checks because a failing ASSERT below leaves the test body at once.
        platform::CurlUrlLoader::addTrustedCertificates("");
        if (!selfSigned) {
            EXPECT_EQ(m_pJournal->m_calls, std::vector<std::string>{"success"});
            EXPECT_EQ(secure->oauthResponse().statusCode(), 200);
        } else {
            EXPECT_EQ(m_pJournal->m_calls, std::vector<std::string>{"failure"});
            ASSERT_TRUE(secure->error().has_value());
            // The code is checked as well as the failure, since a server that could not be reached
            // would also call the failure delegate.
            EXPECT_EQ(secure->error()->code(), platform::UrlErrorCode::ServerCertificateUntrusted)
                << secure->error()->m_sDescription;
        }
    }
}

// Tests the test server: the "ok" verdicts elsewhere are worth something only if it refuses bad
// requests. The loader is never started here; it only signs, and the requests are sent by hand so
// that they can be repeated or altered.
TEST_F(OAuthLoaderTest, TheStandInRefusesBadSignaturesReusedNoncesAndStaleTimestamps)
{
    // The stand-in must not let a signing fault pass: each refusal is a 401 with its problem.
    m_server.route({"GET", "/guarded", 200, "in", {}, "", 0});
    // A loop of its own for the sender, so these requests do not depend on the main loop or on
    // what other tests left there.
    platform::RunLoop loop;
    platform::CurlUrlLoader sender(loop);
    // Joins status and body into one string, such as "200 in", so that one comparison covers both.
    // Without a response the status is given as 0.
    const auto send = [&](const platform::UrlRequest& request) {
        const platform::UrlResult result = sender.sendSynchronous(request);
        return std::to_string(result.m_response ? result.m_response->m_nStatus : 0) + " " + result.m_sBody;
    };
    platform::Ref<ZROAuthAPIRequestLoader> request = loader("/guarded");
    // Kept as a finished request, because sending the same object twice repeats nonce, timestamp
    // and signature exactly.
    const platform::UrlRequest signedRequest = request->getConfiguredRequest();
    EXPECT_EQ(send(signedRequest), "200 in");
    EXPECT_EQ(send(signedRequest), "401 oauth_problem=nonce_used");

    // Signed anew and not copied from signedRequest, whose nonce is used up; otherwise the refusal
    // could be about the nonce and not about the changed URL.
    platform::UrlRequest tampered = request->getConfiguredRequest();
    // The 26 characters are the name with its '='. Putting an "x" after them changes the value
    // once the signature has been made, so the two no longer agree.
    tampered.m_sUrl.replace(tampered.m_sUrl.find("info_client_device_locale="), 26, "info_client_device_locale=x");
    EXPECT_EQ(send(tampered), "401 oauth_problem=signature_invalid");

    // The request is signed correctly over this old timestamp, so the refusal is due to the time
    // alone.
    m_pCredentials->setFixedTimestamp(std::string("1000000000"));
    EXPECT_EQ(send(request->getConfiguredRequest()), "401 oauth_problem=timestamp_refused");
    m_pCredentials->setFixedTimestamp(std::nullopt);

    // A known consumer key with the wrong secret. The store is separate from the fixture's, so it
    // needs its own signature method as well.
    auto stranger = std::make_shared<ZROAuthCredentialConcreteStore>(ZROAuthCredentialConcreteStore::Credentials{
        {kZROAuthCredentialConsumerKey, "ck"}, {kZROAuthCredentialConsumerSecret, "not the secret"}});
    stranger->setSignatureMethod(std::string("HMAC-SHA1"));
    request->setCredentials(stranger);
    EXPECT_EQ(send(request->getConfiguredRequest()), "401 oauth_problem=signature_invalid");

    const std::vector<ServiceFixture::Request> seen = m_server.requests();
    // One for each send above: the good request and the four refused ones. Refused requests are
    // recorded too.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].m_sVerdict, "ok");
    EXPECT_EQ(seen[1].m_sVerdict, "nonce_used");
}

TEST(ZRDecodeResponseBodyTest, TheCharsetDecidesTheDecoding)
{
    // In Latin-1 the single byte 0xE9 is "é"; alone at the end of a text it is not valid UTF-8.
    // The result must be the two bytes 0xC3 0xA9, so passing the body through unchanged fails
    // here.
    EXPECT_EQ(ZRDecodeResponseBody("caf\xE9", "iso-8859-1"), "café");
    EXPECT_EQ(ZRDecodeResponseBody("caf\xE9", "latin1"), "café");
    EXPECT_EQ(ZRDecodeResponseBody("café", "utf-8"), "café");
    EXPECT_EQ(ZRDecodeResponseBody("café", ""), "café") << "UTF-8 when none is named";
    EXPECT_EQ(ZRDecodeResponseBody("café", "x-unknown"), "café") << "UTF-8 when the name is unknown";
}

// For tests of the API object itself. They need no server: keychains, launcher and notifications
// are local, and the folder holds the keychain file of the restart test.
class OAuthAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VRSettings::Initialize();
        // A writable array and not a pointer to a literal, since mkdtemp replaces the six X
        // characters in place.
        char pattern[] = "/tmp/ravelmoor-oauthapi-XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        VRSettings::Shutdown();
    }
    // The secret is the same for every key, so two products made here differ in their consumer key
    // only.
    ZROAuthCredentialConcreteStore::Credentials product(const std::string& key)
    {
        return {{kZROAuthCredentialConsumerKey, key}, {kZROAuthCredentialConsumerSecret, "cs"}};
    }
    std::string m_folder;
};

TEST_F(OAuthAPITest, TokensSurviveARestartAndAChangedProductKeyDeletesThemFirst)
{
    // The three blocks below share this file. Each closes its API object and keychain at its end
    // before the next opens them again, which stands for a restart of the program.
    const std::string path = m_folder + "/keychain.sqlite";
    {
        auto keychain = platform::FileKeychain::open(path);
        ASSERT_TRUE(keychain);
        ZROAuthAPI api(product("ck"), "https://auth.ravelmoor.test/", "https://api.ravelmoor.test/v1/", *keychain);
        EXPECT_FALSE(api.isAuthenticated());
        api.setAccessTokenAndSecret("at", "as");
        // The token is looked for in the keychain only after the main loop has had a turn, so the
        // test does not ask for it to be stored during the setter.
        platform::RunLoop::main().pump();
        EXPECT_TRUE(api.isAuthenticated());
        // An entry is found by three parts: the host of the authentication URL, the host of the
        // API URL and the name of the credential. The consumer key is stored beside the tokens, so
        // that the next start can tell whether they belong to the same product.
        EXPECT_EQ(keychain->find({"auth.ravelmoor.test", "api.ravelmoor.test", "oauth_token_access"}), "at");
        EXPECT_EQ(keychain->find({"auth.ravelmoor.test", "api.ravelmoor.test", "kZROAuthCredentialConsumerKey"}), "ck");
    }
    struct stat status{};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask removes the bits for the file type. What remains must be read and write for the
    // owner and nothing for others, since the file holds tokens.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    {
        auto keychain = platform::FileKeychain::open(path);
        ZROAuthAPI api(product("ck"), "https://auth.ravelmoor.test/", "https://api.ravelmoor.test/v1/", *keychain);
        EXPECT_TRUE(api.isAuthenticated()) << "the token came back from the keychain file";
        EXPECT_EQ(api.getAccessToken(), "at");
        EXPECT_EQ(api.credentials()->accessTokenSecret(), "as");
        // The consumer secret and the token secret joined by '&'; it shows that the secret was
        // restored along with the token.
        EXPECT_EQ(api.credentials()->signingKey(), "cs&as");
    }
    {
        auto keychain = platform::FileKeychain::open(path);
        ZROAuthAPI api(product("another"), "https://auth.ravelmoor.test/", "https://api.ravelmoor.test/v1/", *keychain);
        EXPECT_FALSE(api.isAuthenticated()) << "another product key starts unauthenticated";
        // The old token must be gone from the file too, not just from memory, or going back to the
        // first key would bring it to life again.
        EXPECT_FALSE(keychain->find({"auth.ravelmoor.test", "api.ravelmoor.test", "oauth_token_access"}).has_value());
        EXPECT_EQ(keychain->find({"auth.ravelmoor.test", "api.ravelmoor.test", "kZROAuthCredentialConsumerKey"}), "another");
    }
}

TEST_F(OAuthAPITest, CredentialsAreRemovedLoadersAreMadeAndPagesOpened)
{
    // Keychain and launcher are declared before the API object that is given them, so they are
    // destroyed after it.
    platform::MemoryKeychain keychain;
    platform::RecordingLauncher launcher;
    // This constructor takes a single URL, which serves for authentication and API alike; the
    // keychain entries therefore name the same host twice, as the lookup below shows.
    ZROAuthAPI api(product("ck"), "https://api.ravelmoor.test/v1/", keychain, &launcher);
    EXPECT_EQ(api.credentials()->signatureMethod(), "HMAC-SHA1");
    api.setAccessTokenAndSecret("at", "as");
    platform::RunLoop::main().pump();
    api.removeAllCredentials();
    EXPECT_FALSE(api.isAuthenticated());
    EXPECT_FALSE(keychain.find({"api.ravelmoor.test", "api.ravelmoor.test", "oauth_token_access_secret"}).has_value());

    platform::Ref<ZROAuthAPIRequestLoader> made =
        api.createLoader(std::string("users/me"), api.baseURL(), {{"a", std::string("1")}}, "PUT", VRDelegate(), VRDelegate());
    ASSERT_TRUE(made);
    // A path without a leading slash is appended to the base URL and keeps its "v1/"; the "/root"
    // case below starts from the host and loses it.
    EXPECT_EQ(made->oauthRequest().url(), "https://api.ravelmoor.test/v1/users/me");
    EXPECT_EQ(made->oauthRequest().HTTPMethod(), "PUT");
    EXPECT_FALSE(made->isRunning());
    EXPECT_EQ(made->oauthRequest().parameters().size(), 5u) << "the own one and the client's four";
    EXPECT_EQ(api.createLoader(std::string("/root"), api.baseURL(), {}, "GET", VRDelegate(), VRDelegate())->oauthRequest().url(),
              "https://api.ravelmoor.test/root");
    EXPECT_FALSE(api.createLoader(std::nullopt, "https://api.ravelmoor.test", {}, "GET", VRDelegate(), VRDelegate()))
        << "no method and no path is a programming error, reported, not thrown";

    api.authenticationRequestForUserPermissionsConfirmationAtURL("https://api.ravelmoor.test/authorize?x=1");
    // The page goes to the launcher passed to the constructor, so the test sees the URL without
    // opening a browser.
    ASSERT_EQ(launcher.getOpened().size(), 1u);
    EXPECT_EQ(launcher.getOpened()[0], "https://api.ravelmoor.test/authorize?x=1");
}

TEST_F(OAuthAPITest, AnArrivingAccessTokenRecordsItsExpiryAndStartsTheRefreshTimer)
{
    platform::UserDefaults defaults;
    // install returns the defaults that were in place. They are put back at the end of the test,
    // because the installed object is a local variable that is about to be destroyed.
    platform::UserDefaults* previous = platform::UserDefaults::install(&defaults);
    platform::MemoryKeychain keychain;
    ZROAuthAPI api(product("ck"), "https://api.ravelmoor.test/v1/", keychain);
    // Read before the notification is posted, so it is a lower bound for the moment of arrival.
    // The clock's microseconds are turned into seconds and shifted to the same zero point as the
    // stored expiry date.
    const double before = static_cast<double>(platform::SystemClock::instance().wallMicros()) / 1e6 - 978'307'200.0;
    platform::Ref<platform::Dictionary> userInfo = platform::Dictionary::make();
    userInfo->setString("oauth_token", "at");
    userInfo->setString("oauth_token_secret", "as");
    userInfo->setString("oauth_session_handle", "sh");
    userInfo->setString("oauth_expires_in", "3600");
    // Posted by hand in place of a real token reply: the API object learns of new tokens from this
    // notification, so neither a server nor a loader is needed.
    platform::NotificationCenter::defaultCenter().post(ZROAuthNotificationAccessTokenReceived, nullptr, userInfo);
    platform::RunLoop::main().pump();
    const double expiry = defaults.doubleValue("ZROAuthAutomaticTokenRefreshLastExpiryDate").value();
    // Arrival plus the 3600 s from "oauth_expires_in". The upper bound allows 60 s for a slow
    // machine.
    EXPECT_GE(expiry, before + 3600);
    EXPECT_LT(expiry, before + 3600 + 60);
    EXPECT_EQ(keychain.find({"api.ravelmoor.test", "api.ravelmoor.test", "oauth_session_handle"}), "sh");
    // A timer id of 0 means that no refresh is planned.
    ASSERT_NE(api.refreshTimer(), 0u);
    EXPECT_TRUE(platform::RunLoop::main().isTimerActive(api.refreshTimer()));
    const platform::RunLoop::TimerId timer = api.refreshTimer();
    // The same token once more: the API must keep the timer it has, as a second one would lead to
    // two refreshes.
    platform::NotificationCenter::defaultCenter().post(ZROAuthNotificationAccessTokenReceived, nullptr, userInfo);
    platform::RunLoop::main().pump();
    EXPECT_EQ(api.refreshTimer(), timer) << "one refresh timer at most";
    platform::UserDefaults::install(previous);
}

} // namespace
