// URL loading against a local HTTP server started by each test on 127.0.0.1: statuses, redirects
// left unfollowed, Basic challenges answered once, time-outs on the virtual clock, refused
// connections, cancellation, synchronous sends; and the scripted fake.
#include "TestHttpServer.h"
#include "url/CurlUrlLoader.h"
#include "url/FakeUrlLoader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace platform;
using testing_support::TestHttpServer;

namespace {

// The servers of these tests are local: a proxy from the environment must not come between.
const bool g_bProxiesCleared = [] {
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    return true;
}();

// Records everything a connection reports, as a transcript.
class Recorder : public UrlConnectionDelegate {
public:
    void didReceiveResponse(UrlConnection&, const UrlResponse& response) override
    {
        m_responses.push_back(response);
        m_sBody.clear();
        m_sLog += "response " + std::to_string(response.m_nStatus) + "; ";
    }
    void didReceiveData(UrlConnection&, std::string_view bytes) override { m_sBody.append(bytes); }
    void didFinishLoading(UrlConnection&) override
    {
        m_sLog += "finished; ";
        m_bDone = true;
    }
    void didFail(UrlConnection&, const UrlError& error) override
    {
        m_error = error;
        m_sLog += "failed " + std::to_string(error.m_nCode) + "; ";
        m_bDone = true;
    }
    std::optional<UrlCredential> credentialForChallenge(UrlConnection&, const AuthChallenge& challenge) override
    {
        ++m_nChallenges;
        m_lastChallenge = challenge;
        return m_credential;
    }

    std::vector<UrlResponse> m_responses;
    std::string m_sBody;
    std::string m_sLog;
    std::optional<UrlError> m_error;
    std::optional<UrlCredential> m_credential;  // given to a challenge
    int m_nChallenges = 0;
    AuthChallenge m_lastChallenge;
    bool m_bDone = false;
};

// Runs the loop until the recorder is done, or five seconds of real time have passed.
void runUntilDone(RunLoop& loop, const Recorder& recorder)
{
    for (int slice = 0; slice < 500 && !recorder.m_bDone; ++slice)
        loop.runFor(10'000);
}

int closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);  // nobody listens there now
    return ntohs(address.sin_port);
}

struct UrlLoaderTest : ::testing::Test {
    TestHttpServer m_server;
    RunLoop m_loop;
    CurlUrlLoader m_loader{m_loop};

    UrlRequest get(const std::string& path) const
    {
        UrlRequest request;
        request.m_sUrl = m_server.url(path);
        return request;
    }
};

} // namespace

TEST_F(UrlLoaderTest, StatusCodesArriveWithTheirBodiesAndEndInFinish)
{
    struct Case {
        int status;
        const char* body;
    };
    const Case cases[] = {{200, "status 200"}, {201, "status 201"}, {204, ""}, {403, "status 403"}, {404, "status 404"}, {500, "status 500"}};
    for (const Case& c : cases) {
        Recorder recorder;
        auto connection = m_loader.start(get("/status/" + std::to_string(c.status)), recorder);
        runUntilDone(m_loop, recorder);
        EXPECT_EQ(recorder.m_sLog, "response " + std::to_string(c.status) + "; finished; ");
        EXPECT_EQ(recorder.m_sBody, c.body);
        ASSERT_EQ(recorder.m_responses.size(), 1u);
        EXPECT_EQ(recorder.m_responses[0].m_sUrl, m_server.url("/status/" + std::to_string(c.status)));
        EXPECT_FALSE(connection->isRunning());
    }
    EXPECT_EQ(m_loader.runningCount(), 0u);
}

TEST_F(UrlLoaderTest, ResponseHeadersAndTheirCharsetAreReadable)
{
    Recorder recorder;
    auto connection = m_loader.start(get("/status/200"), recorder);
    runUntilDone(m_loop, recorder);
    ASSERT_EQ(recorder.m_responses.size(), 1u);
    const UrlResponse& response = recorder.m_responses[0];
    EXPECT_EQ(response.m_sStatusLine, "HTTP/1.1 200 Test");
    ASSERT_NE(response.header("content-type"), nullptr);
    EXPECT_EQ(response.textEncodingName(), "iso-8859-1");
    EXPECT_EQ(response.expectedContentLength(), 10);
}

TEST_F(UrlLoaderTest, RedirectIsDeliveredAndNotFollowed)
{
    Recorder recorder;
    auto connection = m_loader.start(get("/redirect"), recorder);
    runUntilDone(m_loop, recorder);
    EXPECT_EQ(recorder.m_sLog, "response 302; finished; ");
    ASSERT_EQ(recorder.m_responses.size(), 1u);
    ASSERT_NE(recorder.m_responses[0].header("Location"), nullptr);
    EXPECT_EQ(*recorder.m_responses[0].header("Location"), "/status/200");
    EXPECT_EQ(recorder.m_sBody, "moved");
    EXPECT_EQ(m_server.hits("/status/200"), 0);
}

TEST_F(UrlLoaderTest, BasicChallengeIsOfferedOnceAndAnsweredWithTheCredential)
{
    struct Case {
        const char* name;
        std::optional<UrlCredential> credential;
        const char* log;
        const char* body;
        int serverHits;
    };
    const Case cases[] = {
        {"right credential", UrlCredential{"user", "pass"}, "response 200; finished; ", "welcome", 2},
        {"wrong credential", UrlCredential{"user", "nope"}, "response 401; finished; ", "denied", 2},
        {"no credential", std::nullopt, "response 401; finished; ", "denied", 1},
    };
    int expectedHits = 0;
    for (const Case& c : cases) {
        Recorder recorder;
        recorder.m_credential = c.credential;
        auto connection = m_loader.start(get("/basic"), recorder);
        runUntilDone(m_loop, recorder);
        EXPECT_EQ(recorder.m_nChallenges, 1) << c.name;
        EXPECT_EQ(recorder.m_lastChallenge.m_sRealm, "ravelmoor") << c.name;
        EXPECT_EQ(recorder.m_lastChallenge.m_sHost, "127.0.0.1") << c.name;
        EXPECT_EQ(recorder.m_sLog, c.log) << c.name;
        EXPECT_EQ(recorder.m_sBody, c.body) << c.name;
        expectedHits += c.serverHits;
        EXPECT_EQ(m_server.hits("/basic"), expectedHits) << c.name;
    }
    const auto sent = m_server.authorizations("/basic");
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], "") << "nothing is sent before the challenge";
    EXPECT_EQ(sent[1], "Basic dXNlcjpwYXNz");
}

TEST_F(UrlLoaderTest, MethodBodyAndHeadersReachTheServer)
{
    const char* methods[] = {"POST", "PUT", "DELETE"};
    for (const char* method : methods) {
        Recorder recorder;
        UrlRequest request = get("/echo");
        request.m_sMethod = method;
        request.m_sBody = std::string("a=1&b=") + method;
        request.setHeader("X-Test", "first");
        request.setHeader("x-test", "replaced");
        auto connection = m_loader.start(request, recorder);
        runUntilDone(m_loop, recorder);
        EXPECT_EQ(recorder.m_sBody, std::string(method) + "\na=1&b=" + method + "\nreplaced");
    }
}

TEST_F(UrlLoaderTest, LargeBodyArrivesWholeAndInOrder)
{
    Recorder recorder;
    auto connection = m_loader.start(get("/big"), recorder);
    runUntilDone(m_loop, recorder);
    ASSERT_EQ(recorder.m_sBody.size(), 200000u);
    for (size_t i = 0; i < recorder.m_sBody.size(); i += 4999)
        ASSERT_EQ(recorder.m_sBody[i], static_cast<char>('a' + i % 26)) << i;
}

TEST(UrlLoaderErrors, RefusedConnectionAndForeignSchemesGiveTheirErrorCodes)
{
    RunLoop loop;
    CurlUrlLoader loader(loop);
    struct Case {
        std::string url;
        UrlErrorCode code;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/", UrlErrorCode::CannotConnectToHost},
        {"ftp://127.0.0.1/file", UrlErrorCode::UnsupportedUrl},
        {"http://[::1", UrlErrorCode::BadUrl},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        UrlRequest request;
        request.m_sUrl = c.url;
        auto connection = loader.start(request, recorder);
        EXPECT_FALSE(recorder.m_bDone) << "nothing is reported before start returns";
        runUntilDone(loop, recorder);
        ASSERT_TRUE(recorder.m_error.has_value()) << c.url;
        EXPECT_EQ(recorder.m_error->code(), c.code) << c.url << ": " << recorder.m_error->m_sDescription;
        EXPECT_EQ(recorder.m_error->m_sDomain, UrlError::kDomain);
        EXPECT_TRUE(recorder.m_responses.empty());
    }
}

TEST(UrlLoaderTimeout, SilentServerTimesOutOnTheVirtualClock)
{
    TestHttpServer server;
    FakeClock clock;
    RunLoop loop(clock);
    CurlUrlLoader loader(loop);
    Recorder recorder;
    UrlRequest request;
    request.m_sUrl = server.url("/silent");
    request.m_nTimeoutMicros = 10'000'000;
    auto connection = loader.start(request, recorder);
    for (int slice = 0; slice < 500 && server.hits("/silent") == 0; ++slice)
        loop.runFor(10'000);
    ASSERT_EQ(server.hits("/silent"), 1);

    clock.advanceMillis(9'999);
    loop.runFor(20'000);
    EXPECT_FALSE(recorder.m_bDone) << "one millisecond early";
    clock.advanceMillis(1);
    loop.runFor(20'000);
    EXPECT_EQ(recorder.m_sLog, "failed -1001; ");
    EXPECT_FALSE(connection->isRunning());
}

TEST_F(UrlLoaderTest, CancelledConnectionReportsNothingEvenWhenTheReplyArrives)
{
    Recorder cancelled, other;
    auto first = m_loader.start(get("/big"), cancelled);
    auto second = m_loader.start(get("/status/200"), other);
    first->cancel();
    first->cancel();
    runUntilDone(m_loop, other);
    m_loop.runFor(50'000);
    EXPECT_EQ(cancelled.m_sLog, "");
    EXPECT_EQ(other.m_sLog, "response 200; finished; ");
    EXPECT_EQ(m_loader.runningCount(), 0u);
}

TEST_F(UrlLoaderTest, DelegateMayDestroyItsConnectionFromInsideACallback)
{
    struct Dropper : Recorder {
        std::unique_ptr<UrlConnection> m_pConnection;
        void didReceiveResponse(UrlConnection& connection, const UrlResponse& response) override
        {
            Recorder::didReceiveResponse(connection, response);
            m_pConnection.reset();
            m_bDone = true;
        }
    } dropper;
    dropper.m_pConnection = m_loader.start(get("/big"), dropper);
    runUntilDone(m_loop, dropper);
    m_loop.runFor(50'000);
    EXPECT_EQ(dropper.m_sLog, "response 200; ");
    EXPECT_EQ(dropper.m_sBody, "");
    EXPECT_EQ(m_loader.runningCount(), 0u);
}

TEST_F(UrlLoaderTest, SynchronousSendReturnsTheReplyOrTheError)
{
    UrlResult ok = m_loader.sendSynchronous(get("/status/201"));
    ASSERT_TRUE(ok.m_response.has_value());
    EXPECT_FALSE(ok.m_error.has_value());
    EXPECT_EQ(ok.m_response->m_nStatus, 201);
    EXPECT_EQ(ok.m_sBody, "status 201");

    UrlResult challenged = m_loader.sendSynchronous(get("/basic"));
    ASSERT_TRUE(challenged.m_response.has_value());
    EXPECT_EQ(challenged.m_response->m_nStatus, 401);
    EXPECT_EQ(challenged.m_sBody, "denied");

    UrlRequest refused;
    refused.m_sUrl = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    UrlResult failed = m_loader.sendSynchronous(refused);
    ASSERT_TRUE(failed.m_error.has_value());
    EXPECT_EQ(failed.m_error->code(), UrlErrorCode::CannotConnectToHost);
    EXPECT_FALSE(failed.m_response.has_value());
}

TEST(UrlResponseHeaders, CharsetIsFoundInAnyFormOfContentType)
{
    struct Case {
        const char* contentType;
        const char* expected;
    };
    const Case cases[] = {
        {"text/xml; charset=UTF-8", "utf-8"},
        {"text/xml;charset=\"ISO-8859-1\"", "iso-8859-1"},
        {"text/html; boundary=x; CHARSET = us-ascii ", "us-ascii"},
        {"application/octet-stream", ""},
        {"text/plain; charset=", ""},
    };
    for (const Case& c : cases) {
        UrlResponse response;
        response.m_headers.emplace_back("Content-Type", c.contentType);
        EXPECT_EQ(response.textEncodingName(), c.expected) << c.contentType;
    }
    UrlResponse noLength;
    noLength.m_headers.emplace_back("Content-Length", "12abc");
    EXPECT_EQ(noLength.expectedContentLength(), -1);
}

TEST(FakeUrlLoader, RepliesFromTheScriptAsksForCredentialsAndRecordsRequests)
{
    FakeClock clock;
    RunLoop loop(clock);
    FakeUrlLoader loader(loop);
    FakeUrlLoader::Reply secret;
    secret.m_sBody = "<ok/>";
    secret.m_requiredCredential = UrlCredential{"user", "pass"};
    loader.setReply("https://api.test/secret", secret);
    FakeUrlLoader::Reply offline;
    offline.m_error = UrlError::make(UrlErrorCode::NotConnectedToInternet);
    loader.setReply("https://api.test/offline", offline);

    struct Case {
        const char* url;
        std::optional<UrlCredential> credential;
        const char* log;
    };
    const Case cases[] = {
        {"https://api.test/secret", UrlCredential{"user", "pass"}, "response 200; finished; "},
        {"https://api.test/secret", std::nullopt, "response 401; finished; "},
        {"https://api.test/offline", std::nullopt, "failed -1009; "},
        {"https://api.test/unknown", std::nullopt, "response 404; finished; "},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        recorder.m_credential = c.credential;
        UrlRequest request;
        request.m_sUrl = c.url;
        auto connection = loader.start(request, recorder);
        EXPECT_EQ(recorder.m_sLog, "");
        loop.pump();
        EXPECT_EQ(recorder.m_sLog, c.log) << c.url;
    }
    ASSERT_EQ(loader.requests().size(), 4u);
    EXPECT_EQ(loader.requests()[2].m_sUrl, "https://api.test/offline");

    Recorder dropped;
    UrlRequest request;
    request.m_sUrl = "https://api.test/secret";
    loader.start(request, dropped).reset();
    loop.pump();
    EXPECT_EQ(dropped.m_sLog, "");
}

namespace {

// A certificate authority and a server certificate for 127.0.0.1 made with the openssl tool, and
// that tool serving HTTPS with them; stopped when the fixture ends.
class TlsServer {
public:
    bool start()
    {
        char pattern[] = "/tmp/ravelmoor-tls-XXXXXX";
        m_sFolder = mkdtemp(pattern);
        const std::string f = m_sFolder;
        const std::string quiet = " >/dev/null 2>&1";
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string commands[] = {
            "openssl req -x509" + ec + " -keyout " + f + "/ca.key -out " + f + "/ca.pem -days 2 -subj '/CN=Ravelmoor Test CA'"
                " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign" + quiet,
            "openssl req" + ec + " -keyout " + f + "/server.key -out " + f + "/server.csr -subj /CN=127.0.0.1" + quiet,
            "printf 'subjectAltName=IP:127.0.0.1\\n' > " + f + "/ext.cnf",
            "openssl x509 -req -in " + f + "/server.csr -CA " + f + "/ca.pem -CAkey " + f + "/ca.key -CAcreateserial -out " +
                f + "/server.pem -days 2 -extfile " + f + "/ext.cnf" + quiet,
        };
        for (const std::string& command : commands) {
            if (std::system(command.c_str()) != 0)
                return false;
        }
        m_nPort = closedPort();
        const std::string accept = "127.0.0.1:" + std::to_string(m_nPort);
        const std::string cert = f + "/server.pem", key = f + "/server.key";
        const char* argv[] = {"openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(),
                              "-cert", cert.c_str(), "-key", key.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_nPid, "openssl", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            m_nPid = -1;
            return false;
        }
        for (int attempt = 0; attempt < 250; ++attempt) {  // up to five seconds
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(m_nPort));
            const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(fd);
            if (up)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    ~TlsServer()
    {
        if (m_nPid > 0) {
            kill(m_nPid, SIGTERM);
            waitpid(m_nPid, nullptr, 0);
        }
        if (!m_sFolder.empty())
            std::filesystem::remove_all(m_sFolder);
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_nPort) + "/"; }
    std::string authority() const { return m_sFolder + "/ca.pem"; }

private:
    std::string m_sFolder;
    int m_nPort = 0;
    pid_t m_nPid = -1;
};

} // namespace

TEST(UrlLoaderTls, CertificatesAreVerifiedAndATestAuthorityCanBeTrusted)
{
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the openssl tool is not installed";
    TlsServer server;
    ASSERT_TRUE(server.start());
    RunLoop loop;
    CurlUrlLoader loader(loop);
    UrlRequest request;
    request.m_sUrl = server.url();

    Recorder untrusted;
    auto first = loader.start(request, untrusted);
    runUntilDone(loop, untrusted);
    ASSERT_TRUE(untrusted.m_error.has_value()) << untrusted.m_sLog;
    EXPECT_EQ(untrusted.m_error->code(), UrlErrorCode::ServerCertificateUntrusted) << untrusted.m_error->m_sDescription;

    CurlUrlLoader::addTrustedCertificates(server.authority());
    Recorder trusted;
    auto second = loader.start(request, trusted);
    runUntilDone(loop, trusted);
    CurlUrlLoader::addTrustedCertificates("");
    EXPECT_EQ(trusted.m_sLog, "response 200; finished; ");
    EXPECT_FALSE(trusted.m_sBody.empty());
}
