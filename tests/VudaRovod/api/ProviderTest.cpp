// Requests through the whole pipeline against the local stand-in service, which checks every
// signature with python3-oauthlib: services, provider, action requests, the status and network
// error handling, the gates, cancelling and callers on other threads.
#include "../../support/WaitUntil.h"
#include "ApiTestSupport.h"
#include "SampleResources.h"

#include "Notifications/VRNotificationData.h"
#include "Provider/VRActionRequest.h"
#include "VRRequestHandle.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "Kernel/Network/Reachability/VRReachability.h"
#include "Kernel/Settings/VRSettings.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

#include "runloop/RunLoop.h"

#include <gmock/gmock.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <regex>
#include <thread>

namespace vrtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Holds two resources of different types after a pagination header. Parsed correctly it yields the
// list "item 7", "user 43": the header is kept apart and the nested owner 42 belongs to the item.
// The escaped ampersand in the title checks that entities are decoded.
constexpr const char* kItemsReply =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<resources>\n"
    "  <pagination_header><current_offset>10</current_offset><current_page>2</current_page>"
    "<total_pages>3</total_pages><per_page>10</per_page><total_entries>25</total_entries></pagination_header>\n"
    "  <item><id>7</id><title>Sword &amp; shield</title><owner><id>42</id><name>Mira</name></owner></item>\n"
    "  <user><id>43</id><name>Ode</name><online>true</online></user>\n"
    "</resources>\n";

class ProviderTest : public PipelineTest {
protected:
    platform::Ref<SampleService> m_pService = VRService::create<SampleService>();

    // Gives null both for an index past the recorded arguments and for an argument that is not a
    // series, so tests check the pointer before using it.
    VRPaginatedSeries* seriesAt(size_t index)
    {
        return index < m_pJournal->m_arguments.size() ? dynamic_cast<VRPaginatedSeries*>(m_pJournal->m_arguments[index].get())
                                                       : nullptr;
    }
    // Passes the journal's delegates along and returns the handle, which is null when the request
    // was turned away at the start.
    platform::Ref<VRRequestHandle> get(const std::string& path, int type = 0, VRNotificationData* notice = nullptr)
    {
        return m_pService->getAction(path, nullptr, m_pJournal->success(), m_pJournal->failure(), type, notice);
    }
};

TEST_F(ProviderTest, EveryMethodReachesTheServiceSignedAndItsReplyBecomesResources)
{
    logIn();
    const struct {
        const char* method;
        const char* path;
        bool blob;
    } cases[] = {{"GET", "/items.xml", false},   {"POST", "/items.xml", false}, {"POST", "/items/blob.xml", true},
                 {"PUT", "/items/7.xml", false}, {"DELETE", "/items/7.xml", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        route(c.method, c.path, 200, kItemsReply);
        m_pJournal->m_calls.clear();
        m_pJournal->m_arguments.clear();
        VRHttpNestedQueryStringWriter writer;
        // The space, ampersand, tilde and asterisk must be encoded exactly as OAuth prescribes, or
        // the signature the service computes will differ.
        writer.addAsciiParameter("item[title]", "Sword & shield ~*");
        // The repeated name has to arrive twice and in this order; keeping parameters in a map by
        // name would lose one.
        writer.addAsciiParameter("same", "1");
        writer.addAsciiParameter("same", "2");
        // The data starts with a zero byte, so it would be cut short if it were handled as a C
        // string.
        if (c.blob)
            writer.addBlobParameter("blob", VRData{0, 1, 2, 'x'});
        // Service paths are relative to the server URL and carry no leading slash, while routes
        // and recorded requests do.
        const std::string path = std::string(c.path).substr(1);
        const std::string method = c.method;
        platform::Ref<VRRequestHandle> handle =
            method == "GET"    ? m_pService->getAction(path, &writer, m_pJournal->success(), m_pJournal->failure(), 0, nullptr)
            : method == "POST" ? m_pService->postAction(path, &writer, m_pJournal->success(), m_pJournal->failure(), 0, nullptr)
            : method == "PUT"  ? m_pService->putAction(path, &writer, m_pJournal->success(), m_pJournal->failure(), 0, nullptr)
                               : m_pService->deleteAction(path, &writer, m_pJournal->success(), m_pJournal->failure(), 0, nullptr);
        ASSERT_TRUE(handle);
        runUntilCalls();
        ASSERT_THAT(m_pJournal->m_calls, ElementsAre("success"));
        VRPaginatedSeries* series = seriesAt(0);
        ASSERT_NE(series, nullptr);
        // Resources of different types share one list in document order.
        EXPECT_THAT(describe(*series), ElementsAre("item 7", "user 43"));
        EXPECT_EQ(series->httpResponseStatusCode(), 200);
        ASSERT_NE(series->header(), nullptr);
        EXPECT_EQ(series->header()->m_nCurrentPage, 2u);
        EXPECT_EQ(series->header()->m_nTotalPages, 3u);
        const auto* item = dynamic_cast<const SampleItem*>(series->objectAtIndex(0));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_sTitle, "Sword & shield");
        ASSERT_TRUE(item->m_pOwner);
        EXPECT_EQ(item->m_pOwner->resourceId(), "42");
        EXPECT_EQ(item->m_pOwner->m_sName, "Mira");
        // The delegate has to run on the main thread, although the network work need not happen
        // there.
        EXPECT_TRUE(m_pJournal->m_bOnMainThread);
        const std::vector<ServiceFixture::Request> seen = requestsTo(c.path);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].m_sMethod, c.method);
        // The verdict is the service's own check of the signature, so "ok" covers the encoding of
        // the parameters above as well.
        EXPECT_EQ(seen[0].m_sVerdict, "ok");
        EXPECT_EQ(seen[0].m_sToken, "tk");
        std::vector<std::string> sames;
        for (const auto& [name, value] : seen[0].m_params) {
            if (name == "same")
                sames.push_back(value);
            if (name == "item[title]") {
                EXPECT_EQ(value, "Sword & shield ~*");
            }
        }
        EXPECT_THAT(sames, ElementsAre("1", "2"));
        // GET and POST share the path /items.xml and requests are looked up by path alone, so the
        // record must be emptied for each row to count one. The reset also clears the consumer and
        // the token, which are therefore added again.
        m_server.reset();
        m_server.addConsumer("ck", "cs");
        m_server.addToken("tk", "ts");
    }
    EXPECT_EQ(m_pProvider->pendingRequestCount(), 0u);
}

// An empty body is a valid reply here, with status 200 as well as 204: the caller gets a series
// with no objects, not a null argument and not the failure path.
TEST_F(ProviderTest, PutAndDeleteWithoutParametersAndAnEmptyReplySucceedWithAnEmptySeries)
{
    logIn();
    route("PUT", "/items/9.xml", 200, "");
    route("DELETE", "/items/9.xml", 204, "");
    m_pService->putAction("items/9.xml", nullptr, m_pJournal->success(), m_pJournal->failure(), 0, nullptr);
    m_pService->deleteAction("items/9.xml", nullptr, m_pJournal->success(), m_pJournal->failure(), 0, nullptr);
    // Both requests are in flight together, so two delegate calls are awaited.
    runUntilCalls(2);
    ASSERT_THAT(m_pJournal->m_calls, ElementsAre("success", "success"));
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_NE(seriesAt(i), nullptr);
        EXPECT_EQ(seriesAt(i)->count(), 0u);
    }
    // A request without parameters still has to be signed correctly.
    for (const ServiceFixture::Request& seen : m_server.requests())
        EXPECT_EQ(seen.m_sVerdict, "ok") << seen.m_sMethod;
}

// Each failing reply: what the request layer shows (through the facade's entry points, recorded
// here as a dashboard would receive them) and the caller's failure delegate, once.
TEST_F(ProviderTest, FailuresGoThroughTheStatusTableThenToTheCallerOnce)
{
    logIn();
    const std::string network = "network";  // stands for the "%@ (%@[%d])" text of a transport error
    // An empty shown list means that the caller's delegate is the only sign of the failure. Type 3
    // keeps the screens quiet even for 426 and for a dropped connection, while types 0 to 2 show
    // the retry message. A 401 shows an error only if the request asked for authentication, and
    // 403, 406 and 304 show nothing.
    const struct {
        int status;
        const char* fault;
        int type;
        bool requiresAuthentication;
        std::vector<std::string> shown;
    } cases[] = {
        {426, "", 0, true, {"upgrade: body 426"}},
        {430, "", 0, true, {"credentials: body 430"}},
        {450, "", 0, true, {"maintenance: body 450"}},
        {401, "", 0, true, {"error: An unknown error has occurred. Please try again."}},
        {401, "", 0, false, {}},
        {403, "", 0, true, {}},
        {406, "", 0, true, {}},
        {304, "", 0, true, {}},
        {404, "", 0, true, {"error: Please try your request again in a few moments."}},
        {500, "", 2, true, {"error: Please try your request again in a few moments."}},
        {503, "", 1, true, {"error: Please try your request again in a few moments."}},
        {200, "drop", 0, true, {network}},
        {200, "truncate", 0, true, {network}},
        {500, "", 3, true, {}},
        {426, "", 3, true, {}},
        {200, "drop", 3, true, {}},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Each row gets its own path, so a route left over from an earlier row cannot answer.
        const std::string path = "/status/" + std::to_string(index++);
        SCOPED_TRACE(path + " status " + std::to_string(c.status) + " " + c.fault + " type " + std::to_string(c.type));
        // A 304 reply carries no body in HTTP, so that row sends none.
        route("GET", path, c.status, c.status == 304 ? "" : "body " + std::to_string(c.status), c.fault);
        m_pJournal->m_calls.clear();
        m_pJournal->m_arguments.clear();
        m_screens.m_calls.clear();
        // Calls the provider directly and not the service, because at this level the failure
        // delegate receives the loader, which is examined below.
        ASSERT_TRUE(m_pProvider->performAction(path.substr(1), {}, "GET", m_pJournal->success(), m_pJournal->failure(),
                                               c.type, nullptr, c.requiresAuthentication));
        runUntilCalls();
        EXPECT_THAT(m_pJournal->m_calls, ElementsAre("failure"));
        ASSERT_EQ(m_screens.m_calls.size(), c.shown.size());
        for (size_t i = 0; i < c.shown.size(); ++i) {
            if (c.shown[i] == network) {
                // The wording of a transport error comes from below this layer, so only the form
                // is checked: some text, then the domain and a negative code in brackets.
                EXPECT_TRUE(std::regex_match(m_screens.m_calls[i], std::regex("error: .+ \\(URLErrorDomain\\[-[0-9]+\\]\\)")))
                    << m_screens.m_calls[i];
            } else {
                EXPECT_EQ(m_screens.m_calls[i], c.shown[i]);
            }
        }
        const auto* loader = dynamic_cast<const ZROAuthAPIRequestLoader*>(m_pJournal->m_arguments.at(0).get());
        ASSERT_NE(loader, nullptr) << "the caller's failure delegate receives the loader";
        // When a reply came through, the loader has its status. A broken transfer has an error
        // instead, and that includes the truncated one although its route says 200.
        if (c.fault[0] == '\0')
            EXPECT_EQ(loader->oauthResponse().statusCode(), c.status);
        else
            EXPECT_TRUE(loader->error().has_value());
    }
    EXPECT_EQ(m_pProvider->pendingRequestCount(), 0u);
}

TEST_F(ProviderTest, CannotConnectShowsTheOfflineButtonOnlyInsideTheDashboardHub)
{
    // A port nobody listens on.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0, which asks the system to pick a free one at bind.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Reads back which port the system picked; closing the socket afterwards leaves nobody
    // listening there, so connecting is refused.
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(probe);
    // Changed before the second provider is made, so that the closed port is in place whenever
    // that provider reads the address.
    VRSettings::Instance()->serverUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    platform::Ref<VRProvider> closed = platform::makeRef<VRProvider>("ck", "cs", m_keychain);
    // Given its own access token, as otherwise the login gate could take the request before a
    // connection is tried.
    closed->setAccessToken("tk", "ts");
    // The service made with the fixture uses whichever provider is set at the time of the call, so
    // swapping it here is enough.
    VudaRovod::setProvider(closed.get());

    // The same error goes to the offline screen with the hub open and to the plain error with it
    // closed. Type 3 shows nothing even with the hub open.
    const struct {
        bool hubOpen;
        int type;
        const char* prefix;
    } cases[] = {{true, 0, "offline: "}, {false, 0, "error: "}, {true, 3, nullptr}};
    for (const auto& c : cases) {
        m_screens.m_bHubOpen = c.hubOpen;
        m_screens.m_calls.clear();
        m_pJournal->m_calls.clear();
        m_pService->getAction("x.xml", nullptr, m_pJournal->success(), m_pJournal->failure(), c.type, nullptr);
        runUntilCalls();
        EXPECT_THAT(m_pJournal->m_calls, ElementsAre("failure"));
        if (c.prefix == nullptr) {
            EXPECT_THAT(m_screens.m_calls, IsEmpty());
        } else {
            ASSERT_EQ(m_screens.m_calls.size(), 1u);
            // A match at position 0 makes this a starts-with test.
            EXPECT_EQ(m_screens.m_calls[0].rfind(c.prefix, 0), 0u) << m_screens.m_calls[0];
            // Code -1004 means that the host could not be connected to, which sets this case apart
            // from a connection lost later.
            EXPECT_NE(m_screens.m_calls[0].find("(URLErrorDomain[-1004])"), std::string::npos) << m_screens.m_calls[0];
        }
    }
    // Puts the fixture's provider back before the local one goes out of scope.
    VudaRovod::setProvider(m_pProvider.get());
}

// After a 430 the caller's failure delegate runs at once, yet the request lives on in the
// credential flow. Sending it again calls a delegate a second time, so callers must cope with a
// failure followed by a success.
TEST_F(ProviderTest, A430KeepsTheRequestAndItsResendEndsWithASecondDelegateCall)
{
    logIn();
    route("GET", "/linked.xml", 430, "<errors><error>errors.TwitterCredential</error></errors>");
    ASSERT_TRUE(get("linked.xml"));
    runUntilCalls();
    ASSERT_THAT(m_pJournal->m_calls, ElementsAre("failure"));
    ASSERT_TRUE(m_screens.m_pCredentialRequest) << "the credential flow holds the request";
    // Without its loader the kept request would have nothing to send again.
    ASSERT_NE(m_screens.m_pCredentialRequest->loader(), nullptr) << "the request holds its loader again";

    // The same path now answers with 200, as it would once the credentials had been supplied.
    route("GET", "/linked.xml", 200, kItemsReply);
    m_screens.m_pCredentialRequest->dispatch();
    runUntilCalls(2);
    EXPECT_THAT(m_pJournal->m_calls, ElementsAre("failure", "success"));
    const std::vector<ServiceFixture::Request> seen = requestsTo("/linked.xml");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].m_sVerdict, "ok") << "the resend is signed afresh";
    // Lets go of the kept request, with its loader, before the fixture is torn down.
    m_screens.m_pCredentialRequest = nullptr;
}

TEST_F(ProviderTest, BeforeApprovalAndWhileDisabledNothingIsSentAndNoDelegateRuns)
{
    logIn();
    route("GET", "/gated.xml", 200, kItemsReply);
    // Only the exact text "YES" opens the gate: a missing answer, "NO" and lower-case "yes" all
    // keep it shut. Being disabled wins over an approval.
    const struct {
        const char* approval;  // null: never asked
        bool disabled;
    } cases[] = {{nullptr, false}, {"NO", false}, {"yes", false}, {"YES", true}};
    for (const auto& c : cases) {
        setUserOptions(c.approval, c.disabled);
        // A null handle is all the caller learns; since no delegate will run, callers must check
        // it and not wait.
        EXPECT_FALSE(get("gated.xml"));
        // Neither type 3 nor doing without authentication gets round the gate.
        EXPECT_FALSE(m_pProvider->performAction("gated.xml", {}, "GET", m_pJournal->success(), m_pJournal->failure(), 3,
                                                nullptr, false));
    }
    // Gives a stray request time to reach the service before its record is checked.
    runBriefly(200'000);
    EXPECT_THAT(m_pJournal->m_calls, IsEmpty());
    EXPECT_THAT(m_server.requests(), IsEmpty());
    EXPECT_EQ(m_pProvider->pendingRequestCount(), 0u);
    // The unsent request for the dashboard's pages is made all the same.
    platform::Ref<ZROAuthAPIRequestLoader> unsent =
        m_pProvider->getRequestForAction("gated.xml", {}, "GET", m_pJournal->success(), m_pJournal->failure());
    ASSERT_TRUE(unsent);
    // The gate applies to sending, not to building, so the loader can still produce its request.
    // The action had no parameters, so what follows the question mark was added when the request
    // was configured.
    EXPECT_EQ(unsent->getConfiguredRequest().m_sUrl.rfind(m_server.url("/gated.xml?"), 0), 0u);
}

TEST_F(ProviderTest, TheLoginGateTakesRequestsOnlyWhileTheHostIsReachable)
{
    // The route drops the connection, so a request that does get through shows up as a failure and
    // not as silence.
    route("GET", "/me.xml", 200, kItemsReply, "drop");
    // Reachable, no token: the login flow takes the request; nothing is sent, nothing called back.
    ASSERT_TRUE(get("me.xml"));
    runBriefly(200'000);
    // The handle was not null, yet neither delegate has run: a request held at the login gate
    // looks the same to the caller as one under way.
    EXPECT_THAT(m_pJournal->m_calls, IsEmpty());
    EXPECT_THAT(m_server.requests(), IsEmpty());
    EXPECT_THAT(m_pNoticeDelegate->m_calls, ElementsAre("asked Unable to login to VudaRovod. Restart to try again.",
                                                        "shows Unable to login to VudaRovod. Restart to try again."));
    // Without automatic prompting the login counts as aborted.
    m_pNoticeDelegate->m_calls.clear();
    // With prompting switched off the request is still held back, but the notice changes to the
    // plain "not logged in" text.
    m_defaults.setString(VudaRovod::kSettingShouldAutomaticallyPromptLogin, "NO");
    ASSERT_TRUE(get("me.xml"));
    runBriefly();
    EXPECT_THAT(m_pNoticeDelegate->m_calls, ElementsAre("asked Not Logged In To VudaRovod", "shows Not Logged In To VudaRovod"));
    // A request that needs no login is sent.
    ASSERT_TRUE(m_pProvider->performAction("me.xml", {}, "GET", m_pJournal->success(), m_pJournal->failure(), 0, nullptr, false));
    runUntilCalls();
    EXPECT_THAT(m_pJournal->m_calls, ElementsAre("failure"));
    // One request in all: the two held back earlier were not sent along with this one.
    EXPECT_EQ(requestsTo("/me.xml").size(), 1u);

    // Unreachable: the request is sent and fails with a network error.
    m_pReachability->setFlags(0);
    // Lets the main loop deliver the changed flags; the assertion below makes sure they have
    // arrived before the next request is made.
    runBriefly();
    ASSERT_FALSE(VRReachability::Instance()->isGameServerReachable());
    m_pJournal->m_calls.clear();
    m_screens.m_calls.clear();
    ASSERT_TRUE(get("me.xml"));
    runUntilCalls();
    EXPECT_THAT(m_pJournal->m_calls, ElementsAre("failure"));
    // Only the reported reachability changed. The service is still running, and its dropped
    // connection provides the network error checked below.
    EXPECT_EQ(requestsTo("/me.xml").size(), 2u);
    ASSERT_EQ(m_screens.m_calls.size(), 1u);
    EXPECT_TRUE(std::regex_match(m_screens.m_calls[0], std::regex("error: .+ \\(URLErrorDomain\\[-[0-9]+\\]\\)")))
        << m_screens.m_calls[0];
}

TEST_F(ProviderTest, CancellingStopsAPendingRequestAndDoesNothingAfterCompletion)
{
    logIn();
    // The delayed reply leaves time to cancel while the request is still pending.
    m_server.route({"GET", "/slow.xml", 200, kItemsReply, {}, "slow", 0.3});
    route("GET", "/fast.xml", 200, kItemsReply);
    platform::Ref<VRRequestHandle> slow = get("slow.xml");
    ASSERT_TRUE(slow);
    EXPECT_EQ(m_pProvider->pendingRequestCount(), 1u);
    slow->cancel();
    // The count falls during cancel() itself, without another turn of the loop.
    EXPECT_EQ(m_pProvider->pendingRequestCount(), 0u);
    // Runs on past the delay, so that a late reply would have been recorded if cancelling had not
    // silenced it.
    runBriefly(600'000);
    EXPECT_THAT(m_pJournal->m_calls, IsEmpty());

    platform::Ref<VRRequestHandle> fast = get("fast.xml");
    runUntilCalls();
    ASSERT_THAT(m_pJournal->m_calls, ElementsAre("success"));
    // A handle may outlive its request: cancelling after completion, even twice, adds no delegate
    // call.
    fast->cancel();
    fast->cancel();
    runBriefly();
    EXPECT_THAT(m_pJournal->m_calls, ElementsAre("success"));
}

TEST_F(ProviderTest, DestroyingTheProviderCancelsEveryPendingRequest)
{
    logIn();
    m_server.route({"GET", "/slow.xml", 200, kItemsReply, {}, "slow", 0.3});
    ASSERT_TRUE(get("slow.xml"));
    // The second request sits behind a notice, so both the plain and the noticed kind count as
    // pending and must be cancelled.
    ASSERT_TRUE(get("slow.xml", 2, VRNotificationData::dataWithText("Saving", 5).get()));
    EXPECT_EQ(m_pProvider->pendingRequestCount(), 2u);
    // The registered pointer is cleared before the fixture gives up its reference, so nobody can
    // reach the provider through it once it is gone.
    VudaRovod::setProvider(nullptr);
    m_pProvider = nullptr;
    // Runs past the delayed replies, which would otherwise call delegates for a provider that no
    // longer exists.
    runBriefly(700'000);
    EXPECT_THAT(m_pJournal->m_calls, IsEmpty());
}

TEST_F(ProviderTest, ActionsFromOtherThreadsDispatchOnTheMainLoop)
{
    logIn();
    route("GET", "/threaded.xml", 200, kItemsReply);
    constexpr int kThreads = 3;
    std::vector<std::thread> callers;
    // Atomic because the caller threads count up at the same time.
    std::atomic<int> handles{0};
    for (int i = 0; i < kThreads; ++i) {
        callers.emplace_back([&] {
            // The caller waits while the main loop dispatches, so the loop must run meanwhile.
            if (get("threaded.xml"))
                ++handles;
        });
    }
    // The test's thread has to run the main loop itself at this point. Joining first would
    // deadlock, because each caller waits for a dispatch that only this loop can perform.
    testing_support::waitUntil([&] { return m_pJournal->m_calls.size() >= kThreads; }, [&] { platform::RunLoop::main().runFor(10'000); });
    for (std::thread& caller : callers)
        caller.join();
    runBriefly();
    // Read after the joins, so each thread's count is in.
    EXPECT_EQ(handles.load(), kThreads);
    EXPECT_EQ(m_pJournal->m_calls, std::vector<std::string>(kThreads, "success"));
    // The delegates belong to the main thread even when the action was started on another one.
    EXPECT_TRUE(m_pJournal->m_bOnMainThread);
    EXPECT_EQ(requestsTo("/threaded.xml").size(), static_cast<size_t>(kThreads));
}

TEST_F(ProviderTest, RequestsBehindANoticeStartWithoutAWindowAndEndWithTheCallersDelegate)
{
    logIn();
    route("GET", "/noticed.xml", 200, kItemsReply);
    // A refused notice must not hold up the request: in both rounds it is sent and succeeds, and
    // only the second entry in the notice record differs.
    for (const bool allow : {true, false}) {
        m_pNoticeDelegate->m_bAllow = allow;
        m_pNoticeDelegate->m_calls.clear();
        m_pJournal->m_calls.clear();
        ASSERT_TRUE(get("noticed.xml", 1, VRNotificationData::dataWithText("Posting score", 5).get()));
        runUntilCalls();
        EXPECT_THAT(m_pJournal->m_calls, ElementsAre("success"));
        if (allow)
            EXPECT_THAT(m_pNoticeDelegate->m_calls, ElementsAre("asked Posting score", "shows Posting score"));
        else
            EXPECT_THAT(m_pNoticeDelegate->m_calls, ElementsAre("asked Posting score", "refused Posting score"));
    }
    // Types outside 0 to 3 never start.
    m_pJournal->m_calls.clear();
    // The handle is not null even for a type that does not start, so here it does not promise that
    // a delegate will run.
    ASSERT_TRUE(get("noticed.xml", 4));
    runBriefly(200'000);
    EXPECT_THAT(m_pJournal->m_calls, IsEmpty());
    // Two requests come from the loop above, one for each value of allow, and none from type 4.
    EXPECT_EQ(requestsTo("/noticed.xml").size(), 2u);
}

TEST_F(ProviderTest, ARepliedDocumentThatIsNotWellFormedTakesTheFailurePath)
{
    logIn();
    // In turn: a root left open, an end tag that does not match, text without markup, and a second
    // root element. Three of them contain a complete item before the error, so no partial list may
    // be handed out.
    const char* bodies[] = {"<resources><item><id>1</id></item>", "<resources><item><id>1</id></itm></resources>",
                            "not xml at all", "<resources><item><id>1</id></item></resources><extra/>"};
    int index = 0;
    for (const char* body : bodies) {
        const std::string path = "/bad" + std::to_string(index++) + ".xml";
        // The status is 200, so the failure can only come from reading the body.
        route("GET", path, 200, body);
        m_pJournal->m_calls.clear();
        m_pJournal->m_arguments.clear();
        get(path.substr(1));
        runUntilCalls();
        EXPECT_THAT(m_pJournal->m_calls, ElementsAre("failure")) << body;
        ASSERT_EQ(m_pJournal->m_arguments.size(), 1u);
        // This differs from a direct performAction call, whose failure delegate receives the
        // loader.
        EXPECT_EQ(m_pJournal->m_arguments[0], nullptr) << "a service's caller receives no argument on failure";
    }
}

TEST_F(ProviderTest, TokenRequestsGoBehindTheirNoticesWithoutAuthentication)
{
    // The reply is form-encoded text and not XML; the part after oauth_token= becomes the request
    // token.
    route("GET", "/oauth/request_token", 200, "oauth_token=rt&oauth_token_secret=rs");
    m_pProvider->retrieveRequestToken();
    // Waits for the token itself, since this call takes no delegates and the journal stays empty.
    testing_support::waitUntil([&] { return m_pProvider->getRequestToken().has_value(); }, [&] { platform::RunLoop::main().runFor(10'000); });
    EXPECT_EQ(m_pProvider->getRequestToken(), "rt");
    EXPECT_THAT(m_pNoticeDelegate->m_calls, ElementsAre("asked Starting Authentication", "shows Starting Authentication"));
    ASSERT_EQ(m_pNoticeDelegate->m_data.size(), 1u);
    EXPECT_EQ(dynamic_cast<VRNotificationData&>(*m_pNoticeDelegate->m_data[0]).notificationCategory(), 2);
    // The token can be set before the request has been cleared away, so the loop runs a little
    // longer before the pending count is checked.
    runBriefly();
    EXPECT_EQ(m_pProvider->pendingRequestCount(), 0u);
}

} // namespace
} // namespace vrtest
