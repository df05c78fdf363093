// The presence service against the real broker that the CTest fixture starts once per run
// (broker_fixture.py): it logs in over TLS as the local user with the access token (a broker user
// the fixture makes), subscribes to its queue, hears players that a second connection sends, and
// its acknowledgements keep the session; after the broker was stopped for many minutes of the
// service's virtual clock and started again, it is heard again. Beside it, the broker's answer to
// the acknowledgement of a message of an automatic subscription: ERROR, which would end presence
// for the run. And a stream of pushes the main thread is slow to take waits in the broker while the
// connection holds its reading. Skipped, with the reason, where the broker cannot start.
#include "PresenceServiceTestSupport.h"

#include "runloop/LoopThread.h"

#include <unistd.h>

#include <chrono>
#include <thread>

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

// A stream of pushes through the broker to a main thread that takes none of them for a while:
// the presence connection stops reading once the pushes waiting hold their bound, and the broker
// holds the rest for it; the session holds, and once the main thread takes them every player and
// post is noticed in the order sent (a push of the bound of a push among them) and each push over
// the bound is refused and logged with its size.
TEST_F(PresenceBrokerTest, AStreamOfPushesWaitsInTheBrokerWhileTheMainThreadIsHeldAndArrivesInOrder)
{
    const std::string queue = "/queue/stream-" + std::to_string(getpid());
    startOnBroker(queue);
    ASSERT_TRUE(playerNoticedThrough(queue, "Bob"));
    settle();
    m_pNotices->m_notices.clear();

    // A sender of the test's own on a thread of its own, so that the main thread stays held; the
    // last push asks for a receipt, which comes once the broker has taken them all.
    constexpr size_t kPushes = 192;  // about 6 MB
    platform::LoopThread thread("broker sender");
    Sender sender;
    platform::Ref<VRStompClient> sending;
    // The connection goes on its own thread, however the test ends.
    struct LetGo {
        platform::LoopThread& thread;
        platform::Ref<VRStompClient>& client;
        ~LetGo() { thread.loop().perform([this] { client = nullptr; }, true); }
    } letGo{thread, sending};
    const auto onSender = [&](const std::function<bool()>& check) {
        bool result = false;
        thread.loop().perform([&] { result = check(); }, true);
        return result;
    };
    const auto waitOnSender = [&](const std::function<bool()>& check) {
        for (const double end = steadySeconds() + 60; steadySeconds() < end;) {
            if (onSender(check))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    thread.loop().perform(
        [&] { sending = platform::makeRef<VRStompClient>("localhost", m_nPort, "player", "secret", &sender, true, brokerTLS()); }, true);
    ASSERT_TRUE(waitOnSender([&] { return sender.connected || sender.disconnected; }));
    ASSERT_TRUE(onSender([&] { return sender.connected; }));
    ::testing::internal::CaptureStderr();
    thread.loop().perform(
        [&] {
            const std::string destination = "/amq/queue/" + queue.substr(std::string("/queue/").size());
            // Framed with the NUL right after the body, so that the broker keeps the body's bytes
            // alone (the client's own frames put a line feed before the NUL, which it would keep).
            for (size_t index = 0; index < kPushes; ++index) {
                std::string frame = "SEND\ndestination:" + destination + (index + 1 == kPushes ? "\nreceipt:all" : "") + "\n\n" +
                                    floodPush(index).body;
                frame += '\0';
                sending->socket()->writeData(std::move(frame), VRStompClient::kWriteTimeout, VRStompClient::kWriteTag);
            }
        },
        true);
    ASSERT_TRUE(waitOnSender([&] { return !sender.receipts.empty() || sender.disconnected; }));
    // The presence thread has read up to the bound and waits; the broker holds what is left.
    for (const double end = steadySeconds() + 60;
         steadySeconds() < end && service().waitingPushBytes() < VRPresenceConnection::kMaxWaitingPushBytes;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(service().waitingPushBytes(), VRPresenceConnection::kMaxWaitingPushBytes);

    std::vector<std::string> expected;
    std::vector<size_t> refusedSizes;
    for (size_t index = 0; index < kPushes; ++index) {
        const FloodPush push = floodPush(index);
        expected.insert(expected.end(), push.notices.begin(), push.notices.end());
        if (push.refused)
            refusedSizes.push_back(push.body.size());
    }
    std::vector<std::string> noticed;
    EXPECT_TRUE(runMainUntil(
        [&] {
            for (const NoticeRecord& notice : m_pNotices->m_notices)
                noticed.push_back(notice.text);
            m_pNotices->m_notices.clear();
            return noticed.size() >= expected.size();
        },
        120));
    settle();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(noticed == expected) << noticed.size() << " noticed of " << expected.size();
    EXPECT_TRUE(m_pNotices->m_notices.empty());
    std::vector<size_t> loggedSizes;
    for (size_t at = log.find("Presence push "); at != std::string::npos; at = log.find("Presence push ", at + 1)) {
        const size_t of = log.find(" of ", at);
        loggedSizes.push_back(std::stoul(log.substr(of + 4)));
    }
    EXPECT_EQ(loggedSizes, refusedSizes);
    EXPECT_TRUE(onSender([&] { return sender.errors.empty() && !sender.disconnected; }));
    EXPECT_TRUE(service().isConnected());
    EXPECT_EQ(service().waitingPushBytes(), 0u);
}

} // namespace
} // namespace presence_test
