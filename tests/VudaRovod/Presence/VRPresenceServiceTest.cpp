// The presence service against the scripted TLS STOMP server and the local stand-in service: the
// queue and the connection attempts on the virtual clock (their growing waits, counted afresh
// after a session that held, none while the application is not active), the subscription, ERROR
// frames, MESSAGE handling, and the request pipe with its time-out and lost sessions.
#include "PresenceServiceTestSupport.h"

#include "Poller/VRPoller.h"
#include "Presence/VRPresencePipe.h"
#include "Provider/VRProvider.h"
#include "USer/VRUser.h"

#include "Common/VRCallbackable.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"

#include <gmock/gmock.h>

#include <unistd.h>

#include <functional>
#include <limits>

namespace presence_test {
namespace {

using ::testing::ElementsAre;

// A loader's two delegates: what each heard.
class LoaderOutcome final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    // Gives no ground for holding a callback back, so an outcome missing from m_outcomes means the
    // loader did not report it.
    bool canReceiveCallbacksNow() const override { return true; }
    void succeeded(platform::Object* loader) { record("success", loader); }
    void failed(platform::Object* loader) { record("failure", loader); }
    // The selector names here and in failure() must match, colon included, the ones staticClass()
    // registers, since they are joined by text and the compiler does not check them.
    VRDelegate success() { return VRDelegate(this, platform::Selector::named("succeeded:")); }
    VRDelegate failure() { return VRDelegate(this, platform::Selector::named("failed:")); }

    // "success STATUS DATA", "failure STATUS DATA" or "failure error CODE".
    std::vector<std::string> m_outcomes;

private:
    // Turns a finished loader into one line of text, so that a test compares kind, status and
    // body, or kind and error code, in a single expectation. Several loaders may share one
    // LoaderOutcome; their lines then stand in the order they were heard.
    void record(const char* kind, platform::Object* object)
    {
        // Delegates hand over a plain platform::Object. Anything that is not a loader is recorded
        // as "?" and fails the comparison instead of crashing the test.
        auto* loader = dynamic_cast<ZROAuthAPIRequestLoader*>(object);
        if (loader == nullptr) {
            // The error is looked at before the response: a request that timed out or lost its
            // session is told apart by its code, while an answered one, even a 404, goes to the
            // branch with status and body.
            m_outcomes.push_back(std::string(kind) + " ?");
        } else if (loader->error()) {
            m_outcomes.push_back(std::string(kind) + " error " + std::to_string(loader->error()->m_nCode));
        } else {
            m_outcomes.push_back(std::string(kind) + " " + std::to_string(loader->oauthResponse().statusCode()) + " " +
                                 loader->data());
        }
    }
};

// Binds the selector names to the two methods. The trailing colon marks the one argument they
// take, the loader.
const platform::ClassInfo& LoaderOutcome::staticClass()
{
    return platform::defineClassOnce<LoaderOutcome, platform::Object>(
        "TestPresenceLoaderOutcome", [](platform::ClassInfo& cls) {
            cls.action<&LoaderOutcome::succeeded>("succeeded:")
                .action<&LoaderOutcome::failed>("failed:");
        });
}

bool isConnect(const StompEvent& event)
{
    return event.kind == "frame" && event.command == "CONNECT";
}

// The server's report of the connection's TLS handshake.
std::function<bool(const StompEvent&)> connected(int connection)
{
    // The connection number is captured by value, so the predicate stays usable after this
    // function has returned.
    return [connection](const StompEvent& event) { return event.kind == "connected" && event.connection == connection; };
}

// The wait before an attempt after that many, without jitter, in seconds.
double longestRetryWait(int attempts)
{
    // Asks the service for its own figure, so the tests follow its schedule: 2 seconds after
    // attempt 1, 32 after attempt 5 and 60 from attempt 6 on. The real wait lies between half of
    // this and the whole, so advancing by the whole is enough.
    return static_cast<double>(VRPresenceService::retryDelayMicros(attempts, 0)) / 1e6;
}

// Adds to the shared fixture the steps several tests have in common. The helpers that use ASSERT
// return only from themselves on failure, so a test with more to do afterwards wraps the call in
// ASSERT_NO_FATAL_FAILURE.
class VRPresenceServiceTest : public PresenceServiceTest {
protected:
    // A signed request for the path through the provider's loader, started as the pipeline
    // starts every request. The caller keeps it (letting it go cancels it).
    platform::Ref<ZROAuthAPIRequestLoader> load(const std::string& path, const std::string& method = "GET",
                                                const std::vector<ZRURLRequestParameter>& parameters = {})
    {
        // Success and failure both go to m_pOutcome, so a test with two loaders finds both
        // outcomes in the same list.
        platform::Ref<ZROAuthAPIRequestLoader> loader =
            VudaRovod::provider()->getRequestForAction(path, parameters, method, m_pOutcome->success(), m_pOutcome->failure());
        // Started without blocking: the outcome is heard while the test runs the main loop, which
        // is why tests wait for it with runMainUntil().
        loader->loadSynchronously(false);
        return loader;
    }
    // Started with a queue against a server that hangs up on the first `count` connections: each
    // next attempt comes after its wait, not before half of it (the most its jitter takes off)
    // and by its whole.
    void startThroughHangUps(int count)
    {
        // Must be set before the start, because a service that is given a queue connects without
        // waiting for anything else.
        m_stomp.hangUp(count);
        startWith(presenceBootstrap("/queue/mine"));
        for (int attempt = 1; attempt <= count; ++attempt) {
            // The server numbers its connections from 1, and with no other client the n-th attempt
            // is the n-th connection.
            ASSERT_TRUE(m_stomp.waitFor(connected(attempt))) << attempt;
            // The close was heard, and the next attempt waits.
            ASSERT_TRUE(runMainUntil([&] { return service().retriesAttempted() == attempt + 1; })) << attempt;
            // For attempt 1 the longest wait is 2 seconds: the clock moves 0.99 and no connection
            // may come, then 1.01 more, which makes exactly 2.00, and the next turn of the loop
            // expects connection 2. The hundredth of a second keeps the first check clear of the
            // earliest moment jitter allows.
            const double longest = longestRetryWait(attempt);
            advance(longest / 2 - 0.01);
            EXPECT_FALSE(m_stomp.reportsWithin(connected(attempt + 1), 0.1)) << attempt;
            advance(longest / 2 + 0.01);
        }
    }
    // The attempt under way asks for a queue 15 seconds from now, not before, and a session on
    // that connection subscribes to the queue that arrives (the stand-in names the n-th
    // "/queue/presence-n").
    void expectQueueIn15SecondsThenSessionOn(int connection)
    {
        // Counted first so that the helper also works after earlier queue requests. With none
        // before, the queue expected is "/queue/presence-1".
        const size_t before = queueRequests();
        advance(14.9);
        // The 0.3 does not count on the clock that advance() moves; if it did, 14.9 and 0.3 would
        // already pass the 15 seconds. It gives a request sent too early the time to show up.
        EXPECT_FALSE(runMainUntil([&] { return queueRequests() > before; }, 0.3));
        advance(0.1);
        ASSERT_TRUE(runMainUntil([&] { return queueRequests() == before + 1; }));
        std::optional<StompEvent> subscribe = m_stomp.waitForFrame("SUBSCRIBE");
        ASSERT_TRUE(subscribe);
        // Ties the subscription to the expected connection, so a stray extra connection in between
        // makes the test fail.
        EXPECT_EQ(subscribe->connection, connection);
        EXPECT_EQ(subscribe->header("destination"), "/queue/presence-" + std::to_string(before + 1));
    }
    // The queue reply came and was no good: 15 seconds later, not before, the service connects
    // again, and that attempt is made after its retry wait.
    void expectAnotherAttemptAfterTheQueueReply()
    {
        // The 15 seconds start when the reply has been dealt with, not when the request was sent.
        // Moving the clock before that would use up time that the wait has not begun to count.
        ASSERT_TRUE(runMainUntil([&] { return VudaRovod::provider()->pendingRequestCount() == 0; }));
        // Read before the clock moves, so the same steps fit whichever attempt is under way.
        const int attempts = service().retriesAttempted();
        advance(14);
        EXPECT_FALSE(runMainUntil([&] { return service().retriesAttempted() == attempts + 1; }, 0.3));
        advance(1);
        ASSERT_TRUE(runMainUntil([&] { return service().retriesAttempted() == attempts + 1; }));
        // The counter goes up when the next attempt is scheduled, and this lets its wait run out:
        // after attempt 1 that is 2 seconds. On return the new attempt is under way and still has
        // to ask for a queue.
        advance(longestRetryWait(attempts));
    }
    // The SEND of a piped request.
    StompEvent pipedRequest()
    {
        // waitForFrame() uses up the frame it returns, so two calls in a row wait for two
        // different SEND frames.
        std::optional<StompEvent> send = m_stomp.waitForFrame("SEND");
        // A function with a result cannot use ASSERT. When nothing came, the failure is recorded
        // and an empty event returned, so the caller goes on with empty headers and does not read
        // an empty optional.
        EXPECT_TRUE(send.has_value()) << "nothing was piped";
        return send.value_or(StompEvent());
    }

    // Owned by the fixture and so alive for the whole test, including callbacks that arrive after
    // a loader was cancelled or the service shut down.
    platform::Ref<LoaderOutcome> m_pOutcome = platform::makeRef<LoaderOutcome>();
};

TEST_F(VRPresenceServiceTest, WithoutAQueueOneIsAskedFor15SecondsLaterThenTheSessionLogsInAndSubscribes)
{
    startWith(presenceBootstrap(std::nullopt));
    // The attempt counts from the moment it begins, before there is a queue or a connection.
    EXPECT_EQ(service().retriesAttempted(), 1);
    // The predicate accepts any event, so not even a bare connection may reach the server while
    // there is no queue.
    EXPECT_FALSE(m_stomp.reportsWithin([](const StompEvent&) { return true; }, 0.2));
    advance(14.9);
    EXPECT_FALSE(runMainUntil([&] { return queueRequests() > 0; }, 0.3));

    advance(0.1);
    ASSERT_TRUE(runMainUntil([&] { return queueRequests() == 1; }));
    EXPECT_EQ(requestsTo("/presence/queue.xml")[0].m_sMethod, "POST");
    EXPECT_EQ(requestsTo("/presence/queue.xml")[0].m_sVerdict, "ok");
    EXPECT_EQ(requestsTo("/presence/queue.xml")[0].m_sToken, "tk");

    std::optional<StompEvent> login = m_stomp.waitForFrame("CONNECT");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->connection, 1);
    // The whole set of headers is compared, so an additional header fails the test as well as a
    // missing one.
    EXPECT_EQ(login->headers, (VRStompHeaders{{"login", "42"}, {"passcode", "tk"}}));
    std::optional<StompEvent> subscribe = m_stomp.waitForFrame("SUBSCRIBE");
    ASSERT_TRUE(subscribe);
    // "ack" is "client": the acknowledgements the service sends are then valid.
    EXPECT_EQ(subscribe->headers, (VRStompHeaders{{"auto-delete", "true"},
                                                  {"exclusive", "true"},
                                                  {"ack", "client"},
                                                  {"destination", "/queue/presence-1"}}));
    // A queue serves one subscription: once subscribed to, the service forgets it. The server can
    // report the SUBSCRIBE before the service has done so, hence the wait.
    ASSERT_TRUE(runMainUntil([&] { return !service().presenceQueue(); }));
    EXPECT_TRUE(service().isConnected());
    // The queue that arrived let the same attempt go on.
    EXPECT_EQ(service().retriesAttempted(), 1);
}

TEST_F(VRPresenceServiceTest, ASessionClosedByTheServerAsksForANewQueueBeforeConnecting)
{
    startSubscribed("/queue/first");
    // The queue has to be spent before the server closes. One that was not yet subscribed to is
    // kept for the next attempt, which would then connect without asking for a new one.
    ASSERT_TRUE(runMainUntil([&] { return !service().presenceQueue(); }));
    m_stomp.close(1);
    // The counter already stands at 2 while the second attempt is still waiting to start.
    ASSERT_TRUE(runMainUntil([&] { return service().retriesAttempted() == 2; }));
    EXPECT_FALSE(service().isConnected());
    // The spent queue is not used again: no connection without a new one.
    EXPECT_FALSE(m_stomp.reportsWithin([](const StompEvent& event) { return event.connection == 2; }, 0.3));
    EXPECT_EQ(queueRequests(), 0u);

    // The session did not hold: the attempt comes after the retry wait, and asks for its queue
    // 15 seconds later.
    advance(longestRetryWait(1));
    ASSERT_NO_FATAL_FAILURE(expectQueueIn15SecondsThenSessionOn(2));
    // Waiting for the queue belongs to the attempt that asked for it and is not counted as another
    // one.
    EXPECT_EQ(service().retriesAttempted(), 2);
}

TEST_F(VRPresenceServiceTest, AFailedQueueRequestConnectsAgain15SecondsLater)
{
    // The route answers every queue request with 500 until the reset below.
    m_server.route({"POST", "/presence/queue.xml", 500, "down for now", {{"Content-Type", "text/plain"}}});
    startWith(presenceBootstrap(std::nullopt));
    advance(15);
    ASSERT_TRUE(runMainUntil([&] { return queueRequests() == 1; }));
    ASSERT_NO_FATAL_FAILURE(expectAnotherAttemptAfterTheQueueReply());
    m_server.reset();
    // The reset also takes away the consumer and the token, which must be registered again or the
    // next signed request would not be accepted.
    m_server.addConsumer("ck", "cs");
    m_server.addToken("tk", "ts");
    // Connection 1, although this is a later attempt: the earlier one had no queue and so never
    // reached the STOMP server.
    ASSERT_NO_FATAL_FAILURE(expectQueueIn15SecondsThenSessionOn(1));
}

TEST_F(VRPresenceServiceTest, AQueueReplyWithoutAQueueIsAskedForAgainLikeAFailedOne)
{
    // A well-formed 200 reply that holds no queue. The route stays in place, so the second request
    // gets the same answer.
    m_server.route({"POST", "/presence/queue.xml", 200, "<resources/>", {{"Content-Type", "application/xml"}}});
    startWith(presenceBootstrap(std::nullopt));
    advance(15);
    ASSERT_TRUE(runMainUntil([&] { return queueRequests() == 1; }));
    ASSERT_NO_FATAL_FAILURE(expectAnotherAttemptAfterTheQueueReply());
    advance(15);
    ASSERT_TRUE(runMainUntil([&] { return queueRequests() == 2; }));
}

TEST_F(VRPresenceServiceTest, AServerThatClosesEachConnectionAtOnceIsTriedAgainAfterGrowingWaits)
{
    // Nine hang-ups go through waits of at most 2, 4, 8, 16 and 32 seconds and then four times 60,
    // so the cap is met several times and not just touched.
    ASSERT_NO_FATAL_FAILURE(startThroughHangUps(9));
    ASSERT_TRUE(m_stomp.waitFor(connected(10)));
    // The waits stopped growing at about a minute.
    EXPECT_EQ(longestRetryWait(9), 60.0);
    // Connections that end before the login do not end presence, however many there are; a refused
    // login does.
    EXPECT_FALSE(service().isShuttingDown());
    // The queue was never subscribed to before: every attempt used it.
    EXPECT_EQ(queueRequests(), 0u);
}

TEST_F(VRPresenceServiceTest, AfterASessionThatHeldTheAttemptsAreCountedAfresh)
{
    ASSERT_NO_FATAL_FAILURE(startThroughHangUps(3));
    std::optional<StompEvent> subscribe = m_stomp.waitForFrame("SUBSCRIBE");
    ASSERT_TRUE(subscribe);
    ASSERT_EQ(subscribe->connection, 4);
    // Makes sure the subscription is complete on the service's side before the minute is counted
    // and the connection closed.
    ASSERT_TRUE(runMainUntil([&] { return !service().presenceQueue(); }));
    // Exactly the shortest time this test relies on for a session to have held. A session closed
    // sooner leaves the counter running, as the test with "/queue/first" shows.
    advance(60);
    m_stomp.close(4);
    // The session held a minute: the next attempt is the first again and goes at once, asking
    // for a new queue 15 seconds later.
    ASSERT_TRUE(runMainUntil([&] { return !service().isConnected(); }));
    // The counter falls from 4 to 1. No retry wait is advanced here: the helper counts its 15
    // seconds from now, so even the shortest wait would make the queue request late and fail it.
    ASSERT_TRUE(runMainUntil([&] { return service().retriesAttempted() == 1; }));
    expectQueueIn15SecondsThenSessionOn(5);
}

TEST_F(VRPresenceServiceTest, WhileTheApplicationIsNotActiveNoAttemptStarts)
{
    startSubscribed("/queue/mine");
    // With the first queue spent, a new attempt would have to ask for another, which makes queue
    // requests a sign of a started attempt.
    ASSERT_TRUE(runMainUntil([&] { return !service().presenceQueue(); }));
    VudaRovod::applicationWillResignActive();
    // The live session is left alone.
    EXPECT_FALSE(m_stomp.reportsWithin([](const StompEvent& event) { return event.kind == "closed"; }, 0.2));
    EXPECT_TRUE(service().isConnected());

    m_stomp.close(1);
    ASSERT_TRUE(runMainUntil([&] { return !service().isConnected(); }));
    // Ten minutes is far more than the longest retry wait of 60 seconds and the 15 before a queue
    // request together, so an attempt that was not held back would have shown itself.
    for (int minute = 0; minute < 10; ++minute)
        advance(60);
    EXPECT_FALSE(runMainUntil([&] { return queueRequests() > 0; }, 0.3));
    EXPECT_FALSE(m_stomp.reportsWithin(connected(2), 0.1));

    // Active again: the attempt held back starts now, and asks for its queue 15 seconds later.
    VudaRovod::applicationDidBecomeActive();
    expectQueueIn15SecondsThenSessionOn(2);
}

TEST_F(VRPresenceServiceTest, AServerThatTakesTheConnectionAndSaysNothingIsLeftAfterTheLoginTimeOut)
{
    RawListener silent;  // takes connections and never answers, not even the TLS handshake
    // The port has to be set before the start, since the first attempt reads it as soon as it
    // connects.
    VRPresenceService::setPresencePort(silent.port());
    startWith(presenceBootstrap("/queue/mine"));
    ASSERT_TRUE(runMainUntil([&] { return silent.hasPending(); }));
    // Takes the first connection out of the listener's backlog, so that a pending connection later
    // on can only be the second attempt.
    const int first = silent.accept();
    ASSERT_GE(first, 0);
    // The limit is 30 seconds from the start of the attempt, and it covers the handshake too, as
    // this server never gets past the bare connection.
    advance(29.9);
    EXPECT_FALSE(runMainUntil([&] { return service().retriesAttempted() == 2; }, 0.3));
    advance(0.1);
    ASSERT_TRUE(runMainUntil([&] { return service().retriesAttempted() == 2; }));
    // The next attempt follows after its wait.
    advance(longestRetryWait(1));
    EXPECT_TRUE(runMainUntil([&] { return silent.hasPending(); }));
    ::close(first);
}

TEST_F(VRPresenceServiceTest, BeforeAuthenticationConnectingToAQueueChangesNothing)
{
    start();  // not approved: no bootstrap, no token
    ASSERT_NE(VRPresenceService::sharedInstance(), nullptr);
    // The call is turned down as a whole: queue, token and both flags keep their empty values, and
    // neither an attempt nor a run loop comes of it.
    service().connectToPresenceQueue("/queue/early", "tok", true, true);
    EXPECT_FALSE(service().presenceQueue());
    EXPECT_FALSE(service().accessToken());
    EXPECT_FALSE(service().isBroadcastingStatus());
    EXPECT_FALSE(service().allowsHttpPipe());
    EXPECT_EQ(service().retriesAttempted(), 0);
    EXPECT_EQ(service().presenceRunLoop(), nullptr);
}

TEST_F(VRPresenceServiceTest, AnErrorFrameAfterTheLoginDropsTheSessionAndConnectsAgainWithANewQueue)
{
    startSubscribed("/queue/mine", true);
    // The pipe opens some time after the subscription, so the test waits until it is there;
    // otherwise the check below that the error closed it would prove nothing.
    ASSERT_TRUE(runMainUntil([] { return VRPresenceService::isHttpPipeEnabled(); }));
    // The subscription refused: its queue is still held by an earlier session, say.
    m_stomp.send(1, "ERROR", {{"message", "resource_locked"}}, "exclusive queue in use");
    // It is the service that hangs up here; the server sent nothing but the frame.
    ASSERT_TRUE(m_stomp.waitFor([](const StompEvent& event) { return event.kind == "closed"; }));
    ASSERT_TRUE(runMainUntil([&] { return service().retriesAttempted() == 2; }));
    EXPECT_FALSE(service().isShuttingDown());
    // The pipe belongs to the session. It closes with the old one and is expected back only after
    // the next subscription.
    EXPECT_FALSE(VRPresenceService::isHttpPipeEnabled());

    advance(longestRetryWait(1));
    ASSERT_NO_FATAL_FAILURE(expectQueueIn15SecondsThenSessionOn(2));
    ASSERT_TRUE(runMainUntil([] { return VRPresenceService::isHttpPipeEnabled(); }));
}

TEST_F(VRPresenceServiceTest, ARefusedLoginEndsPresenceForGood)
{
    // An ERROR in answer to CONNECT is treated differently from one after the login: the service
    // shuts down and makes no further attempt.
    m_stomp.refuseNextLogin();
    startWith(presenceBootstrap("/queue/mine"));
    ASSERT_TRUE(m_stomp.waitForFrame("CONNECT"));
    ASSERT_TRUE(runMainUntil([&] { return service().isShuttingDown(); }));
    EXPECT_FALSE(service().isConnected());
    // Enough for a retry to show: the first wait is at most 2 seconds, and even with a new queue
    // to ask for it would be 17.
    advance(30);
    // events() still holds the frames that waitForFrame() has already returned, so the count
    // covers the whole test.
    EXPECT_EQ(std::count_if(m_stomp.events().begin(), m_stomp.events().end(), isConnect), 1);
    EXPECT_FALSE(m_stomp.reportsWithin([](const StompEvent& event) { return event.connection == 2; }, 0.3));
}

TEST_F(VRPresenceServiceTest, APushedPlayerOnlineIsAnnouncedAndNoticedAndTheFrameAcknowledged)
{
    startSubscribed();
    // Drops what the start itself may have caused, so that the first notice below is the one for
    // the pushed user.
    m_pNotices->m_notices.clear();
    std::vector<std::string> announced;
    const platform::NotificationCenter::ObserverId observer = platform::NotificationCenter::defaultCenter().addObserver(
        this, "user_discovered", nullptr, [&](const platform::Notification& notification) {
            // A notification without user info, or with something other than a list, gives a null
            // list; the loop is then skipped and only the bar is recorded.
            const auto* list = dynamic_cast<const platform::Array*>(
                notification.userInfo() != nullptr ? notification.userInfo()->get(VRPollerNotificationKeyForResources) : nullptr);
            for (size_t i = 0; list != nullptr && i < list->size(); ++i) {
                const auto* user = dynamic_cast<const VRUser*>(list->at(i));
                announced.push_back(user != nullptr ? user->resourceId() + " " + user->name().value_or("") : "?");
            }
            // The bar marks the end of a notification. Both users in one notification would read
            // "7 Bob", "8 Cy", "|" and fail the comparison.
            announced.push_back("|");
        });
    m_stomp.send(1, "MESSAGE", {{"message-id", "m-1"}, {"destination", "/queue/mine"}},
                 "<resources><user><id>7</id><name>Bob</name><online>1</online></user>"
                 "<user><id>8</id><name>Cy</name><online>0</online></user></resources>");
    std::optional<StompEvent> ack = m_stomp.waitForFrame("ACK");
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->headers, (VRStompHeaders{{"message-id", "m-1"}}));
    // Two users and two bars make four entries.
    ASSERT_TRUE(runMainUntil([&] { return announced.size() == 4; }));
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
    // One notification per resource, each with a one-element list; only the online one is noticed.
    EXPECT_THAT(announced, ElementsAre("7 Bob", "|", "8 Cy", "|"));
    ASSERT_EQ(m_pNotices->m_notices.size(), 1u);
    EXPECT_EQ(m_pNotices->m_notices[0].text, "Bob is online");
    EXPECT_EQ(m_pNotices->m_notices[0].category, 6);
    EXPECT_EQ(m_pNotices->m_notices[0].type, 6);
    EXPECT_TRUE(service().isConnected());
}

TEST_F(VRPresenceServiceTest, APipedGetAnswered404ReachesTheLoaderAsResponseBytesAndEnd)
{
    startSubscribed("/queue/mine", true);
    ASSERT_TRUE(runMainUntil([] { return VRPresenceService::isHttpPipeEnabled(); }));
    // Held until the end of the test, because releasing the loader would cancel the request before
    // its reply.
    platform::Ref<ZROAuthAPIRequestLoader> loader = load("users/7.xml");
    const StompEvent send = pipedRequest();
    EXPECT_EQ(send.header("destination"), "mcp");
    EXPECT_EQ(send.header("X-HTTP-METHOD"), "GET");
    EXPECT_EQ(send.header("X-HTTP-CONTENT-TYPE"), "application/x-www-form-urlencoded");
    // rfind() with position 0 looks only at the start of the string, so this is a prefix test.
    EXPECT_EQ(send.header("X-HTTP-URL").rfind(m_server.url("/users/7.xml?"), 0), 0u) << send.header("X-HTTP-URL");
    // The signature travels in the URL's query, which lets the request be passed on by the other
    // end without further headers.
    EXPECT_NE(send.header("X-HTTP-URL").find("oauth_signature="), std::string::npos);
    // The id is what joins a reply to its request: the server has to send it back in the same
    // header.
    const std::string id = send.header("X-HTTP-REQUEST");
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(service().waitingHttpRequestCount(), 1u);

    m_stomp.send(1, "MESSAGE", {{"message-id", "r-1"}, {"X-HTTP-REQUEST", id}, {"X-HTTP-STATUS", "404"}},
                 std::string("<error>no such user</error>"));
    // A 404 that came through the pipe is an answered request, so the loader reports failure with
    // status and body and no error code.
    ASSERT_TRUE(runMainUntil([&] { return !m_pOutcome->m_outcomes.empty(); }));
    // The body without its NULs: the frame's own line feed stays.
    EXPECT_THAT(m_pOutcome->m_outcomes, ElementsAre("failure 404 <error>no such user</error>\n\n"));
    std::optional<StompEvent> ack = m_stomp.waitForFrame("ACK");
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->header("message-id"), "r-1");
    EXPECT_EQ(service().waitingHttpRequestCount(), 0u);
    EXPECT_TRUE(requestsTo("/users/7.xml").empty());  // it never went to the API host itself
}

TEST_F(VRPresenceServiceTest, APipedReplyOf200IsASuccess)
{
    startSubscribed("/queue/mine", true);
    ASSERT_TRUE(runMainUntil([] { return VRPresenceService::isHttpPipeEnabled(); }));
    const platform::Ref<ZROAuthAPIRequestLoader> loader = load("users/7.xml");
    const StompEvent send = pipedRequest();
    m_stomp.send(1, "MESSAGE", {{"message-id", "r-2"}, {"X-HTTP-REQUEST", send.header("X-HTTP-REQUEST")}, {"X-HTTP-STATUS", "200"}},
                 "<resources/>");
    ASSERT_TRUE(runMainUntil([&] { return !m_pOutcome->m_outcomes.empty(); }));
    EXPECT_THAT(m_pOutcome->m_outcomes, ElementsAre("success 200 <resources/>\n\n"));
}

TEST_F(VRPresenceServiceTest, ARequestWithAContentTypeIsNeverPiped)
{
    // The request is expected at the API host, so the host needs an answer for it.
    m_server.route({"POST", "/scores.xml", 201, "<resources/>", {{"Content-Type", "application/xml"}}});
    startSubscribed("/queue/mine", true);
    ASSERT_TRUE(runMainUntil([] { return VRPresenceService::isHttpPipeEnabled(); }));
    // The parameter gives the POST a form body and with it a content type, which keeps it out of
    // the pipe even though the pipe is open.
    const platform::Ref<ZROAuthAPIRequestLoader> loader = load("scores.xml", "POST", {ZRURLRequestParameter("score", "12")});
    ASSERT_TRUE(runMainUntil([&] { return !m_pOutcome->m_outcomes.empty(); }));
    // Without the line feeds that end a piped body, another sign that the reply came straight from
    // the host.
    EXPECT_THAT(m_pOutcome->m_outcomes, ElementsAre("success 201 <resources/>"));
    ASSERT_EQ(requestsTo("/scores.xml").size(), 1u);
    EXPECT_EQ(requestsTo("/scores.xml")[0].m_sVerdict, "ok");
    EXPECT_FALSE(m_stomp.reportsWithin([](const StompEvent& event) { return event.command == "SEND"; }, 0.2));
    EXPECT_EQ(service().waitingHttpRequestCount(), 0u);
}

TEST_F(VRPresenceServiceTest, WithoutThePipeFlagRequestsGoStraightToTheHost)
{
    m_server.route({"GET", "/users/7.xml", 200, "<resources/>", {{"Content-Type", "application/xml"}}});
    startSubscribed("/queue/mine", false);
    EXPECT_FALSE(VRPresenceService::isHttpPipeEnabled());
    const platform::Ref<ZROAuthAPIRequestLoader> loader = load("users/7.xml");
    ASSERT_TRUE(runMainUntil([&] { return !m_pOutcome->m_outcomes.empty(); }));
    EXPECT_THAT(m_pOutcome->m_outcomes, ElementsAre("success 200 <resources/>"));
    // The session is up and could have carried the request; it is the flag alone that keeps it
    // out.
    EXPECT_FALSE(m_stomp.reportsWithin([](const StompEvent& event) { return event.command == "SEND"; }, 0.2));
}

TEST_F(VRPresenceServiceTest, AReplyWithAnUnknownRequestIdIsAcknowledgedAndIgnored)
{
    startSubscribed("/queue/mine", true);
    ASSERT_TRUE(runMainUntil([] { return VRPresenceService::isHttpPipeEnabled(); }));
    const platform::Ref<ZROAuthAPIRequestLoader> loader = load("users/7.xml");
    const StompEvent send = pipedRequest();
    // The body is chosen to give a mistake away: handled as an ordinary push it would raise the
    // notice "Bob is online", and given to the waiting loader it would be recorded as a success.
    m_stomp.send(1, "MESSAGE", {{"message-id", "r-9"}, {"X-HTTP-REQUEST", "not-a-request"}, {"X-HTTP-STATUS", "200"}},
                 "<resources><user><id>7</id><name>Bob</name><online>1</online></user></resources>");
    std::optional<StompEvent> ack = m_stomp.waitForFrame("ACK");
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->header("message-id"), "r-9");
    EXPECT_FALSE(runMainUntil([&] { return !m_pOutcome->m_outcomes.empty(); }, 0.3));
    for (const NoticeRecord& notice : m_pNotices->m_notices)
        EXPECT_NE(notice.text, "Bob is online");
    // The foreign reply must not take the real request off the waiting list, or its own reply
    // would find nobody.
    EXPECT_EQ(service().waitingHttpRequestCount(), 1u);
    // The real reply still gets through afterwards.
    m_stomp.send(1, "MESSAGE", {{"message-id", "r-10"}, {"X-HTTP-REQUEST", send.header("X-HTTP-REQUEST")}, {"X-HTTP-STATUS", "200"}},
                 "<resources/>");
    ASSERT_TRUE(runMainUntil([&] { return !m_pOutcome->m_outcomes.empty(); }));
    EXPECT_THAT(m_pOutcome->m_outcomes, ElementsAre("success 200 <resources/>\n\n"));
}

TEST_F(VRPresenceServiceTest, APipedRequestNobodyAnswersFailsAfterItsTimeOut)
{
    startSubscribed("/queue/mine", true);
    ASSERT_TRUE(runMainUntil([] { return VRPresenceService::isHttpPipeEnabled(); }));
    const platform::Ref<ZROAuthAPIRequestLoader> loader = load("users/7.xml");
    // Waits for the SEND, so the request is under way before the clock moves.
    pipedRequest();
    // 59.9 and 0.1 make 60 seconds, the time-out of a piped request. Just before it the loader
    // must have heard nothing.
    advance(59.9);
    EXPECT_FALSE(runMainUntil([&] { return !m_pOutcome->m_outcomes.empty(); }, 0.3));
    advance(0.1);
    ASSERT_TRUE(runMainUntil([&] { return !m_pOutcome->m_outcomes.empty(); }));
    // A time-out gives -1001, while a session that ends gives -1005 in the tests below, so the two
    // can be told apart.
    EXPECT_THAT(m_pOutcome->m_outcomes, ElementsAre("failure error -1001"));
    EXPECT_EQ(service().waitingHttpRequestCount(), 0u);
    EXPECT_TRUE(service().isConnected());  // the session itself goes on
}

TEST_F(VRPresenceServiceTest, ASessionThatEndsFailsTheWaitingPipedRequests)
{
    startSubscribed("/queue/mine", true);
    ASSERT_TRUE(runMainUntil([] { return VRPresenceService::isHttpPipeEnabled(); }));
    const platform::Ref<ZROAuthAPIRequestLoader> first = load("users/7.xml");
    const platform::Ref<ZROAuthAPIRequestLoader> second = load("users/8.xml");
    // Both SEND frames are awaited, so both requests are in the pipe when the connection closes.
    pipedRequest();
    pipedRequest();
    m_stomp.close(1);
    ASSERT_TRUE(runMainUntil([&] { return m_pOutcome->m_outcomes.size() == 2; }));
    // Both lines are the same, so the order in which the two requests fail does not matter.
    EXPECT_THAT(m_pOutcome->m_outcomes, ElementsAre("failure error -1005", "failure error -1005"));
    EXPECT_FALSE(VRPresenceService::isHttpPipeEnabled());
}

TEST_F(VRPresenceServiceTest, ShuttingDownFailsTheWaitingPipedRequestsAndEndsTheThread)
{
    startSubscribed("/queue/mine", true);
    ASSERT_TRUE(runMainUntil([] { return VRPresenceService::isHttpPipeEnabled(); }));
    platform::Ref<ZROAuthAPIRequestLoader> loader = load("users/7.xml");
    pipedRequest();
    VRPresenceService::shutdownService();
    // The instance is gone as soon as the call returns, while the loader's failure still needs the
    // main loop to run.
    EXPECT_EQ(VRPresenceService::sharedInstance(), nullptr);
    EXPECT_FALSE(VRPresenceService::isHttpPipeEnabled());
    ASSERT_TRUE(runMainUntil([&] { return !m_pOutcome->m_outcomes.empty(); }));
    EXPECT_THAT(m_pOutcome->m_outcomes, ElementsAre("failure error -1005"));
    ASSERT_TRUE(m_stomp.waitFor([](const StompEvent& event) { return event.kind == "closed"; }));
}

TEST_F(VRPresenceServiceTest, ACancelledPipedRequestHearsNothingOfItsLateReply)
{
    startSubscribed("/queue/mine", true);
    ASSERT_TRUE(runMainUntil([] { return VRPresenceService::isHttpPipeEnabled(); }));
    platform::Ref<ZROAuthAPIRequestLoader> loader = load("users/7.xml");
    const StompEvent send = pipedRequest();
    loader->cancel();
    // Cancelling takes the request off the waiting list at once, without a turn of the main loop.
    EXPECT_EQ(service().waitingHttpRequestCount(), 0u);
    m_stomp.send(1, "MESSAGE", {{"message-id", "r-3"}, {"X-HTTP-REQUEST", send.header("X-HTTP-REQUEST")}, {"X-HTTP-STATUS", "200"}},
                 "<resources/>");
    // The late reply is acknowledged like any other message with an id, although no request is
    // waiting for it.
    ASSERT_TRUE(m_stomp.waitForFrame("ACK"));
    // Twice the 60 seconds of the time-out, so the test also shows that no timer of the cancelled
    // request reports a failure.
    advance(120);
    EXPECT_FALSE(runMainUntil([&] { return !m_pOutcome->m_outcomes.empty(); }, 0.3));
}

TEST_F(VRPresenceServiceTest, SwitchedOffTheSessionEndsWithoutReconnectingUntilConnectedAgain)
{
    startSubscribed("/queue/mine");
    // With false the service ends the session but does not count as shutting down, so a later
    // connect() can bring it back.
    service().disconnectAndShutdown(false);
    ASSERT_TRUE(m_stomp.waitFor([](const StompEvent& event) { return event.kind == "closed"; }));
    EXPECT_FALSE(service().isConnected());
    EXPECT_FALSE(service().isShuttingDown());
    // Long enough for a queue request if the end of the session had been taken for a lost one that
    // starts over at once.
    advance(15);
    EXPECT_FALSE(runMainUntil([&] { return queueRequests() > 0; }, 0.3));
    // Switched on again: a new queue first, then a session.
    service().connect();
    // Connecting again begins like a first attempt without a queue: there is no retry wait, just
    // the 15 seconds before the request.
    advance(15);
    ASSERT_TRUE(runMainUntil([&] { return queueRequests() == 1; }));
    std::optional<StompEvent> subscribe = m_stomp.waitForFrame("SUBSCRIBE");
    ASSERT_TRUE(subscribe);
    EXPECT_EQ(subscribe->connection, 2);
}

TEST_F(VRPresenceServiceTest, SwitchedOffWhileWaitingForAQueueNoQueueIsAskedFor)
{
    startWith(presenceBootstrap(std::nullopt));
    service().disconnectAndShutdown(false);
    // The first step reaches the moment the queue would have been asked for. The second leaves
    // room for a retry, which would need at most 2 and 15 seconds.
    advance(15);
    advance(15);
    EXPECT_FALSE(runMainUntil([&] { return queueRequests() > 0; }, 0.3));
    // Switched off is no failed attempt: switched on, the first goes at once.
    EXPECT_EQ(service().retriesAttempted(), 0);
}

TEST_F(VRPresenceServiceTest, AMessageWithoutAMessageIdIsHandledButNotAcknowledged)
{
    startSubscribed();
    m_pNotices->m_notices.clear();
    m_stomp.send(1, "MESSAGE", {{"destination", "/queue/mine"}},
                 "<resources><user><id>7</id><name>Bob</name><online>1</online></user></resources>");
    ASSERT_TRUE(runMainUntil([&] { return !m_pNotices->m_notices.empty(); }));
    EXPECT_EQ(m_pNotices->m_notices[0].text, "Bob is online");
    // An ACK without its id would be refused by the broker, and the refusal ends presence.
    m_stomp.send(1, "MESSAGE", {{"message-id", "m-2"}}, "<resources/>");
    // The second message serves as a marker: had the first been acknowledged, its ACK would arrive
    // here ahead of the one for "m-2".
    std::optional<StompEvent> ack = m_stomp.waitForFrame("ACK");
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->headers, (VRStompHeaders{{"message-id", "m-2"}}));
    EXPECT_FALSE(m_stomp.waitForFrame("ACK", 0.2));
}

TEST_F(VRPresenceServiceTest, ShuttingDownFailsARequestStartedAsAPlainConnection)
{
    vrtest::ServiceFixture::Route slow{"POST", "/scores.xml", 201, "<resources/>", {{"Content-Type", "application/xml"}}};
    // The route holds its reply back for 3, so the request is still open when the service shuts
    // down.
    slow.m_sFault = "slow";
    slow.m_fDelay = 3;
    m_server.route(slow);
    startSubscribed("/queue/mine", true);
    ASSERT_TRUE(runMainUntil([] { return VRPresenceService::isHttpPipeEnabled(); }));
    const platform::Ref<ZROAuthAPIRequestLoader> loader = load("scores.xml", "POST", {ZRURLRequestParameter("score", "12")});
    // The request must have reached the host first; otherwise the test would cover one that had
    // not started.
    ASSERT_TRUE(runMainUntil([&] { return requestsTo("/scores.xml").size() == 1; }));
    VRPresenceService::shutdownService();
    // The limit of 1 is shorter than the route's delay of 3, so the outcome can only come from the
    // shutdown and not from the host's reply.
    ASSERT_TRUE(runMainUntil([&] { return !m_pOutcome->m_outcomes.empty(); }, 1));
    EXPECT_THAT(m_pOutcome->m_outcomes, ElementsAre("failure error -1005"));
}

TEST(VRPresenceRetryDelay, DoublesUpToAboutAMinuteAndJitterTakesOffUpToHalf)
{
    // NaN compares false with everything, so a plain range check can let it through; the table
    // expects it to count as no jitter.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The figures follow min(2^attempts, 60) seconds times (1 - jitter / 2), and zero for no
    // attempts or fewer. For 1000 attempts with jitter 0.25 that is 60 * 0.875 = 52.5 seconds. The
    // very large counts check that the doubling is capped and does not overflow.
    const struct {
        int attempts;
        double jitter;
        int64_t micros;
    } cases[] = {
        {0, 0.0, 0},           {0, 1.0, 0},           {-3, 0.5, 0},
        {1, 0.0, 2'000'000},   {1, 1.0, 1'000'000},   {1, 0.5, 1'500'000},
        {2, 0.0, 4'000'000},   {5, 0.0, 32'000'000},  {6, 0.0, 60'000'000},
        {6, 1.0, 30'000'000},  {1000, 0.25, 52'500'000},
        {std::numeric_limits<int>::max(), 0.0, 60'000'000},
        // A jitter outside 0 to 1 (or none at all) takes nothing more off than the edges.
        {3, -1.0, 8'000'000},  {3, 7.0, 4'000'000},   {3, nan, 8'000'000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VRPresenceService::retryDelayMicros(c.attempts, c.jitter), c.micros) << c.attempts << " " << c.jitter;
}

// The text a piped request's body travels as.
TEST(VRPresencePipeText, BodiesAsText)
{
    // The length is given because the data holds a NUL; without it the string would stop after 8
    // bytes and lose the last two.
    const std::string binaryPart = std::string("\x89PNG\r\n\x1a\n\0\xff", 10);
    const std::string multipart = "--B0undary\r\n"
                                  "Content-Disposition: form-data; name=\"key\"\r\n\r\nscores\r\n"
                                  "--B0undary\r\n"
                                  "Content-Disposition: form-data; name=\"blob\"; filename=\"b\"\r\n"
                                  "Content-Type: application/octet-stream\r\n\r\n" +
                                  binaryPart + "\r\n--B0undary--\r\n";
    // Starts with the line end that follows the boundary, because a piece begins right behind the
    // boundary text.
    const std::string binaryHeader = "\r\nContent-Disposition: form-data; name=\"blob\"; filename=\"b\"\r\n"
                                     "Content-Type: application/octet-stream";
    // The piece is the header, 4 bytes for the blank line, 10 of data and the 2 that end the line
    // before the next boundary. The expected text keeps the header and counts the rest, so it
    // reads "<<16 bytes>>" and not 10.
    const size_t binaryPieceLength = binaryHeader.size() + 4 + binaryPart.size() + 2;
    // In the last case the boundary is "--B" and the piece between is a line end and two bytes,
    // hence 4. It has no blank line and so no header, which leaves two carriage returns side by
    // side where the header would stand.
    const struct {
        const char* name;
        std::string body;
        std::string text;
    } cases[] = {
        {"empty", "", ""},
        {"plain text", "a=1&b=two", "a=1&b=two"},
        {"UTF-8 text", "name=\xc3\x89lodie \xe2\x9c\x93", "name=\xc3\x89lodie \xe2\x9c\x93"},
        {"binary", std::string("\x00\x01\xfe\xff", 4), "<<4 bytes>>"},
        {"broken UTF-8 without line end", "caf\xe9", "<<4 bytes>>"},
        {"a first line that is no boundary", "hello\r\n\xff", "<<8 bytes>>"},
        {"multipart with a binary part", multipart,
         "--B0undary\r\nContent-Disposition: form-data; name=\"key\"\r\n\r\nscores\r\n--B0undary\r" + binaryHeader +
             "\r<<" + std::to_string(binaryPieceLength - binaryHeader.size()) + " bytes>>\r--B0undary--\r\n"},
        {"multipart whose binary part has no header", "--B\r\n\xff\xfe--B--", "--B\r\r<<4 bytes>>\r--B--"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VRPresencePipe::stringFromStreamData(c.body), c.text) << c.name;
}

} // namespace
} // namespace presence_test
