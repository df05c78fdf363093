// The presence service against the real broker that the CTest fixture starts once per run
// (broker_fixture.py): it logs in over TLS as the local user with the access token (a broker user
// the fixture makes), subscribes to its queue, hears players that a second connection sends, and
// its acknowledgements keep the session; after the broker was stopped for many minutes of the
// service's virtual clock and started again, it is heard again. Beside it, the broker's answer to
// the acknowledgement of a message of an automatic subscription: ERROR, which would end presence
// for the run. Skipped, with the reason, where the broker cannot start.
#include "PresenceServiceTestSupport.h"

#include <unistd.h>

namespace presence_test {
namespace {

using Sender = BrokerSender;
class PresenceBrokerTest : public BrokerServiceTest {};

TEST_F(PresenceBrokerTest, TheServiceLogsInSubscribesAndHearsPlayersComeOnlineWithoutLosingItsSession)
{
    const std::string queue = "/queue/presence-" + std::to_string(getpid());
    startOnBroker(queue);
    ASSERT_TRUE(playerNoticedThrough(queue, "Bob"));
    // Each message was acknowledged; the broker took the acknowledgements and the session goes
    // on: a second player gets through it.
    ASSERT_TRUE(playerNoticedThrough(queue, "Cy"));
    EXPECT_TRUE(service().isConnected());
    EXPECT_FALSE(service().isShuttingDown());
}

TEST_F(PresenceBrokerTest, PresenceComesBackAfterTheBrokerWasStoppedLongerThanTheAttemptsLast)
{
    startOnBroker("/queue/before-" + std::to_string(getpid()));
    haltBroker();
    ASSERT_TRUE(runMainUntil([&] { return !service().isConnected(); }, 20));
    // Each attempt while the broker is down is refused. On the virtual clock a step of the longest
    // wait lets the next one through (a step made while the service waits for something else,
    // its queue or a refusal, only adds a step): ten attempts over ten virtual minutes and more,
    // where the service used to stop at six.
    const double longest = static_cast<double>(VRPresenceService::kLongestRetryMicros) / 1e6;
    for (int step = 0; step < 100 && service().retriesAttempted() < 10; ++step) {
        const int before = service().retriesAttempted();
        advance(longest);
        runMainUntil([&] { return service().retriesAttempted() > before; }, 1);
    }
    ASSERT_GE(service().retriesAttempted(), 10);
    EXPECT_FALSE(service().isConnected());
    EXPECT_FALSE(service().isShuttingDown());
    // The spent queue was followed by a new one, kept while the broker refuses connections.
    ASSERT_TRUE(service().presenceQueue());
    const std::string queue = *service().presenceQueue();
    EXPECT_EQ(queueRequests(), 1u);

    ASSERT_TRUE(restartBroker());
    // The clock moves only between attempts: a login the broker is slow to answer is waited for
    // in real time, not cut short by the login time-out.
    for (int step = 0; step < 10 && !service().isConnected(); ++step) {
        const int before = service().retriesAttempted();
        advance(longest);
        runMainUntil([&] { return service().isConnected() || service().retriesAttempted() > before; }, 60);
    }
    ASSERT_TRUE(service().isConnected());
    EXPECT_TRUE(playerNoticedThrough(queue, "Bob"));
}

TEST_F(PresenceBrokerTest, TheBrokerAnswersTheAcknowledgementOfAnAutomaticSubscriptionWithAnError)
{
    // The subscription as it would be without an "ack" header: automatic acknowledgement.
    const std::string queue = "/queue/automatic-" + std::to_string(getpid());
    Sender subscriber;
    platform::Ref<VRStompClient> listening = logIn(subscriber);
    listening->subscribeToDestination(queue, VRStompHeaders{{"auto-delete", "true"}, {"exclusive", "true"}, {"receipt", "s"}});
    Sender sender;
    platform::Ref<VRStompClient> sending = logIn(sender);
    for (int i = 0; i < 100 && subscriber.messages.empty(); ++i) {
        send(*sending, queue, "hello");
        runMainUntil([&] { return !subscriber.messages.empty(); }, 0.2);
    }
    ASSERT_FALSE(subscriber.messages.empty());
    listening->ack(subscriber.messages[0].first);
    ASSERT_TRUE(runMainUntil([&] { return subscriber.disconnected; }, 20));
    ASSERT_EQ(subscriber.errors.size(), 1u);
    EXPECT_EQ(subscriber.errors[0], "precondition_failed");
}

} // namespace
} // namespace presence_test
