// Plain HTTP requests and the service that owns them, against a small Python server on 127.0.0.1:
// URL joining, the method rewrite, redirects, challenges, two responses, cancelling, a service
// that goes while its requests run, cookies (read as Python's http.cookies reads them) and the
// blob observer's two result forms.
#include "../../support/WaitUntil.h"
#include "ApiTestSupport.h"
#include "HttpTestClient.h"

#include "Http/VRBlobDownloadObserver.h"
#include "Http/VRHttpRequest.h"
#include "Http/VRHttpService.h"
#include "Provider/VRProvider.h"
#include "Services/CloudStorage/VRS3Response.h"

#include "Kernel/Settings/VRSettings.h"

#include "runloop/RunLoop.h"
#include "url/CookieStore.h"
#include "url/NetworkActivity.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// Runs real requests against one local server process, started on first use and shared by the
// tests. A test starts a request through a service or directly, then runs the main loop, since
// replies are delivered only while it runs. The observers copy what they need during the call,
// because a finished request lets go of its connection and its service drops the container. The
// cookie store is shared by the process and is emptied around each test. The server's hit counts
// carry over, so tests compare counts taken before and after.
vrtest::ScriptServer& plainServer()
{
    static vrtest::ScriptServer s_server("tests/VudaRovod/support/plain_http_server.py");
    return s_server;
}

std::string percentEncoded(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned, since a negative value would be invalid for isalnum and
    // would index before the start of kHex.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            // The high four bits come first, then the low four: ";" is 0x3b and becomes %3B. With
            // "&", "=" and ";" escaped, a whole cookie header fits into one query value.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Every call of a service observer, with what the container held at that moment.
class RecordingServiceObserver final : public VRHttpServiceObserver {
public:
    struct Call {
        std::string m_sKind;  // "finished" or "failed"
        int m_nStatus = 0;    // 0 without a response
        std::string m_sBody;
        // Holds its own reference, so a test can compare the object after the container has gone.
        platform::Ref<platform::Object> m_pUserParam;
    };

    void onFinishedDownloading(VRHttpServiceRequestContainer* container) override { record("finished", container); }
    void onFailedDownloading(VRHttpServiceRequestContainer* container) override { record("failed", container); }

    std::vector<Call> m_calls;
    std::function<void(VRHttpServiceRequestContainer*)> m_onCall;  // run inside each call

private:
    void record(const char* kind, VRHttpServiceRequestContainer* container)
    {
        Call call;
        call.m_sKind = kind;
        // Null when the request failed before any reply, for instance on a URL that cannot be
        // used; the status is then recorded as 0.
        const platform::UrlResponse* response = container->getRequest()->getResponse();
        call.m_nStatus = response != nullptr ? response->m_nStatus : 0;
        call.m_sBody = container->getRequest()->data();
        call.m_pUserParam = platform::Ref<platform::Object>(container->getUserParam());
        m_calls.push_back(std::move(call));
        if (m_onCall)
            m_onCall(container);
    }
};

class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so a missing server gives one
        // clear message and no series of timeouts.
        ASSERT_TRUE(plainServer().isRunning()) << "the plain test server did not start";
        // Cookies left by an earlier test would otherwise go out with this test's requests or add
        // to its counts.
        platform::CookieStore::shared().removeAll();
    }
    void TearDown() override { platform::CookieStore::shared().removeAll(); }

    std::string url(const std::string& path) const { return plainServer().url(path); }

    // Runs the main loop until the observer has count calls (or a minute), then a little more.
    void runUntilCalls(const RecordingServiceObserver& observer, size_t count = 1)
    {
        // The condition is "at least count", so a wait for a second call needs the total and not
        // the number of new ones.
        testing_support::waitUntil([&] { return observer.m_calls.size() >= count; }, [&] { platform::RunLoop::main().runFor(10'000); });
        // The extra pass gives an unwanted further call time to arrive, so that the callers' exact
        // size checks can catch it.
        platform::RunLoop::main().runFor(30'000);
    }
    // Asks through the separate test client, so the count does not depend on the code under test.
    int hits(const std::string& path) { return std::atoi(vrtest::httpGet(url("/hits" + path)).c_str()); }

    // Members are built before SetUp runs, so this call of url() is what first starts the server.
    // The false turns cookies off.
    VRPointer<VRHttpService> m_pService = new VRHttpService(url("/"), false);
    VRPointer<RecordingServiceObserver> m_pObserver = new RecordingServiceObserver;
};

TEST_F(HttpRequestTest, BaseAndPathJoinWithOneSlashAndAnEmptyBaseTakesThePathWhole)
{
    // Exactly one slash joins the two parts, whichever of them brings it. An empty base leaves the
    // path untouched, and an empty path leaves the base untouched.
    const struct {
        const char* base;
        const char* path;
        const char* url;
    } cases[] = {
        {"http://h/", "/a", "http://h/a"},
        {"http://h", "/a", "http://h/a"},
        {"http://h/", "a", "http://h/a"},
        {"http://h/api/", "/a/b.xml", "http://h/api/a/b.xml"},
        {"", "http://x/y?z=1", "http://x/y?z=1"},
        {"http://h/", "", "http://h/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VRHttpRequest::joinUrl(c.base, c.path), c.url) << c.base << " + " << c.path;

    // On the wire: a base ending in "/" and a path beginning with one.
    m_pService->startRequest("/echo/joined", "GET", std::nullopt, m_pObserver.get());
    // An empty base makes the service take complete URLs.
    VRPointer<VRHttpService> absolute = new VRHttpService("", false);
    absolute->startRequest(url("/echo/whole"), "GET", std::nullopt, m_pObserver.get());
    runUntilCalls(*m_pObserver, 2);
    ASSERT_EQ(m_pObserver->m_calls.size(), 2u);
    // The echo reply begins with the method and path as the server received them, so the first
    // line shows what went over the wire.
    std::vector<std::string> firstLines;
    for (const auto& call : m_pObserver->m_calls)
        firstLines.push_back(call.m_sBody.substr(0, call.m_sBody.find('\n')));
    // Both requests run at the same time and may end in either order, so the lines are sorted
    // before comparing.
    std::sort(firstLines.begin(), firstLines.end());
    EXPECT_EQ(firstLines, (std::vector<std::string>{"GET /echo/joined", "GET /echo/whole"}));
}

TEST_F(HttpRequestTest, PutAndDeleteGoAsPostWithTheMethodAppendedVerbatim)
{
    // The suffix goes on as it stands even when the path already has a query, so the last row ends
    // in a second question mark. The server has to expect this form.
    const struct {
        const char* method;
        const char* path;
        const char* firstLine;
    } cases[] = {
        {"GET", "/echo/a", "GET /echo/a"},
        {"POST", "/echo/b", "POST /echo/b"},
        {"PUT", "/echo/c", "POST /echo/c?_method=put"},
        {"DELETE", "/echo/d", "POST /echo/d?_method=delete"},
        {"PUT", "/echo/e?x=1", "POST /echo/e?x=1?_method=put"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that waiting for one call means the call of this request.
        m_pObserver->m_calls.clear();
        m_pService->startRequest(c.path, c.method, std::string("payload"), m_pObserver.get());
        runUntilCalls(*m_pObserver);
        ASSERT_EQ(m_pObserver->m_calls.size(), 1u) << c.method << " " << c.path;
        const std::string& body = m_pObserver->m_calls[0].m_sBody;
        EXPECT_EQ(body.substr(0, body.find('\n')), c.firstLine);
        if (std::string(c.method) != "GET") {
            // The echo lists the headers, then a blank line, then the body it was sent, so the
            // payload starts two characters after the start of that blank line.
            EXPECT_EQ(body.substr(body.find("\n\n") + 2), "payload") << c.method;
        }
    }
}

TEST_F(HttpRequestTest, ABoundarySetsTheMultipartContentType)
{
    // After the body come the email, the password, the user parameter, the boundary and the
    // observer. The boundary sets only the header; the body is sent as given.
    m_pService->startRequest("/echo/form", "POST", std::string("--xyz--"), std::nullopt, std::nullopt, nullptr,
                             std::string("xyz"), m_pObserver.get());
    runUntilCalls(*m_pObserver);
    ASSERT_EQ(m_pObserver->m_calls.size(), 1u);
    // The line breaks on both sides make this a match of the whole header line, not of a part of
    // it.
    EXPECT_NE(m_pObserver->m_calls[0].m_sBody.find("\nContent-Type: multipart/form-data;boundary=xyz\n"), std::string::npos)
        << m_pObserver->m_calls[0].m_sBody;
}

TEST_F(HttpRequestTest, StatusCodesOutside2xxFailAndARedirectIsNotFollowed)
{
    const struct {
        const char* path;
        const char* kind;
        int status;
    } cases[] = {
        {"/status/200", "finished", 200},
        {"/status/204", "finished", 204},
        {"/status/299", "finished", 299},
        {"/redirect", "failed", 302},
        {"/status/404", "failed", 404},
        {"/status/500", "failed", 500},
    };
    // Taken before the loop because the first case fetches this path itself. One more hit is
    // right; two would mean the redirect was followed.
    const int followed = hits("/status/200");
    for (const auto& c : cases) {
        m_pObserver->m_calls.clear();
        m_pService->startRequest(c.path, "GET", std::nullopt, m_pObserver.get());
        runUntilCalls(*m_pObserver);
        ASSERT_EQ(m_pObserver->m_calls.size(), 1u) << c.path;
        EXPECT_EQ(m_pObserver->m_calls[0].m_sKind, c.kind) << c.path;
        EXPECT_EQ(m_pObserver->m_calls[0].m_nStatus, c.status) << c.path;
    }
    EXPECT_EQ(hits("/status/200"), followed + 1) << "the redirect's target was fetched";
    // A request that ends, well or badly, takes its container out of the service.
    EXPECT_TRUE(m_pService->getRequests().empty());
}

TEST_F(HttpRequestTest, ABasicChallengeIsAnsweredOnceAndOnlyTheLastBodyIsKept)
{
    // With both an email and a password the first 401 is answered by a second request, hence 2
    // hits. If either is missing there is nothing to answer with, and the first 401 is final.
    const struct {
        std::optional<std::string> email;
        std::optional<std::string> password;
        const char* kind;
        int status;
        const char* body;
        int requests;  // reaching the server
    } cases[] = {
        {"user", "pass", "finished", 200, "welcome", 2},   // 401 "denied", then 200: one body kept
        {"user", "wrong", "failed", 401, "denied", 2},     // answered once, not again
        {std::nullopt, std::nullopt, "failed", 401, "denied", 1},
        {"user", std::nullopt, "failed", 401, "denied", 1},
    };
    for (const auto& c : cases) {
        m_pObserver->m_calls.clear();
        const int before = hits("/basic");
        m_pService->startRequest("/basic", "GET", std::nullopt, c.email, c.password, nullptr, std::nullopt,
                                 m_pObserver.get());
        runUntilCalls(*m_pObserver);
        ASSERT_EQ(m_pObserver->m_calls.size(), 1u);
        EXPECT_EQ(m_pObserver->m_calls[0].m_sKind, c.kind) << c.email.value_or("-") << "/" << c.password.value_or("-");
        EXPECT_EQ(m_pObserver->m_calls[0].m_nStatus, c.status);
        // The right password must give "welcome" alone: the body of the first reply is dropped,
        // not put in front of the second.
        EXPECT_EQ(m_pObserver->m_calls[0].m_sBody, c.body);
        EXPECT_EQ(hits("/basic") - before, c.requests);
    }
}

TEST_F(HttpRequestTest, AStartThatCannotConnectFailsBeforeReturningAndLeavesNoContainer)
{
    // With an empty base each path below is used as the complete URL, and none of them can be
    // connected to: no scheme, a scheme other than HTTP, no host, a bare path.
    VRPointer<VRHttpService> absolute = new VRHttpService("", false);
    for (const char* path : {"not a url", "ftp://127.0.0.1/x", "http://", "/relative/only"}) {
        m_pObserver->m_calls.clear();
        platform::Ref<platform::String> user = platform::String::make("mine");
        absolute->startRequest(path, "GET", std::nullopt, std::nullopt, std::nullopt, user.get(), std::nullopt,
                               m_pObserver.get());
        // The loop has not run since the start, so the failure was delivered from inside
        // startRequest. A caller must be ready for its observer to be called before that method
        // returns.
        ASSERT_EQ(m_pObserver->m_calls.size(), 1u) << path;  // before any loop pass
        EXPECT_EQ(m_pObserver->m_calls[0].m_sKind, "failed");
        EXPECT_EQ(m_pObserver->m_calls[0].m_nStatus, 0);
        // The very object passed in comes back, so a caller can tell its requests apart even when
        // there was no response.
        EXPECT_EQ(m_pObserver->m_calls[0].m_pUserParam.get(), user.get());
        EXPECT_TRUE(absolute->getRequests().empty()) << path;
    }
    // Now the loop runs, to show that the failure already reported is not reported a second time.
    // The list holds the last path's call.
    platform::RunLoop::main().runFor(50'000);
    EXPECT_EQ(m_pObserver->m_calls.size(), 1u);
}

TEST_F(HttpRequestTest, NoObserverIsCalledAfterCancelAllRequests)
{
    m_pService->startRequest("/slow", "GET", std::nullopt, m_pObserver.get());
    m_pService->startRequest("/status/200", "GET", std::nullopt, m_pObserver.get());
    m_pService->cancelAllRequests();
    // Runs the loop long after the cancel, so that a reply that was still coming would show up as
    // a call.
    platform::RunLoop::main().runFor(1'300'000);
    EXPECT_TRUE(m_pObserver->m_calls.empty());
    // Cancelling stops the requests but leaves their containers in the list, unlike a normal end,
    // which removes them.
    ASSERT_EQ(m_pService->getRequests().size(), 2u);  // kept until the service goes
    for (const VRHttpServiceRequestContainer& container : m_pService->getRequests())
        EXPECT_FALSE(container.getRequest()->isRequestInProgress());
}

// A service destroyed while its requests ran used to leave them calling back into it.
TEST_F(HttpRequestTest, AServiceThatGoesCancelsItsRunningRequests)
{
    m_pService->startRequest("/slow", "GET", std::nullopt, m_pObserver.get());
    // Somebody else still holds the request (a caller that kept it from a container).
    const platform::Ref<VRHttpRequest> kept(m_pService->getRequests().at(0).getRequest());
    ASSERT_TRUE(kept->isRequestInProgress());
    // Dropping this pointer destroys the service, whose end must cancel the request even though
    // the reference above keeps the request object alive.
    m_pService = nullptr;
    EXPECT_FALSE(kept->isRequestInProgress());
    // The connection is released by the cancel, and the URL goes with it.
    EXPECT_EQ(kept->url(), nullptr);
    platform::RunLoop::main().runFor(1'300'000);
    EXPECT_TRUE(m_pObserver->m_calls.empty());
}

TEST_F(HttpRequestTest, AnObserverMayStartTheRequestAgainFromInsideItsCall)
{
    // The observer lives on the stack and the request is given its plain address. It is declared
    // before the request, so it is destroyed after it.
    struct Restarter final : VRHttpRequestObserver {
        void onFinishedDownloading(VRHttpRequest* request) override
        {
            // The body is read before the restart below, which begins a new reply in the same
            // object.
            calls.push_back("finished " + request->data());
            // The count already includes this call, so only the first one restarts. Without the
            // check each finished request would start another.
            if (calls.size() == 1)
                request->startRequestWithPath("/status/201", "GET", std::nullopt);
        }
        void onFailedDownloading(VRHttpRequest* request) override { calls.push_back("failed " + request->data()); }
        std::vector<std::string> calls;
    } observer;
    const platform::Ref<VRHttpRequest> request = VRHttpRequest::httpRequestWithBase(url("/"), &observer);
    request->startRequestWithPath("/status/200", "GET", std::nullopt);
    testing_support::waitUntil([&] { return observer.calls.size() >= 2; }, [&] { platform::RunLoop::main().runFor(10'000); });
    // The second entry holds only the second body, so a restart begins with empty data.
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"finished status 200", "finished status 201"}));
    EXPECT_FALSE(request->isRequestInProgress());
    EXPECT_EQ(request->url(), nullptr);  // released after the second end
}

TEST_F(HttpRequestTest, TheRequestReportsItsResponseHeadersAndRaisesTheActivityFlagWhileItRuns)
{
    // Stores a blob first, so that the DELETE below has something to remove and ends as a finished
    // request.
    vrtest::httpPost(url("/blobs/headers"), "bytes");
    // The values are copied inside the call because they go with the connection; after the end the
    // URL path already reads as empty.
    struct Probe final : VRHttpRequestObserver {
        void onFinishedDownloading(VRHttpRequest* request) override
        {
            contentType = request->contentType();
            disposition = request->contentDisposition();
            path = request->urlPath();
            method = request->httpMethod();
            done = true;
        }
        // Sets done on failure too, so the wait below ends and the checks report what went wrong.
        void onFailedDownloading(VRHttpRequest*) override { done = true; }
        std::string contentType, disposition, path, method;
        bool done = false;
    } probe;
    const platform::Ref<VRHttpRequest> request = VRHttpRequest::httpRequestWithBase(url(""), &probe);
    request->startRequestWithPath("/blobs/headers", "DELETE", std::nullopt);
    // The flag must be up as soon as the start returns, before the loop has delivered anything.
    EXPECT_TRUE(platform::isNetworkActivityIndicatorVisible());
    testing_support::waitUntil([&] { return probe.done; }, [&] { platform::RunLoop::main().runFor(10'000); });
    EXPECT_EQ(probe.path, "/blobs/headers?_method=delete");
    EXPECT_EQ(probe.method, "POST");
    // A header the reply does not carry reads as an empty text.
    EXPECT_EQ(probe.disposition, "");
    EXPECT_FALSE(platform::isNetworkActivityIndicatorVisible());
    EXPECT_EQ(request->urlPath(), "");  // released with the connection
}

TEST_F(HttpRequestTest, SanitizeStringBlanksTheFiveMarkupCharacters)
{
    // Each of the characters <, >, [, ] and & becomes one space, so the length stays the same: "]
    // & [" turns into five spaces. Quotes and slashes are left alone.
    EXPECT_EQ(VRHttpRequest::sanitizeString("<a href=\"x\">[1] & [2]</a>"), " a href=\"x\"  1     2  /a ");
    EXPECT_EQ(VRHttpRequest::sanitizeString("plain text"), "plain text");
    EXPECT_EQ(VRHttpRequest::sanitizeString(""), "");
}

TEST_F(HttpRequestTest, CookiesSetByOneReplyGoWithTheNextOnlyWhenCookiesAreOn)
{
    // One reply sets three cookies. The last belongs to /elsewhere, so it must not go with
    // /echo/next; the second names no path and is expected there.
    const std::string set = "/cookies/set?h=" + percentEncoded("session=abc123; Path=/") + "&h=" +
                            percentEncoded("theme=dark; Max-Age=3600") + "&h=" + percentEncoded("other=1; Path=/elsewhere");
    for (bool cookiesOn : {false, true}) {
        // The store is shared, so it is emptied on each pass, and the pass with cookies on sees
        // only what its own service stored.
        platform::CookieStore::shared().removeAll();
        m_pObserver->m_calls.clear();
        VRPointer<VRHttpService> service = new VRHttpService(url("/"), cookiesOn);
        service->startRequest(set, "GET", std::nullopt, m_pObserver.get());
        runUntilCalls(*m_pObserver);
        service->startRequest("/echo/next", "GET", std::nullopt, m_pObserver.get());
        runUntilCalls(*m_pObserver, 2);
        ASSERT_EQ(m_pObserver->m_calls.size(), 2u);
        const std::string& echo = m_pObserver->m_calls[1].m_sBody;
        if (cookiesOn) {
            // Matches the whole header line, so it also fixes the order of the two cookies and
            // shows that the third was left out.
            EXPECT_NE(echo.find("\nCookie: session=abc123; theme=dark\n"), std::string::npos) << echo;
            // Counts the cookies that would go with this URL, not all that are stored: three were
            // set, and two match.
            EXPECT_EQ(VRHttpRequest::countCookies(url("/")), 2u);
            EXPECT_TRUE(VRHttpRequest::hasCookies(url("/elsewhere/x")));
        } else {
            // The echo server writes "-" where a request had no Cookie header.
            EXPECT_NE(echo.find("\nCookie: -\n"), std::string::npos) << echo;
            EXPECT_FALSE(VRHttpRequest::hasCookies(url("/")));
        }
    }
}

TEST_F(HttpRequestTest, SetCookieIsReadAsPythonsHttpCookiesReadsIt)
{
    // The rows mix attribute spellings, a quoted value with a space, an empty value and an expiry
    // long past, which must still be parsed and not dropped.
    const char* headers[] = {
        "session=abc123; Path=/; Domain=127.0.0.1",
        "theme=dark; Max-Age=3600; Path=/games",
        "lang=en-GB; Expires=Wed, 09 Jun 2038 10:18:14 GMT; Path=/",
        "token=\"quoted value\"; path=/a/b; domain=.127.0.0.1",
        "n=1; EXPIRES=Sun, 06 Nov 1994 08:49:37 GMT",
        "empty=; Path=/",
    };
    std::string query;
    std::string ours;
    // Parsing takes the current time as an argument and turns Max-Age into a moment: 3600 becomes
    // now plus 3600.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (const char* header : headers) {
        query += (query.empty() ? "?h=" : "&h=") + percentEncoded(header);
        const std::optional<platform::Cookie> cookie = platform::CookieStore::parseSetCookie(header, url("/x"), now);
        ASSERT_TRUE(cookie) << header;
        // Python gives the attributes as written: "-" for a missing path, the header's domain.
        const std::string text = header;
        const bool hasPath = text.find("Path=") != std::string::npos || text.find("path=") != std::string::npos;
        // One line per cookie, with tabs between name, value, domain, path and expiry, in the form
        // the server answers with. The domain stays empty when the header gave none, and "-"
        // stands for no expiry.
        ours += cookie->m_sName + "\t" + cookie->m_sValue + "\t" + (cookie->m_bHostOnly ? "" : cookie->m_sDomain) + "\t" +
                (hasPath ? cookie->m_sPath : "-") + "\t" +
                (cookie->m_expires ? std::to_string(*cookie->m_expires) : "-") + "\n";
    }
    const std::string python = vrtest::httpGet(url("/cookies/parse" + query));
    // Max-Age counts from each side's own "now": allow the second that may pass between them.
    std::istringstream oursLines(ours), pythonLines(python);
    std::string mine, theirs;
    int lines = 0;
    // Stops at the end of the shorter side, so missing lines go unnoticed here; the count after
    // the loop catches them.
    while (std::getline(oursLines, mine) && std::getline(pythonLines, theirs)) {
        ++lines;
        // The expiry is the last field, so cutting at the last tab leaves the parts that must
        // match exactly.
        const std::string mineHead = mine.substr(0, mine.rfind('\t')), theirsHead = theirs.substr(0, theirs.rfind('\t'));
        EXPECT_EQ(mineHead, theirsHead);
        const std::string mineExpiry = mine.substr(mine.rfind('\t') + 1), theirsExpiry = theirs.substr(theirs.rfind('\t') + 1);
        // A "-" is not a number and would make stoll throw. If either side has one, both must.
        if (mineExpiry == "-" || theirsExpiry == "-") {
            EXPECT_EQ(mineExpiry, theirsExpiry) << mine;
        } else {
            EXPECT_NEAR(std::stoll(mineExpiry), std::stoll(theirsExpiry), 2) << mine;
        }
    }
    // Without this check an empty answer from the server would pass, since no line would have been
    // compared.
    EXPECT_EQ(lines, static_cast<int>(std::size(headers))) << "python read:\n" << python;
}

TEST_F(HttpRequestTest, TheBlobObserverDeliversUnpackedBytesOrAnS3ResponseAndStatusOnlyFailures)
{
    // Stored through /pycontainer/ and fetched below through /blobs/ under the same name. The
    // observer has to hand over the original 5,000 bytes.
    vrtest::httpPost(url("/pycontainer/observed"), std::string(5000, 'q'));
    platform::Ref<vrtest::Journal> journal = platform::makeRef<vrtest::Journal>();
    // The last argument chooses the form of the result: false gives plain unpacked bytes, true
    // wraps the outcome in a VRS3Response.
    VRPointer<VRBlobDownloadObserver> unpacking = new VRBlobDownloadObserver(journal->success(), journal->failure(), false);
    VRPointer<VRBlobDownloadObserver> s3 = new VRBlobDownloadObserver(journal->success(), journal->failure(), true);
    const platform::Ref<platform::String> user = platform::String::make("pass-through");
    // The journal is not cleared between steps, so each wait gives the total number of calls so
    // far.
    const auto runFor = [&](size_t count) {
        testing_support::waitUntil([&] { return journal->m_calls.size() >= count; }, [&] { platform::RunLoop::main().runFor(10'000); });
    };

    m_pService->startRequest("/blobs/observed", "GET", std::nullopt, unpacking.get());
    runFor(1);
    ASSERT_EQ(journal->m_calls, (std::vector<std::string>{"success"}));
    const auto* data = dynamic_cast<platform::Data*>(journal->m_arguments[0].get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data->view()), std::string(5000, 'q'));

    m_pService->startRequest("/status/404", "GET", std::nullopt, std::nullopt, std::nullopt, user.get(), std::nullopt, s3.get());
    runFor(2);
    ASSERT_EQ(journal->m_calls.size(), 2u);
    EXPECT_EQ(journal->m_calls[1], "failure");
    const auto* response = dynamic_cast<VRS3Response*>(journal->m_arguments[1].get());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->statusCode(), 404);
    // A failure carries the status and the user parameter but not the body of the error reply.
    EXPECT_FALSE(response->data().has_value());
    EXPECT_EQ(response->userParam(), user.get());

    m_pService->startRequest("/status/404", "GET", std::nullopt, unpacking.get());
    runFor(3);
    ASSERT_EQ(journal->m_calls.size(), 3u);
    EXPECT_EQ(journal->m_calls[2], "failure");
    // The plain form has no place for a status, so its failure passes null.
    EXPECT_EQ(journal->m_arguments[2].get(), nullptr);

    // No response at all: a port nobody listens on.
    VRPointer<VRHttpService> nowhere = new VRHttpService("http://127.0.0.1:1/", false);
    // The wait works whether the refused connection is reported inside the start or later from the
    // loop, since it looks at the journal before anything else.
    nowhere->startRequest("x", "GET", std::nullopt, std::nullopt, std::nullopt, user.get(), std::nullopt, s3.get());
    runFor(4);
    ASSERT_EQ(journal->m_calls.size(), 4u);
    const auto* noResponse = dynamic_cast<VRS3Response*>(journal->m_arguments[3].get());
    ASSERT_NE(noResponse, nullptr);
    // Status 0 tells a caller that no server answered, as opposed to one that answered with an
    // error.
    EXPECT_EQ(noResponse->statusCode(), 0);
}

TEST_F(HttpRequestTest, TheProvidersServiceUsesTheServerUrlWithoutCookies)
{
    VRSettings::Initialize();
    // The address is set before the service is created, because the service takes its base URL
    // from the settings at that point.
    VRSettings::Instance()->serverUrl = url("/api/");
    VRPointer<VRHttpService> service = VRProvider::createHttpService();
    EXPECT_EQ(service->getBaseUrl(), url("/api/"));
    EXPECT_FALSE(service->handlesCookies());
    // Reached even when a check above fails, since EXPECT does not end the test, so the settings
    // do not stay behind for others.
    VRSettings::Shutdown();
}

} // namespace
