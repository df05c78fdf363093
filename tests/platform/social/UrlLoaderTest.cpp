// URL loading against a local HTTP server started by each test on 127.0.0.1: statuses, redirects
// left unfollowed, Basic challenges answered once, time-outs on the virtual clock, refused
// connections, cancellation, synchronous sends, compressed replies and replies that break the
// rules; and the scripted fake.
#include "../../support/CommandOutput.h"
#include "../../support/WaitUntil.h"
#include "TestHttpServer.h"
#include "TlsTestServer.h"
#include "reachability/FakeReachability.h"
#include "runloop/LoopThread.h"
#include "url/ContentDecoder.h"
#include "url/CurlUrlLoader.h"
#include "url/FakeUrlLoader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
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

// Runs the loop until the recorder is done (or the safety net of a minute has passed).
void runUntilDone(RunLoop& loop, const Recorder& recorder)
{
    testing_support::waitUntil([&] { return recorder.m_bDone; }, [&] { loop.runFor(10'000); });
}

// Runs the loop until the recorder is done and then 50 ms more, time enough for any callback that
// should not come to come.
void runUntilDoneAndAfter(RunLoop& loop, const Recorder& recorder)
{
    runUntilDone(loop, recorder);
    loop.runFor(50'000);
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
    // Has the server answer the path with exactly these bytes and runs a GET of it to its end.
    void fetchRaw(const std::string& path, const std::string& reply, Recorder& recorder)
    {
        m_server.rawReply(path, reply);
        auto connection = m_loader.start(get(path), recorder);
        runUntilDone(m_loop, recorder);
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

// Counts the body instead of keeping it; gives up (and says so) once far more than the loader's
// limit has come.
class BodyCounter : public UrlConnectionDelegate {
public:
    void didReceiveResponse(UrlConnection&, const UrlResponse& response) override { m_nStatus = response.m_nStatus; }
    void didReceiveData(UrlConnection& connection, std::string_view bytes) override
    {
        m_nBytes += static_cast<int64_t>(bytes.size());
        if (m_nBytes > 2 * CurlUrlLoader::kMaxBodyBytes) {
            m_bOverran = true;
            m_bDone = true;
            connection.cancel();
        }
    }
    void didFinishLoading(UrlConnection&) override { m_bDone = true; }
    void didFail(UrlConnection&, const UrlError& error) override
    {
        m_error = error;
        m_bDone = true;
    }

    int m_nStatus = 0;
    int64_t m_nBytes = 0;
    bool m_bOverran = false;
    bool m_bDone = false;
    std::optional<UrlError> m_error;
};

TEST_F(UrlLoaderTest, AReplyThatNeverEndsFailsAtTheLimitOfABody)
{
    for (const char* path : {"/endless", "/endless-chunked", "/overlong"}) {
        SCOPED_TRACE(path);
        BodyCounter counter;
        auto connection = m_loader.start(get(path), counter);
        testing_support::waitUntil([&] { return counter.m_bDone; }, [&] { m_loop.runFor(10'000); });
        ASSERT_TRUE(counter.m_bDone);
        EXPECT_FALSE(counter.m_bOverran) << "the loader went on past its limit";
        ASSERT_TRUE(counter.m_error.has_value());
        EXPECT_EQ(counter.m_error->code(), UrlErrorCode::DataLengthExceedsMaximum) << counter.m_error->m_sDescription;
        EXPECT_LE(counter.m_nBytes, CurlUrlLoader::kMaxBodyBytes);
    }
    if (HasFailure())
        return;  // a loader without a limit would never come back from the synchronous send
    // A synchronous send gives the error alone.
    const UrlResult result = m_loader.sendSynchronous(get("/endless"));
    ASSERT_TRUE(result.m_error.has_value());
    EXPECT_EQ(result.m_error->code(), UrlErrorCode::DataLengthExceedsMaximum);
    EXPECT_FALSE(result.m_response.has_value());
    EXPECT_TRUE(result.m_sBody.empty());
}

namespace {

// The bytes, repeated, encoded by Python's standard library: "gzip" (gzip.compress), "deflate"
// (zlib.compress, the zlib format HTTP names deflate) or "raw" (a bare deflate stream, as some
// servers send deflate).
std::string encoded(const std::string& bytes, const std::string& encoding, int repeat = 1)
{
    char path[] = "/tmp/ravelmoor-encode-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        std::abort();
    close(fd);
    { std::ofstream(path, std::ios::binary) << bytes; }
    const std::string program = "import sys, gzip, zlib\n"
                                "data = open(sys.argv[1], \"rb\").read() * " + std::to_string(repeat) + "\n"
                                "def raw(d):\n"
                                "    c = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
                                "    return c.compress(d) + c.flush()\n"
                                "sys.stdout.buffer.write(" +
                                std::string(encoding == "gzip" ? "gzip.compress" : encoding == "raw" ? "raw" : "zlib.compress") +
                                "(data))\n";
    const std::string command = "/usr/bin/python3 -c '" + program + "' " + path;
    std::string out = capture(command);
    std::remove(path);
    return out;
}

std::string rawOk(const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

// Mended: the loader asked for no encoding and handed a compressed body on as it came. It asks
// for gzip and deflate and hands on the body's own bytes, from bodies Python's standard library
// made; a compressed body that is damaged, cut short (however its end is told), followed by other
// bytes, longer than any reply taken once decoded, or in a coding never asked for is a bad reply,
// never half a body taken for a whole one.
TEST_F(UrlLoaderTest, CompressedRepliesAreAskedForAndArriveDecoded)
{
    std::string text = "<?xml version=\"1.0\"?><resources>";
    for (int i = 0; i < 400; ++i)
        text += "<user><id>" + std::to_string(i) + "</id></user>";
    text += "</resources>";
    const std::string gzip = encoded(text, "gzip");
    std::string garbled = gzip;
    garbled[garbled.size() / 2] ^= 0x55;
    const std::string cut = gzip.substr(0, gzip.size() / 2);
    struct Case {
        const char* path;
        std::string reply;
        std::optional<UrlErrorCode> error;
    };
    const Case cases[] = {
        {"/gzip", rawOk("Content-Encoding: gzip\r\n", gzip), std::nullopt},
        {"/x-gzip", rawOk("Content-Encoding: X-GZIP\r\n", gzip), std::nullopt},
        {"/deflate", rawOk("Content-Encoding: deflate\r\n", encoded(text, "deflate")), std::nullopt},
        {"/bare-deflate", rawOk("Content-Encoding: deflate\r\n", encoded(text, "raw")), std::nullopt},
        {"/two-members", rawOk("Content-Encoding: gzip\r\n", encoded(text.substr(0, 100), "gzip") + encoded(text.substr(100), "gzip")),
         std::nullopt},
        {"/identity", rawOk("Content-Encoding: identity\r\n", text), std::nullopt},
        {"/chunked", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
                         (std::ostringstream() << std::hex << gzip.size()).str() + "\r\n" + gzip + "\r\n0\r\n\r\n",
         std::nullopt},
        {"/garbled", rawOk("Content-Encoding: gzip\r\n", garbled), UrlErrorCode::BadServerResponse},
        {"/cut", rawOk("Content-Encoding: gzip\r\n", cut), UrlErrorCode::BadServerResponse},
        {"/cut-at-close", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n" + cut,
         UrlErrorCode::BadServerResponse},
        {"/cut-chunked", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
                             (std::ostringstream() << std::hex << cut.size()).str() + "\r\n" + cut + "\r\n0\r\n\r\n",
         UrlErrorCode::BadServerResponse},
        {"/without-its-end", rawOk("Content-Encoding: gzip\r\n", gzip.substr(0, gzip.size() - 8)), UrlErrorCode::BadServerResponse},
        {"/followed", rawOk("Content-Encoding: gzip\r\n", gzip + "junk"), UrlErrorCode::BadServerResponse},
        {"/deflate-followed", rawOk("Content-Encoding: deflate\r\n", encoded(text, "deflate") + "x"), UrlErrorCode::BadServerResponse},
        {"/not-asked-for", rawOk("Content-Encoding: br\r\n", gzip), UrlErrorCode::BadServerResponse},
        // 65 MB of zeros in 64 KB: decoded, more than any reply the loader takes.
        {"/bomb", rawOk("Content-Encoding: gzip\r\n", encoded(std::string(1 << 20, '\0'), "gzip", 65)),
         UrlErrorCode::DataLengthExceedsMaximum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Recorder recorder;
        fetchRaw(c.path, c.reply, recorder);
        EXPECT_EQ(m_server.headers(c.path, "Accept-Encoding"), std::vector<std::string>{"gzip, deflate"});
        if (!c.error) {
            EXPECT_EQ(recorder.m_sLog, "response 200; finished; ");
            EXPECT_EQ(recorder.m_sBody, text);
            continue;
        }
        ASSERT_TRUE(recorder.m_error.has_value()) << recorder.m_sLog;
        EXPECT_EQ(recorder.m_error->code(), *c.error) << recorder.m_error->m_sDescription;
    }
    // The synchronous send decodes alike.
    const UrlResult result = m_loader.sendSynchronous(get("/gzip"));
    ASSERT_FALSE(result.m_error.has_value()) << result.m_error->m_sDescription;
    EXPECT_EQ(result.m_sBody, text);
}

// The decoder takes a body in whatever pieces it arrives: byte by byte, in odd pieces or whole.
TEST(ContentDecoder, AnyCutOfTheBodyDecodesAlike)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "wave " + std::to_string(i * 7919 % 1000) + ";";
    const struct {
        const char* name;
        ContentDecoder::Coding coding;
        std::string body;
    } bodies[] = {
        {"gzip", ContentDecoder::Coding::Gzip, encoded(text, "gzip")},
        {"two gzip members", ContentDecoder::Coding::Gzip, encoded(text.substr(0, 5000), "gzip") + encoded(text.substr(5000), "gzip")},
        {"deflate", ContentDecoder::Coding::Deflate, encoded(text, "deflate")},
        {"bare deflate", ContentDecoder::Coding::Deflate, encoded(text, "raw")},
        {"identity", ContentDecoder::Coding::Identity, text},
    };
    for (const auto& body : bodies) {
        for (size_t piece : {size_t(1), size_t(7), size_t(4096), body.body.size()}) {
            SCOPED_TRACE(std::string(body.name) + " in pieces of " + std::to_string(piece));
            ContentDecoder decoder(body.coding);
            std::string out;
            for (size_t at = 0; at < body.body.size(); at += piece) {
                ASSERT_TRUE(decoder.feed(std::string_view(body.body).substr(at, piece), [&](std::string_view bytes) {
                    out.append(bytes);
                    return true;
                })) << decoder.error();
            }
            EXPECT_TRUE(decoder.finish()) << decoder.error();
            EXPECT_EQ(out, text);
        }
    }
    ContentDecoder empty(ContentDecoder::Coding::Gzip);
    EXPECT_TRUE(empty.finish()) << "a body of no bytes (a HEAD, a 304) is whole";
    EXPECT_EQ(ContentDecoder::codingOf(nullptr), ContentDecoder::Coding::Identity);
    const std::string br = "br";
    EXPECT_FALSE(ContentDecoder::codingOf(&br).has_value());
}

// Mended: a reply announcing two different lengths was read by the last one; an interim "100"
// followed by nothing was reported as an unsupported address. Both are bad replies of the server.
TEST_F(UrlLoaderTest, RepliesThatCannotBeFramedAreBadServerReplies)
{
    struct Case {
        const char* path;
        const char* reply;
        std::optional<std::string> body;  // the body taken, or none: a bad server reply
    };
    const Case cases[] = {
        {"/two-lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\nhello12", std::nullopt},
        {"/two-lengths-in-one", "HTTP/1.1 200 OK\r\nContent-Length: 5, 7\r\n\r\nhello12", std::nullopt},
        {"/two-lengths-far-apart", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nX-Other: 1\r\ncontent-length: 5\r\n\r\nhello12",
         std::nullopt},
        {"/bare-continue", "HTTP/1.1 100\r\n\r\n", std::nullopt},
        {"/bare-continue-line", "HTTP/1.1 100\r\n", std::nullopt},
        {"/continue-then-nothing", "HTTP/1.1 100 Continue\r\n\r\n", std::nullopt},
        {"/one-length-twice", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 05\r\n\r\nhello", "hello"},
        {"/one-length-listed-twice", "HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\nhello", "hello"},
        {"/continue-then-reply", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Recorder recorder;
        fetchRaw(c.path, c.reply, recorder);
        if (c.body) {
            EXPECT_EQ(recorder.m_sLog, "response 200; finished; ");
            EXPECT_EQ(recorder.m_sBody, *c.body);
            continue;
        }
        EXPECT_TRUE(recorder.m_responses.empty()) << recorder.m_sLog;
        ASSERT_TRUE(recorder.m_error.has_value()) << recorder.m_sLog;
        EXPECT_EQ(recorder.m_error->code(), UrlErrorCode::BadServerResponse) << recorder.m_error->m_sDescription;
    }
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
        {"http://127.0.0.1:" + std::to_string(testing_support::unusedLocalPort()) + "/", UrlErrorCode::CannotConnectToHost},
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

namespace {

// A loader on a virtual clock: its time-outs fire only when the test moves the clock.
struct UrlLoaderTimeout : ::testing::Test {
    TestHttpServer m_server;
    FakeClock m_clock;
    RunLoop m_loop{m_clock};
    CurlUrlLoader m_loader{m_loop};
    Recorder m_recorder;

    // Starts a request of the path with that idle time-out and runs the loop, the clock standing
    // still, until the server has it.
    std::unique_ptr<UrlConnection> startAndWaitForTheServer(const std::string& path, int64_t timeoutMicros)
    {
        UrlRequest request;
        request.m_sUrl = m_server.url(path);
        request.m_nTimeoutMicros = timeoutMicros;
        std::unique_ptr<UrlConnection> connection = m_loader.start(request, m_recorder);
        testing_support::waitUntil([&] { return m_server.hits(path) != 0; }, [&] { m_loop.runFor(10'000); });
        EXPECT_EQ(m_server.hits(path), 1);
        return connection;
    }
};

} // namespace

TEST_F(UrlLoaderTimeout, SilentServerTimesOutOnTheVirtualClock)
{
    auto connection = startAndWaitForTheServer("/silent", 10'000'000);
    m_clock.advanceMillis(9'999);
    m_loop.runFor(20'000);
    EXPECT_FALSE(m_recorder.m_bDone) << "one millisecond early";
    m_clock.advanceMillis(1);
    m_loop.runFor(20'000);
    EXPECT_EQ(m_recorder.m_sLog, "failed -1001; ");
    EXPECT_FALSE(connection->isRunning());
}

TEST_F(UrlLoaderTimeout, ADeadlineEndsAReplyThatTricklesOnTheVirtualClock)
{
    // Bytes keep coming, so the idle time-out of a minute never fires; the deadline of 10 s does.
    UrlRequest request;
    request.m_sUrl = m_server.url("/trickle");
    request.m_nDeadlineMicros = 10'000'000;
    std::unique_ptr<UrlConnection> connection = m_loader.start(request, m_recorder);
    testing_support::waitUntil([&] { return !m_recorder.m_sBody.empty(); }, [&] { m_loop.runFor(10'000); });
    ASSERT_EQ(m_recorder.m_sLog, "response 200; ");
    m_clock.advanceMillis(9'999);
    m_loop.runFor(20'000);
    EXPECT_EQ(m_recorder.m_sLog, "response 200; ") << "one millisecond early";
    m_clock.advanceMillis(1);
    m_loop.runFor(20'000);
    EXPECT_EQ(m_recorder.m_sLog, "response 200; failed -1001; ");
    EXPECT_LT(m_recorder.m_sBody.size(), 100u);
    EXPECT_FALSE(connection->isRunning());
    // The deadline counts from the start, whatever came since: it does not fire again.
    m_clock.advanceMillis(20'000);
    m_loop.runFor(20'000);
    EXPECT_EQ(m_recorder.m_sLog, "response 200; failed -1001; ");
}

TEST_F(UrlLoaderTimeout, ALoopHeldUpPastTheTimeOutReadsTheReplyWaitingForIt)
{
    // The reply reaches the socket while the loop does not run; the loop's clock then jumps past
    // the time-out, so the idle timer is due before the loop looks at the socket.
    auto connection = startAndWaitForTheServer("/held", 1'000'000);
    m_server.release();
    ASSERT_TRUE(testing_support::waitUntil([&] { return m_server.answered() == 1; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    EXPECT_FALSE(m_recorder.m_bDone);
    m_clock.advanceMillis(1'500);
    runUntilDone(m_loop, m_recorder);
    EXPECT_EQ(m_recorder.m_sLog, "response 200; finished; ");
    EXPECT_EQ(m_recorder.m_sBody, "released");
}

namespace {

// A clock that moves only when it is read, once set going: each reading moves it on by the step,
// so that its time counts the looks at it (the work done between them), whatever the machine's
// speed.
class SteppingClock final : public Clock {
public:
    int64_t monotonicMicros() const override { return m_nNow.fetch_add(m_nStep.load()); }
    int64_t wallMicros() const override { return m_nNow.load() + 1'700'000'000'000'000; }
    // Moves the clock on to `now` (never back) and sets the step of each later reading.
    void go(int64_t now, int64_t step)
    {
        m_nNow = std::max(m_nNow.load(), now);
        m_nStep = step;
    }

private:
    mutable std::atomic<int64_t> m_nNow{0};  // microseconds
    std::atomic<int64_t> m_nStep{0};         // microseconds a reading moves it on
};

} // namespace

// Mended: a compressed body was inflated whole between two looks at the clock, so a body of 64 MB
// in 64 KB ran on long past the request's deadline on a loaded machine (the deadline's timer
// cannot fire while curl is reading). Each slice of output now looks at the deadline first: here
// 16 MB of zeros in 16 KB arrive 50 ms before the deadline on a clock moved 1 ms by every look at
// it, so at most 50 slices (of at most 64 KB) are inflated before the body stops, timed out.
TEST(UrlLoaderDeadline, AnInflatingBodyLooksAtTheDeadlineBetweenSlices)
{
    TestHttpServer server;
    SteppingClock clock;
    RunLoop loop{clock};
    CurlUrlLoader loader{loop};
    Recorder recorder;
    server.rawReply("/held-bomb", rawOk("Content-Encoding: gzip\r\n", encoded(std::string(1 << 20, '\0'), "gzip", 16)));
    UrlRequest request;
    request.m_sUrl = server.url("/held-bomb");
    request.m_nDeadlineMicros = 10'000'000;
    std::unique_ptr<UrlConnection> connection = loader.start(request, recorder);
    testing_support::waitUntil([&] { return server.hits("/held-bomb") != 0; }, [&] { loop.runFor(10'000); });
    // The whole reply waits in the socket before the loop looks at it again.
    server.release();
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.answered() == 1; },
                                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    ASSERT_FALSE(recorder.m_bDone);
    clock.go(10'000'000 - 50'000, 1'000);
    runUntilDone(loop, recorder);
    ASSERT_TRUE(recorder.m_error.has_value()) << recorder.m_sLog << recorder.m_sBody.size() << " bytes";
    EXPECT_EQ(recorder.m_error->code(), UrlErrorCode::TimedOut) << recorder.m_error->m_sDescription;
    EXPECT_LE(recorder.m_sBody.size(), size_t{50} * 64 * 1024);
    EXPECT_EQ(recorder.m_sBody.find_first_not_of('\0'), std::string::npos);
}

TEST_F(UrlLoaderTest, CancelledConnectionReportsNothingEvenWhenTheReplyArrives)
{
    Recorder cancelled, other;
    auto first = m_loader.start(get("/big"), cancelled);
    auto second = m_loader.start(get("/status/200"), other);
    first->cancel();
    first->cancel();
    runUntilDoneAndAfter(m_loop, other);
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
    runUntilDoneAndAfter(m_loop, dropper);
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
    refused.m_sUrl = "http://127.0.0.1:" + std::to_string(testing_support::unusedLocalPort()) + "/";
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

    // A default reply answers every URL without a reply of its own: the network is gone.
    loader.setDefaultReply(offline);
    for (const char* url : {"https://api.test/unknown", "https://other.test/x"}) {
        Recorder recorder;
        request.m_sUrl = url;
        auto connection = loader.start(request, recorder);
        loop.pump();
        EXPECT_EQ(recorder.m_sLog, "failed -1009; ") << url;
    }
    Recorder scripted;
    scripted.m_credential = UrlCredential{"user", "pass"};
    request.m_sUrl = "https://api.test/secret";
    auto kept = loader.start(request, scripted);
    loop.pump();
    EXPECT_EQ(scripted.m_sLog, "response 200; finished; ");
}


TEST(UrlLoaderTls, CertificatesAreVerifiedAndATestAuthorityCanBeTrusted)
{
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the openssl tool is not installed";
    testing_support::TlsTestServer server;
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

TEST_F(UrlLoaderTest, SentBytesCountAsProgressForTheIdleTimeOut)
{
    // 12 MB to a server that reads at 4 MB a second in 25 ms steps for 1.5 s: well over a second
    // in all, yet bytes leave steadily, so a one-second idle time-out must not end it (nothing is
    // received before the end). Both paths follow the same rule.
    UrlRequest request = get("/slowread");
    request.m_sMethod = "POST";
    request.m_sBody.assign(12u << 20, 'u');
    request.m_nTimeoutMicros = 1'000'000;
    const auto started = std::chrono::steady_clock::now();
    Recorder recorder;
    auto connection = m_loader.start(request, recorder);
    runUntilDone(m_loop, recorder);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(recorder.m_sLog, "response 200; finished; ");
    EXPECT_EQ(recorder.m_sBody, "read " + std::to_string(12u << 20));
    EXPECT_GT(took, std::chrono::milliseconds(1200)) << "the upload was too quick to show anything";

    UrlResult synchronous = m_loader.sendSynchronous(request);
    ASSERT_FALSE(synchronous.m_error.has_value()) << synchronous.m_error->m_sDescription;
    ASSERT_TRUE(synchronous.m_response.has_value());
    EXPECT_EQ(synchronous.m_sBody, "read " + std::to_string(12u << 20));
}

TEST_F(UrlLoaderTest, SynchronousSendTimesOutWhenIdleAndGivesNoPartialReply)
{
    UrlRequest request = get("/silent");
    request.m_nTimeoutMicros = 200'000;
    const auto started = std::chrono::steady_clock::now();
    UrlResult silent = m_loader.sendSynchronous(request);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_TRUE(silent.m_error.has_value());
    EXPECT_EQ(silent.m_error->code(), UrlErrorCode::TimedOut);
    EXPECT_FALSE(silent.m_response.has_value());
    EXPECT_TRUE(silent.m_sBody.empty());
}

TEST_F(UrlLoaderTest, ASynchronousSendEndsAtItsDeadlineThoughTheReplyNeverStops)
{
    // A byte every 20 ms keeps the idle time-out from firing; the deadline ends the send with the
    // error alone, long before the 2 s the body takes.
    UrlRequest request = get("/trickle");
    request.m_nDeadlineMicros = 300'000;
    const UrlResult result = m_loader.sendSynchronous(request);
    ASSERT_TRUE(result.m_error.has_value());
    EXPECT_EQ(result.m_error->code(), UrlErrorCode::TimedOut) << result.m_error->m_sDescription;
    EXPECT_FALSE(result.m_response.has_value());
    EXPECT_TRUE(result.m_sBody.empty());
    // The same request with room enough arrives whole.
    request.m_nDeadlineMicros = 0;
    const UrlResult whole = m_loader.sendSynchronous(request);
    ASSERT_FALSE(whole.m_error.has_value()) << whole.m_error->m_sDescription;
    EXPECT_EQ(whole.m_sBody, std::string(100, 't'));
}

namespace {

// A server that sends its headers and part of the promised body, then closes.
class CuttingServer {
public:
    CuttingServer()
    {
        m_nFd = testing_support::bindLocalSocket(&m_nPort, SOCK_CLOEXEC);
        listen(m_nFd, 4);
        m_thread = std::thread([this] {
            const int client = accept(m_nFd, nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[4096];
            [[maybe_unused]] ssize_t got = recv(client, buffer, sizeof buffer, 0);
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part";
            [[maybe_unused]] ssize_t sent = send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(client);
        });
    }
    ~CuttingServer()
    {
        shutdown(m_nFd, SHUT_RDWR);
        m_thread.join();
        close(m_nFd);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_nPort) + "/cut"; }

private:
    int m_nFd = -1;
    int m_nPort = 0;
    std::thread m_thread;
};

} // namespace

TEST(UrlLoaderSynchronous, ACutOffBodyIsAnErrorWithoutTheBody)
{
    CuttingServer server;
    RunLoop loop;
    CurlUrlLoader loader(loop);
    UrlRequest request;
    request.m_sUrl = server.url();
    UrlResult result = loader.sendSynchronous(request);
    ASSERT_TRUE(result.m_error.has_value());
    EXPECT_EQ(result.m_error->code(), UrlErrorCode::NetworkConnectionLost) << result.m_error->m_sDescription;
    EXPECT_FALSE(result.m_response.has_value());
    EXPECT_TRUE(result.m_sBody.empty());
}

TEST(UrlLoaderThreadExit, ConnectionsMayOutliveTheirThreadAndItsLoader)
{
    // A thread's own loader goes with its loop at the end of the thread; connections its caller
    // still holds, one finished and one mid-request, are released later without touching it
    // (the address sanitizer build shows any use after free here).
    TestHttpServer server;
    Recorder finishedLog, runningLog;
    std::unique_ptr<UrlConnection> finished, running;
    {
        LoopThread thread("url-exit");
        thread.loop().perform([&] {
            UrlLoader& loader = UrlLoader::forCurrentThread();
            UrlRequest request;
            request.m_sUrl = server.url("/status/200");
            finished = loader.start(request, finishedLog);
            request.m_sUrl = server.url("/silent");
            running = loader.start(request, runningLog);
        }, true);
        bool done = false;
        testing_support::waitUntil([&] { return done && server.hits("/silent") == 1; }, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            thread.loop().perform([&] { done = finishedLog.m_bDone; }, true);
        });
        ASSERT_TRUE(done);
    }
    EXPECT_EQ(finishedLog.m_sLog, "response 200; finished; ");
    EXPECT_EQ(runningLog.m_sLog, "");
    EXPECT_FALSE(running->isRunning());
    running->cancel();
    running.reset();
    finished.reset();
}

TEST(UrlLoaderThreadExit, TheLoaderOfALoopGoesWithTheLoop)
{
    auto loop = std::make_unique<RunLoop>();
    RunLoop* previous = RunLoop::installMain(loop.get());
    UrlLoader& first = UrlLoader::forCurrentThread();
    EXPECT_EQ(&first, &UrlLoader::forCurrentThread()) << "one loader per loop";
    EXPECT_EQ(&static_cast<CurlUrlLoader&>(first).loop(), loop.get());
    Recorder recorder;
    UrlRequest request;
    request.m_sUrl = "http://127.0.0.1:" + std::to_string(testing_support::unusedLocalPort()) + "/";
    std::unique_ptr<UrlConnection> connection = first.start(request, recorder);
    loop.reset();  // takes the loader with it
    RunLoop::installMain(previous);
    connection.reset();
    EXPECT_EQ(recorder.m_sLog, "");
}

TEST(UrlLoaderHostLookup, AFailedLookupIsOfflineWhenTheHostCannotBeReached)
{
    // A label of 64 characters is refused by the resolver library before anything is sent, so
    // this lookup fails without traffic; reachability decides which failure it is.
    const std::string unresolvable = "http://" + std::string(64, 'a') + ".test/";
    struct Case {
        const char* name;
        std::string url;
        uint32_t flags;
        UrlErrorCode code;
    };
    const Case cases[] = {
        {"network up", unresolvable, kReachabilityReachable, UrlErrorCode::CannotFindHost},
        {"no network", unresolvable, 0, UrlErrorCode::NotConnectedToInternet},
        {"connection required", unresolvable, kReachabilityConnectionRequired, UrlErrorCode::NotConnectedToInternet},
        {"reserved name, network up", "http://api.example/x", kReachabilityReachable, UrlErrorCode::CannotFindHost},
        {"reserved name, no network", "http://Sub.Domain.INVALID/", 0, UrlErrorCode::CannotFindHost},
    };
    for (const Case& c : cases) {
        Reachability::installFactory([&c](const std::string&) { return std::make_unique<FakeReachability>(c.flags); });
        RunLoop loop;
        CurlUrlLoader loader(loop);
        Recorder recorder;
        UrlRequest request;
        request.m_sUrl = c.url;
        auto connection = loader.start(request, recorder);
        EXPECT_FALSE(recorder.m_bDone);
        runUntilDone(loop, recorder);
        ASSERT_TRUE(recorder.m_error.has_value()) << c.name;
        EXPECT_EQ(recorder.m_error->code(), c.code) << c.name << ": " << recorder.m_error->m_sDescription;
        UrlResult synchronous = loader.sendSynchronous(request);
        ASSERT_TRUE(synchronous.m_error.has_value()) << c.name;
        EXPECT_EQ(synchronous.m_error->code(), c.code) << c.name;
    }
    Reachability::installFactory(nullptr);
}

TEST(UrlLoaderHostLookup, InsideAnEmptyNetworkNamespaceALookupIsOffline)
{
    // Runs this test program again with no network at all (a new network namespace holding only
    // a loopback interface that is down); there the real reachability says "not reachable".
    if (std::getenv("RAVELMOOR_IN_EMPTY_NETNS") != nullptr) {
        RunLoop loop;
        CurlUrlLoader loader(loop);
        Recorder recorder;
        UrlRequest request;
        request.m_sUrl = "http://api.ravelmoor.test/";
        auto connection = loader.start(request, recorder);
        runUntilDone(loop, recorder);
        ASSERT_TRUE(recorder.m_error.has_value()) << recorder.m_sLog;
        EXPECT_EQ(recorder.m_error->code(), UrlErrorCode::NotConnectedToInternet) << recorder.m_error->m_sDescription;
        return;
    }
    if (std::system("unshare -rn true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no network namespaces here (unshare -rn refused)";
    const std::string command = thisProgramOn("RAVELMOOR_IN_EMPTY_NETNS=1 unshare -rn",
                                              "UrlLoaderHostLookup.InsideAnEmptyNetworkNamespaceALookupIsOffline");
    ASSERT_NE(command, "");
    // What the run inside said is the failure's message.
    const std::string output = capture(command + " 2>&1");
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos)
        << "the lookup inside the empty namespace was not reported offline:\n" << output;
}

namespace {

// An HTTP proxy on 127.0.0.1 that answers CONNECT with 200 and relays bytes both ways, or refuses
// every tunnel with 403.
class ConnectProxy {
public:
    explicit ConnectProxy(bool refuse) : m_bRefuse(refuse)
    {
        m_nFd = testing_support::bindLocalSocket(&m_nPort, SOCK_CLOEXEC);
        listen(m_nFd, 4);
        m_thread = std::thread([this] { serve(); });
    }
    ~ConnectProxy()
    {
        m_bStopping = true;
        shutdown(m_nFd, SHUT_RDWR);
        m_thread.join();
        close(m_nFd);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }
    int tunnels() const { return m_nTunnels; }

private:
    void serve()
    {
        while (!m_bStopping) {
            pollfd waiting{m_nFd, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = accept(m_nFd, nullptr, nullptr);
            if (client < 0)
                continue;
            relay(client);
            close(client);
        }
    }
    void relay(int client)
    {
        std::string head;
        char buffer[16384];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            head.append(buffer, static_cast<size_t>(n));
        }
        if (head.rfind("CONNECT ", 0) != 0)
            return;
        ++m_nTunnels;
        if (m_bRefuse) {
            const std::string refusal = "HTTP/1.1 403 Forbidden\r\nContent-Length: 7\r\n\r\nrefused";
            [[maybe_unused]] ssize_t sent = send(client, refusal.data(), refusal.size(), MSG_NOSIGNAL);
            return;
        }
        const size_t colon = head.find(':', 8);
        const int port = std::atoi(head.c_str() + colon + 1);
        const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // the only place the tests reach
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(server);
            return;
        }
        const std::string established = "HTTP/1.1 200 Connection established\r\nX-Proxy: test\r\n\r\n";
        [[maybe_unused]] ssize_t sent = send(client, established.data(), established.size(), MSG_NOSIGNAL);
        pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (!m_bStopping) {
            if (poll(both, 2, 50) <= 0)
                continue;
            bool closed = false;
            for (int i = 0; i < 2 && !closed; ++i) {
                if (both[i].revents == 0)
                    continue;
                const ssize_t n = recv(both[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0 || send(both[1 - i].fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
                    closed = true;
            }
            if (closed)
                break;
        }
        close(server);
    }

    bool m_bRefuse;
    int m_nFd = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStopping{false};
    std::atomic<int> m_nTunnels{0};
    std::thread m_thread;
};

// Sets the HTTPS proxy of the environment for one scope (and nothing exempt from it).
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const std::string& url)
    {
        setenv("https_proxy", url.c_str(), 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
    }
    ~ProxyEnvironment() { unsetenv("https_proxy"); }
};

} // namespace

TEST(UrlLoaderProxy, TheTunnelsReplyIsNotTheServersAndARefusedTunnelIsAConnectionFailure)
{
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the openssl tool is not installed";
    testing_support::TlsTestServer server;
    ASSERT_TRUE(server.start());
    CurlUrlLoader::addTrustedCertificates(server.authority());
    RunLoop loop;
    CurlUrlLoader loader(loop);
    UrlRequest request;
    request.m_sUrl = server.url();
    // One connection through a proxy that opens the tunnel or refuses it, asked for once; then the
    // checks of what reached the recorder, while the proxy is still there.
    const auto throughProxy = [&](bool bRefuses, const std::function<void(Recorder&)>& check) {
        SCOPED_TRACE(bRefuses ? "a refused tunnel" : "an open tunnel");
        ConnectProxy proxy(bRefuses);
        ProxyEnvironment environment(proxy.url());
        Recorder recorder;
        auto connection = loader.start(request, recorder);
        runUntilDone(loop, recorder);
        EXPECT_EQ(proxy.tunnels(), 1);
        check(recorder);
    };
    throughProxy(false, [&](Recorder& recorder) {
        EXPECT_EQ(recorder.m_sLog, "response 200; finished; ") << "the CONNECT reply reached the delegate";
        ASSERT_EQ(recorder.m_responses.size(), 1u);
        EXPECT_EQ(recorder.m_responses[0].header("X-Proxy"), nullptr);
        EXPECT_EQ(recorder.m_sBody.find("Connection established"), std::string::npos);

        UrlResult synchronous = loader.sendSynchronous(request);
        ASSERT_TRUE(synchronous.m_response.has_value());
        EXPECT_EQ(synchronous.m_response->header("X-Proxy"), nullptr);
        EXPECT_FALSE(synchronous.m_sBody.empty());
    });
    throughProxy(true, [](Recorder& recorder) {
        EXPECT_TRUE(recorder.m_responses.empty()) << "the proxy's 403 is not the server's";
        ASSERT_TRUE(recorder.m_error.has_value()) << recorder.m_sLog;
        EXPECT_EQ(recorder.m_error->code(), UrlErrorCode::CannotConnectToHost) << recorder.m_error->m_sDescription;
    });
    CurlUrlLoader::addTrustedCertificates("");
}

TEST(UrlLoaderAwait, AHostOnAVirtualClockGetsItsReplyBeforeTheClockMovesAndASilentServerOnlyCostsTheWait)
{
    TestHttpServer server;
    FakeClock clock;
    RunLoop loop(clock);
    RunLoop* previous = RunLoop::installMain(&loop);
    {
        Recorder answered;
        UrlRequest request;
        request.m_sUrl = server.url("/status/200");
        auto connection = UrlLoader::forCurrentThread().start(request, answered);
        EXPECT_TRUE(UrlLoader::awaitRunningConnections(60'000'000));
        loop.pump();
        EXPECT_EQ(answered.m_sLog, "response 200; finished; ");

        Recorder silent;
        request.m_sUrl = server.url("/silent");
        auto waiting = UrlLoader::forCurrentThread().start(request, silent);
        EXPECT_FALSE(UrlLoader::awaitRunningConnections(200'000));
        EXPECT_EQ(silent.m_sLog, "");
        EXPECT_TRUE(waiting->isRunning());
        waiting->cancel();
        EXPECT_TRUE(UrlLoader::awaitRunningConnections(0));
    }
    RunLoop::installMain(previous);
}
