// The STOMP client against a real broker started once per test run by the CTest fixture
// (broker_fixture.py): TLS, log-in, subscription and a message from a second connection, and the
// broker's refusal of a wrong passcode. Skipped, with the reason, where the broker cannot start.
#include "PresenceTestSupport.h"

#include "Presence/VRStompClient.h"

#include <unistd.h>


using namespace presence_test;

namespace {

class BrokerDelegate : public VRStompClientDelegate {
public:
    std::vector<std::string> events;
    bool connected = false;
    bool disconnected = false;

    void stompClientMessageReceived(VRStompClient*, const std::string& body, const VRStompHeaders& headers) override
    {
        const std::string* destination = VRStompFindHeader(headers, "destination");
        events.push_back("message " + (destination != nullptr ? *destination : std::string("?")) + " " + body);
    }
    void stompClientDidConnect(VRStompClient*) override { connected = true; }
    void stompClientDidDisconnect(VRStompClient*) override { disconnected = true; }
    void serverDidSendReceipt(VRStompClient*, const std::string& receiptId) override
    {
        events.push_back("receipt " + receiptId);
    }
    void serverDidSendError(VRStompClient*, const std::string& message, const std::string&) override
    {
        events.push_back("error " + message);
    }
};

class BrokerTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        std::string reason;
        const std::optional<uint16_t> port = brokerPort(reason);
        if (!port)
            GTEST_SKIP() << reason;
        m_nPort = *port;
    }

    platform::Ref<VRStompClient> logIn(BrokerDelegate& delegate, const std::string& passcode = "secret")
    {
        VREventSocketTLSSettings tls = VRStompClient::defaultTLSSettings();  // the system's store too
        tls.authorityFiles = {authorityFile("ca.pem")};
        return platform::makeRef<VRStompClient>("localhost", m_nPort, "player", passcode, &delegate, true, tls);
    }

    uint16_t m_nPort = 0;
};

TEST_F(BrokerTest, AMessageSentByASecondConnectionReachesTheSubscriber)
{
    const std::string queue = "/queue/ravelmoor-presence-" + std::to_string(getpid());
    BrokerDelegate listener;
    platform::Ref<VRStompClient> subscriber = logIn(listener);
    ASSERT_TRUE(pumpUntil([&] { return listener.connected || listener.disconnected; }, 20));
    ASSERT_TRUE(listener.connected);
    EXPECT_TRUE(subscriber->socket()->isSecure());
    EXPECT_FALSE(subscriber->sessionId().empty());
    subscriber->subscribeToDestination(queue, VRStompHeaders{{"receipt", "subscribed"}, {"ack", "auto"}});
    ASSERT_TRUE(pumpUntil([&] { return !listener.events.empty(); }, 20));
    EXPECT_EQ(listener.events[0], "receipt subscribed");

    BrokerDelegate sender;
    platform::Ref<VRStompClient> second = logIn(sender);
    ASSERT_TRUE(pumpUntil([&] { return sender.connected || sender.disconnected; }, 20));
    ASSERT_TRUE(sender.connected);
    EXPECT_NE(second->sessionId(), subscriber->sessionId());
    second->sendMessage("hello from the second connection", queue);
    ASSERT_TRUE(pumpUntil([&] { return listener.events.size() == 2; }, 20));
    // The body as the broker sends it back: our line feed, its NUL, and the parser's line feed.
    EXPECT_EQ(listener.events[1], "message " + queue + " hello from the second connection\n" + std::string(1, '\0') + "\n");
    EXPECT_TRUE(sender.events.empty());
}

TEST_F(BrokerTest, AWrongPasscodeIsAnsweredWithAnError)
{
    BrokerDelegate delegate;
    platform::Ref<VRStompClient> client = logIn(delegate, "not the passcode");
    ASSERT_TRUE(pumpUntil([&] { return !delegate.events.empty() || delegate.disconnected; }, 20));
    EXPECT_FALSE(delegate.connected);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"error Bad CONNECT"}));
}

} // namespace
