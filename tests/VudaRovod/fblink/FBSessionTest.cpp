// The session: the throttle on a virtual clock, a held-back request cancelled, the saved record
// (its secret in the keychain), resume, expiry and logout with the login host's cookies.
#include "FBLinkTestSupport.h"

#include "objects/ClassRegistry.h"

#include "kvstore/MemoryKeyValueStore.h"

#include <gtest/gtest.h>

namespace {

using fbtest::Environment;
using fbtest::RecordingDelegate;
using fbtest::SessionRecorder;

// Must match the 1,700,000,000,000,000 microseconds Environment gives its clock: the expiry cases
// set dates one second before it and exactly on it, and would change meaning if the two drifted
// apart.
constexpr double kNow = 1'700'000'000;  // the environment's wall clock, seconds since 1970

// Makes a call without parameters through the session's throttle. Whether it went out or waits
// shows in isQueued, and the caller keeps the returned reference for as long as it needs the
// request.
platform::Ref<FBRequest> send(FBSession& session, FBRequestDelegate* delegate, const std::string& method)
{
    platform::Ref<FBRequest> request = FBRequest::requestWithSession(&session, delegate);
    request->call(method, nullptr);
    return request;
}

// Lists what reached the loader, in sending order, by reading the method field out of each
// multipart body. From name="method", an empty line and m.one it takes the text up to the next
// carriage return, m.one. A request without that field, such as a GET, is listed by its URL.
std::vector<std::string> sentMethods(const platform::FakeUrlLoader& urls)
{
    std::vector<std::string> methods;
    for (const platform::UrlRequest& request : urls.requests()) {
        const std::string field = "name=\"method\"\r\n\r\n";
        const size_t at = request.m_sBody.find(field);
        if (at == std::string::npos) {
            methods.push_back(request.m_sUrl);
            continue;
        }
        const size_t start = at + field.size();
        methods.push_back(request.m_sBody.substr(start, request.m_sBody.find('\r', start) - start));
    }
    return methods;
}

// Pins the throttle: a burst starts with its first call, takes three calls, and ends two seconds
// after that first call.
TEST(FBSessionTest, TheFourthOfFourCallsInTwoSecondsWaitsUntilTwoSecondsAfterTheFirst)
{
    Environment environment;
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", "app", std::nullopt, environment.m_loop);
    std::vector<platform::Ref<FBRequest>> requests;
    requests.push_back(send(*session, nullptr, "m.one"));
    environment.advance(500);
    requests.push_back(send(*session, nullptr, "m.two"));
    requests.push_back(send(*session, nullptr, "m.three"));
    environment.advance(500);
    requests.push_back(send(*session, nullptr, "m.four"));
    requests.push_back(send(*session, nullptr, "m.five"));
    // At 1.0 s the burst that began at 0 is full, so the fourth and fifth calls wait although the
    // last one sent was half a second ago.
    EXPECT_EQ(sentMethods(environment.m_urls), (std::vector<std::string>{"m.one", "m.two", "m.three"}));
    EXPECT_EQ(session->queuedRequests(), 2u);

    // 500 + 500 + 999 milliseconds, one short of the end of the burst.
    environment.advance(999);  // 1.999 s after the first
    EXPECT_EQ(environment.m_urls.requests().size(), 3u);
    environment.advance(1);    // 2 s: the held-back ones go, in order, as a new burst
    // The window is fixed, not sliding. Calls two and three are just 1.5 s old here, so a sliding
    // limit of three would release one request, not both.
    EXPECT_EQ(sentMethods(environment.m_urls), (std::vector<std::string>{"m.one", "m.two", "m.three", "m.four", "m.five"}));
    EXPECT_EQ(session->queuedRequests(), 0u);

    // The new burst began at 2 s with two calls: one more goes at once, the next waits for 4 s.
    requests.push_back(send(*session, nullptr, "m.six"));
    // Four, five and six fill the burst begun at 2 s. This call is its fourth and has to wait.
    requests.push_back(send(*session, nullptr, "m.seven"));
    EXPECT_EQ(environment.m_urls.requests().size(), 6u);
    // Reaches 3.999 s; the next millisecond makes it 4 s, two seconds after m.four went.
    environment.advance(1999);
    EXPECT_EQ(environment.m_urls.requests().size(), 6u);
    environment.advance(1);
    EXPECT_EQ(sentMethods(environment.m_urls).back(), "m.seven");
}

// Covers the two ways a held-back request can end unsent: its own cancel, and the end of the
// session that queues it.
TEST(FBSessionTest, CancellingAHeldBackRequestTakesItOutOfTheQueue)
{
    Environment environment;
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", "app", std::nullopt, environment.m_loop);
    std::vector<platform::Ref<FBRequest>> requests;
    for (const char* method : {"m.1", "m.2", "m.3"})
        requests.push_back(send(*session, nullptr, method));
    {
        // A dialog whose request waits in the queue goes away: it cancels, and is never called again.
        auto gone = std::make_unique<RecordingDelegate>();
        platform::Ref<FBRequest> held = send(*session, gone.get(), "m.held");
        EXPECT_TRUE(held->isQueued());
        // Unlike a cancel during loading, this gives no loading event first, since that one comes
        // when the request is sent.
        held->cancel();
        EXPECT_EQ(gone->events, (std::vector<std::string>{"cancelled"}));
        EXPECT_FALSE(held->isQueued());
    }
    RecordingDelegate kept;
    platform::Ref<FBRequest> next = send(*session, &kept, "m.next");
    environment.advance(2000);
    // The delegate of m.held has been destroyed by now. Had the request stayed queued, this flush
    // would have sent it and called a dead object.
    EXPECT_EQ(sentMethods(environment.m_urls), (std::vector<std::string>{"m.1", "m.2", "m.3", "m.next"}));
    EXPECT_EQ(kept.events.front(), "loading");

    // A session freed with requests still held back leaves them unsent and harmless (m.next
    // began a new burst: two more go at once).
    for (const char* method : {"m.a", "m.b"})
        requests.push_back(send(*session, nullptr, method));
    platform::Ref<FBRequest> orphan = send(*session, nullptr, "m.orphan");
    EXPECT_TRUE(orphan->isQueued());
    // Drops the last reference to the session while requests are still held in this test. The
    // session has to release its queue as it goes, or orphan would keep pointing at it.
    session = nullptr;
    EXPECT_FALSE(orphan->isQueued());
    orphan->cancel();
    // Goes past the moment the burst would have ended, so a timer left behind by the freed session
    // would show itself here.
    environment.advance(3000);
    EXPECT_EQ(sentMethods(environment.m_urls).back(), "m.b");
}

TEST(FBSessionTest, ASavedSessionResumesWithItsSecretFromTheKeychain)
{
    Environment environment;
    {
        // This session is freed at the end of the block without a logout, so what resume finds
        // later can come from the saved record alone.
        platform::Ref<FBSession> first = platform::makeRef<FBSession>("k", std::nullopt, "http://p/", environment.m_loop);
        // An expiry far in the future that single precision could not hold to the second.
        first->begin(100001234567ull, "session-key", "session-secret", kNow + 86400 * 365 + 7.0);
    }
    platform::UserDefaults& defaults = environment.m_defaults;
    // The id is above 4,294,967,295, so it would be cut if any step kept it in 32 bits.
    EXPECT_EQ(defaults.integer("FBUserId"), 100001234567);
    EXPECT_EQ(defaults.string("FBSessionKey"), "session-key");
    EXPECT_FALSE(defaults.object("FBSessionSecret").value().has_value());  // never in the plain defaults
    EXPECT_EQ(environment.m_keychain.find({"FBLink", "", "FBSessionSecret"}), "session-secret");

    SessionRecorder recorder;
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", std::nullopt, "http://p/", environment.m_loop);
    session->addDelegate(&recorder);
    ASSERT_TRUE(session->resume());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"login 100001234567"}));
    EXPECT_TRUE(session->isConnected());
    EXPECT_EQ(session->sessionKey(), "session-key");
    EXPECT_EQ(session->sessionSecret(), "session-secret");
    ASSERT_TRUE(session->expirationDate().has_value());
    EXPECT_EQ(*session->expirationDate(), kNow + 86400 * 365 + 7.0);
}

// Writes the record by hand with the secret in the plain defaults. resume has to use that secret
// and also move it, leaving no copy behind.
TEST(FBSessionTest, ASecretKeptInTheDefaultsByAnOlderClientMovesToTheKeychain)
{
    Environment environment;
    environment.m_defaults.setInteger("FBUserId", 5);
    environment.m_defaults.setString("FBSessionKey", "sk");
    environment.m_defaults.setString("FBSessionSecret", "old-secret");
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", std::nullopt, "http://p/", environment.m_loop);
    ASSERT_TRUE(session->resume());
    EXPECT_EQ(session->sessionSecret(), "old-secret");
    // The answer has two layers: the outer one says whether the read worked, the inner one whether
    // an entry exists. An empty inner layer proves the secret is gone.
    EXPECT_FALSE(environment.m_defaults.object("FBSessionSecret").value().has_value());
    EXPECT_EQ(environment.m_keychain.find({"FBLink", "", "FBSessionSecret"}), "old-secret");
}

// A saved session part of which could not be read is not resumed: resumed, an older client's record
// would be saved back whole (its secret moved to the keychain) with nothing where the part that
// could not be read stands. Nothing is written, nothing told to the delegates.
TEST(FBSessionTest, ASessionPartOfWhichCouldNotBeReadIsNotResumedNorSavedBack)
{
    Environment environment;
    platform::MemoryKeyValueStore store;
    platform::UserDefaults defaults(store);
    // Replaces the environment's defaults with ones over a store whose reads can be made to fail.
    platform::UserDefaults* pPrevious = platform::UserDefaults::install(&defaults);
    defaults.setInteger("FBUserId", 5);
    defaults.setString("FBSessionKey", "sk");
    defaults.setString("FBSessionSecret", "old-secret");
    // Taken after the record is written and before the failing resume, so the comparison below
    // catches an added, changed or removed entry.
    const auto before = store.entries();
    // One key fails and the rest still read. The store's keys carry the userdefault prefix, which
    // the calls on defaults leave off.
    store.setFailReadsOf([](const std::string& key) { return key == "userdefault.FBSessionKey"; });
    SessionRecorder recorder;
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", std::nullopt, "http://p/", environment.m_loop);
    session->addDelegate(&recorder);
    EXPECT_FALSE(session->resume());
    EXPECT_FALSE(session->isConnected());
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(store.entries(), before);
    EXPECT_FALSE(environment.m_keychain.find({"FBLink", "", "FBSessionSecret"}).has_value());
    // The local defaults die with this test, so the environment's are put back while both still
    // exist.
    platform::UserDefaults::install(pPrevious);
}

// One session writes records with begin and a second one tries to resume them, so the result rests
// on the saved data and not on state in memory.
TEST(FBSessionTest, NoSavedSessionOrAnExpiredOneIsNotResumedAndTheExpiredRecordGoes)
{
    Environment environment;
    SessionRecorder recorder;
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", std::nullopt, "http://p/", environment.m_loop);
    session->addDelegate(&recorder);
    EXPECT_FALSE(session->resume());

    // begin saves the record even though its expiry has passed; the check is made on resume.
    session->begin(9, "sk", "secret", kNow - 1);
    platform::Ref<FBSession> later = platform::makeRef<FBSession>("k", std::nullopt, "http://p/", environment.m_loop);
    later->addDelegate(&recorder);
    EXPECT_FALSE(later->resume());
    // Both sessions report to this recorder, so it also shows that begin tells the delegates
    // nothing.
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(later->isConnected());
    EXPECT_FALSE(environment.m_defaults.object("FBUserId").value().has_value());
    EXPECT_FALSE(environment.m_defaults.object("FBSessionKey").value().has_value());
    EXPECT_FALSE(environment.m_defaults.object("FBSessionExpires").value().has_value());
    EXPECT_FALSE(environment.m_keychain.find({"FBLink", "", "FBSessionSecret"}).has_value());

    // Expiring exactly now is expired; a session without expiry never is.
    session->begin(9, "sk", std::nullopt, kNow);
    EXPECT_FALSE(later->resume());
    session->begin(9, "sk", std::nullopt, std::nullopt);
    EXPECT_TRUE(later->resume());
    EXPECT_FALSE(later->expirationDate().has_value());
}

// Checks the order of logout: the delegates hear the id before the session is cleared, and again
// once it is gone.
TEST(FBSessionTest, LogoutTellsTheDelegatesRemovesTheRecordAndOnlyTheLoginHostsCookies)
{
    Environment environment;
    platform::CookieStore& cookies = platform::CookieStore::shared();
    // Two paths on the login host, and one cookie each on a foreign host and on the API host,
    // which shares the login host's domain but must keep its cookies.
    cookies.storeFromResponse({{"Set-Cookie", "c_user=7; Path=/"}, {"Set-Cookie", "xs=1; Path=/connect"}},
                              "http://www.fblink.example/login.php");
    cookies.storeFromResponse({{"Set-Cookie", "vr_pages=1; Path=/"}}, "http://api.vudarovod.example/pages/x");
    cookies.storeFromResponse({{"Set-Cookie", "api=1; Path=/"}}, "http://api.fblink.example/");

    SessionRecorder recorder;
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", std::nullopt, "http://p/", environment.m_loop);
    session->addDelegate(&recorder);
    session->begin(7, "sk", "secret", std::nullopt);
    session->logout();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"will logout 7", "did logout"}));
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(session->uid(), 0u);
    EXPECT_FALSE(environment.m_defaults.object("FBUserId").value().has_value());
    EXPECT_FALSE(environment.m_keychain.find({"FBLink", "", "FBSessionSecret"}).has_value());
    // A URL under /connect matches both cookie paths, so this one question covers the two login
    // cookies.
    EXPECT_FALSE(cookies.hasCookies("http://www.fblink.example/connect/x"));
    EXPECT_TRUE(cookies.hasCookies("http://api.vudarovod.example/pages/x"));
    EXPECT_TRUE(cookies.hasCookies("http://api.fblink.example/"));

    // Without a session nobody is told, the cookies still go; cancelLogin tells of no login.
    recorder.events.clear();
    cookies.storeFromResponse({{"Set-Cookie", "c_user=7; Path=/"}}, "http://www.fblink.example/login.php");
    session->logout();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(cookies.hasCookies("http://www.fblink.example/"));
    session->cancelLogin();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"not login"}));
}

// The shared session is one pointer for the whole process, so the first check also needs the
// sessions of earlier tests to be freed.
TEST(FBSessionTest, TheFirstSessionIsSharedAndTheClientLogsItOutByName)
{
    Environment environment;
    ASSERT_EQ(FBSession::session(), nullptr);
    SessionRecorder recorder;
    platform::Ref<FBSession> first = platform::makeRef<FBSession>("k", std::nullopt, "http://p/", environment.m_loop);
    platform::Ref<FBSession> second = platform::makeRef<FBSession>("k", std::nullopt, "http://p/", environment.m_loop);
    EXPECT_EQ(FBSession::session(), first.get());
    first->addDelegate(&recorder);
    first->begin(3, "sk", std::nullopt, std::nullopt);

    const platform::ClassInfo* cls = platform::ClassRegistry::instance().find("FBSession");
    ASSERT_NE(cls, nullptr);
    // Reaches the session and its logout by name alone, through the class registry and perform, as
    // code without the C++ type would.
    platform::Ref<platform::Object> shared = cls->performClassAction(platform::Selector::named("session"));
    ASSERT_EQ(shared.get(), first.get());
    shared->perform("logout");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"will logout 3", "did logout"}));
    // This reference keeps the session alive too; unless it is dropped, clearing first would not
    // free it.
    shared = nullptr;

    // second is still alive but does not move up into the shared place.
    first = nullptr;  // the shared session freed: none is shared
    EXPECT_EQ(FBSession::session(), nullptr);
    EXPECT_EQ(cls->performClassAction(platform::Selector::named("session")).get(), nullptr);
}

} // namespace
