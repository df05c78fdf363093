// The login client against the stand-in service's login routes: a token from the login form,
// the session from the REST server (its signature checked with hashlib there) or from the
// service's proxy, a signed call on the session's secret, a bad signature answered with an
// error, and the translations loader and string uploader that nothing else starts.
#include "FBLink/FBNativeStringUploader.h"
#include "FBLink/FBRequest.h"
#include "FBLink/FBSession.h"
#include "FBLink/FBTranslationsLoader.h"
#include "FBLinkTestSupport.h"
#include "ServiceFixture.h"
#include "../../support/WaitUntil.h"

#include "runloop/RunLoop.h"

#include <gtest/gtest.h>

namespace {

using fbtest::RecordingDelegate;

class FBStandInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service object is shared between tests, so the reset comes before the login set-up;
        // the other way round it could wipe what this test has just configured.
        m_fixture.reset();
        m_fixture.loginService(R"({"applications": {"app-key": "app-secret"}, "uid": "1000123", "expires": 0})");
        const std::string service = m_fixture.url("/");
        std::string web = service;
        web.replace(web.find("127.0.0.1"), 9, "localhost");
        m_endpoints = {service, service, service, web};
        // The address of the member is handed over, so m_endpoints must stay alive until TearDown
        // installs null.
        FBEndpoints::install(&m_endpoints);
        m_pPreviousKeychain = platform::Keychain::install(&m_keychain);
        m_pPreviousDefaults = platform::UserDefaults::install(&m_defaults);
    }
    void TearDown() override
    {
        platform::UserDefaults::install(m_pPreviousDefaults);
        platform::Keychain::install(m_pPreviousKeychain);
        FBEndpoints::install(nullptr);
        // The cookie store is shared by the whole process; emptying it keeps the form's and the
        // proxy's cookies out of the next test's count.
        platform::CookieStore::shared().removeAll();
    }

    // Logs in through the form as the dialog's page does: the answer's auth_token.
    std::string loginToken()
    {
        platform::CookieStore::shared().setCookies({{"test_cookie", "1", "localhost", "/", false, false, std::nullopt}});
        platform::UrlRequest post;
        post.m_sMethod = "POST";
        post.m_sUrl = m_endpoints.webURL("login.php");
        post.setHeader("Content-Type", "application/x-www-form-urlencoded");
        post.setHeader("Cookie", "test_cookie=1");
        post.m_sBody = "email=player%40example.com&pass=secret&api_key=app-key&next=fbconnect%3A%2F%2Fsuccess";
        const platform::UrlResult result = platform::UrlLoader::forCurrentThread().sendSynchronous(post);
        // The redirect itself is the answer wanted here, because the token travels in its Location
        // header. Other outcomes give an empty string, which the callers assert against.
        if (!result.m_response || result.m_response->m_nStatus != 302 || !result.m_response->header("Location"))
            return "";
        const std::string location = *result.m_response->header("Location");
        const size_t at = location.find("auth_token=");
        return at == std::string::npos ? "" : location.substr(at + 11);
    }

    // Runs the main loop in short turns until two events are recorded, "loading" and then "load"
    // or "fail". Events add up in a recorder, so a second call needs a fresh one or the wait would
    // end at once.
    void wait(const RecordingDelegate& delegate)
    {
        testing_support::waitUntil([&] { return delegate.events.size() >= 2; },
                                   [] { platform::RunLoop::main().runFor(10'000); });
    }

    // Gives an empty string for a null result, for a result that is not a dictionary and for a
    // missing entry, so a wrong reply fails an expectation instead of crashing the test.
    static std::string field(const platform::Object* result, const char* name)
    {
        const auto* dictionary = dynamic_cast<const platform::Dictionary*>(result);
        const std::string* value = dictionary != nullptr ? dictionary->string(name) : nullptr;
        return value != nullptr ? *value : "";
    }

    vrtest::ServiceFixture& m_fixture = vrtest::ServiceFixture::shared();
    FBEndpoints m_endpoints;
    platform::MemoryKeychain m_keychain;
    platform::UserDefaults m_defaults;
    platform::Keychain* m_pPreviousKeychain = nullptr;
    platform::UserDefaults* m_pPreviousDefaults = nullptr;
};

// Two calls on one session: the first trades the form's token for a session, the second is made
// after begin() has given the session the returned key and secret.
TEST_F(FBStandInTest, ATokenBecomesASessionWhoseSecretSignsTheNextCall)
{
    const std::string token = loginToken();
    ASSERT_FALSE(token.empty());
    platform::Ref<FBSession> session = FBSession::sessionForApplicationWithSecret("app-key", "app-secret", nullptr);

    RecordingDelegate getSession;
    platform::Ref<FBRequest> request = FBRequest::requestWithSession(session.get(), &getSession);
    platform::Ref<platform::Dictionary> params = platform::Dictionary::make();
    params->setString("auth_token", token);
    params->setString("generate_session_secret", "1");
    request->call("facebook.auth.getSession", params.get());
    wait(getSession);
    ASSERT_EQ(getSession.events, (std::vector<std::string>{"loading", "load"}));
    EXPECT_EQ(field(getSession.result.get(), "uid"), "1000123");
    const std::string secret = field(getSession.result.get(), "secret");
    ASSERT_FALSE(secret.empty());
    // The user id repeats the "uid" given to the service in SetUp, and no expiry date is passed.
    session->begin(1000123, field(getSession.result.get(), "session_key"), secret, std::nullopt);

    RecordingDelegate call;
    request = FBRequest::requestWithSession(session.get(), &call);
    request->call("facebook.users.getLoggedInUser", nullptr);
    wait(call);
    ASSERT_EQ(call.events, (std::vector<std::string>{"loading", "load"}));
    // This method answers with a bare string, not a dictionary, so field() would return an empty
    // string here.
    const auto* text = dynamic_cast<const platform::String*>(call.result.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->value(), "1");

    const std::vector<vrtest::ServiceFixture::Request> seen = m_fixture.requests();
    ASSERT_GE(seen.size(), 2u);
    // Counting from the end picks the two REST calls whatever was recorded before them, such as
    // the login form's post.
    EXPECT_EQ(seen[seen.size() - 2].m_sVerdict, "rest_ok");
    EXPECT_EQ(seen.back().m_sVerdict, "rest_ok");
    session = nullptr;
}

// The service knows "app-secret" for this key while the client signs with another, so the
// signatures differ and the reply is an error.
TEST_F(FBStandInTest, AWrongSecretIsAnsweredWithAnErrorThatReachesTheDelegate)
{
    platform::Ref<FBSession> session = FBSession::sessionForApplicationWithSecret("app-key", "not-the-secret", nullptr);
    RecordingDelegate delegate;
    platform::Ref<FBRequest> request = FBRequest::requestWithSession(session.get(), &delegate);
    request->call("facebook.users.getInfo", nullptr);
    wait(delegate);
    ASSERT_EQ(delegate.events, (std::vector<std::string>{"loading", "fail"}));
    EXPECT_EQ(delegate.error->m_nCode, 104);
    EXPECT_EQ(delegate.error->m_sDescription, "Incorrect signature");
    // The error's domain is the host of the REST endpoint, not the localhost name used for the
    // login page.
    EXPECT_EQ(delegate.error->m_sDomain, "127.0.0.1");
    EXPECT_EQ(m_fixture.requests().back().m_sVerdict, "bad_sig");
}

// The session is made with the proxy's address in place of an application secret, and the request
// is posted to that address instead of naming a REST method.
TEST_F(FBStandInTest, TheServicesProxyTurnsATokenIntoASessionWithASecret)
{
    const std::string token = loginToken();
    ASSERT_FALSE(token.empty());
    const std::string proxy = m_fixture.url("/fbconnect/get_session");
    platform::Ref<FBSession> session = FBSession::sessionForApplication("app-key", proxy, nullptr);
    RecordingDelegate delegate;
    platform::Ref<FBRequest> request = FBRequest::requestWithSession(session.get(), &delegate);
    platform::Ref<platform::Dictionary> params = platform::Dictionary::make();
    params->setString("auth_token", token);
    params->setString("generate_session_secret", "1");
    request->post(proxy, params.get());
    wait(delegate);
    ASSERT_EQ(delegate.events, (std::vector<std::string>{"loading", "load"}));
    EXPECT_EQ(field(delegate.result.get(), "uid"), "1000123");
    EXPECT_FALSE(field(delegate.result.get(), "secret").empty());
    EXPECT_EQ(m_fixture.requests().back().m_sVerdict, "proxy");
    // The service's cookie from the reply is kept for its host, as the platform's connections do.
    EXPECT_EQ(platform::CookieStore::shared().countCookies(m_fixture.url("/")), 1u);
}

// Records both outcomes so that the wait below also ends on a failure, which the assertion then
// reports.
class TranslationsRecorder final : public FBTranslationsLoaderDelegate {
public:
    void translationsDidLoad() override { m_bLoaded = true; }
    void translationsDidFailWithError(const FBError&) override { m_bFailed = true; }
    bool m_bLoaded = false;
    bool m_bFailed = false;
};

TEST_F(FBStandInTest, TranslationsLoadForAKnownLocaleAndAnswerByStringAndComment)
{
    platform::Ref<FBSession> session = FBSession::sessionForApplicationWithSecret("app-key", "app-secret", nullptr);
    FBTranslationsLoader& loader = FBTranslationsLoader::shared();
    // The loader is shared, so translations left from earlier use must go first; otherwise the
    // lookup that expects "not loaded" would find them.
    loader.forgetTranslations();
    loader.setLocaleTable(FBTranslationsLoader::parseLocaleTable(
        "<plist><dict><key>de_DE</key><string>de_DE</string><key>en_US</key><string>en_US</string></dict></plist>"));
    EXPECT_EQ(loader.stringWithString("Play", "button").m_exception->m_sName, "TranslationsNotLoadedException");
    // Still nothing is loaded here, yet the missing string is what gets reported: that check comes
    // before the one for loaded translations.
    EXPECT_EQ(loader.stringWithString(std::nullopt, "button").m_exception->m_sName, "NilArgumentException");
    EXPECT_EQ(loader.loadTranslationsForLocale("xx_XX", session.get(), nullptr)->m_sName, "NoLocaleException");
    EXPECT_EQ(loader.loadTranslationsForLocale("", session.get(), nullptr)->m_sName, "NoLocaleException");

    TranslationsRecorder recorder;
    // An empty return means the locale was accepted; the outcome arrives later through the
    // recorder while the main loop runs.
    EXPECT_FALSE(loader.loadTranslationsForLocale("de_DE", session.get(), &recorder).has_value());
    testing_support::waitUntil([&] { return recorder.m_bLoaded || recorder.m_bFailed; },
                               [] { platform::RunLoop::main().runFor(10'000); });
    ASSERT_TRUE(recorder.m_bLoaded);
    EXPECT_EQ(loader.stringWithString("Play", "button").m_sText, "Spielen");
    // The comment is part of the key: "Quit" is translated under "menu", but under "button" the
    // text comes back unchanged.
    EXPECT_EQ(loader.stringWithString("Quit", "menu").m_sText, "Beenden");
    EXPECT_EQ(loader.stringWithString("Quit", "button").m_sText, "Quit");  // no such translation
}

TEST_F(FBStandInTest, TheUploaderWaitsForTheWorkersReplyAndKeepsItsNumber)
{
    platform::Ref<FBSession> session = FBSession::sessionForApplicationWithSecret("app-key", "app-secret", nullptr);
    FBNativeStringUploader uploader(session.get());
    // A std::map iterates in key order, so "Play" comes before "Say" and the expected text is
    // stable. The second pair has a quote and a line break, which must come out escaped.
    const std::map<std::string, std::string> strings = {{"Play", "button"}, {"Say \"hi\"", "a quote\nand a line"}};
    EXPECT_EQ(FBNativeStringUploader::nativeStringsText(strings),
              R"([{"text" : "Play", "description" : "button"}, {"text" : "Say \"hi\"", "description" : "a quote\nand a line"}])");
    FBError error;
    // The call returns the result directly, without the test running the main loop; two strings
    // give 2. Failures give -1, with the reason in the error or the exception.
    EXPECT_EQ(uploader.uploadStringSet(&strings, &error), 2);
    FBException raised;
    EXPECT_EQ(uploader.uploadStringSet(nullptr, &error, &raised), -1);
    EXPECT_EQ(raised.m_sName, "NilDictionaryException");

    platform::Ref<FBSession> wrong = FBSession::sessionForApplicationWithSecret("app-key", "wrong", nullptr);
    FBNativeStringUploader refused(wrong.get());
    // A wrong secret ends in the same code, 104, as the signature failure of an ordinary call.
    EXPECT_EQ(refused.uploadStringSet(&strings, &error), -1);
    EXPECT_EQ(error.m_nCode, 104);
}

} // namespace
