// The STOMP client against a real broker started once per test run by the CTest fixture
// (broker_fixture.py): TLS, log-in, subscription and a message from a second connection, and the
// broker's refusal of a wrong passcode; and the node as the fixture keeps it, listening on the
// loopback address only, its port mapper in its own process group. Skipped, with the reason,
// where the broker cannot start.
#include "PresenceTestSupport.h"

#include "Presence/VRStompClient.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>


using namespace presence_test;

namespace {

class BrokerDelegate : public VRStompClientDelegate {
public:
    std::vector<std::string> events;
    bool connected = false;
    bool disconnected = false;
    bool acknowledges = false;  // each message, as a subscription with client acknowledgement needs

    void stompClientMessageReceived(VRStompClient* client, const std::string& body, const VRStompHeaders& headers) override
    {
        const std::string* destination = VRStompFindHeader(headers, "destination");
        events.push_back("message " + (destination != nullptr ? *destination : std::string("?")) + " " + body);
        const std::string* messageId = VRStompFindHeader(headers, "message-id");
        if (acknowledges && messageId != nullptr)
            client->ack(*messageId);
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

    // Logs in and waits for CONNECTED; false when the broker closed or refused instead.
    bool logInAndWait(BrokerDelegate& delegate, platform::Ref<VRStompClient>& client)
    {
        client = logIn(delegate);
        return pumpUntil([&] { return delegate.connected || delegate.disconnected; }, 20) && delegate.connected;
    }
    // Subscribes to the queue asking for a receipt, and waits for it.
    bool subscribe(VRStompClient& client, BrokerDelegate& delegate, const std::string& queue, const std::string& ack)
    {
        client.subscribeToDestination(queue, VRStompHeaders{{"receipt", "subscribed"}, {"ack", ack}});
        return pumpUntil([&] { return !delegate.events.empty(); }, 20) && delegate.events[0] == "receipt subscribed";
    }

    uint16_t m_nPort = 0;
};

TEST_F(BrokerTest, AMessageSentByASecondConnectionReachesTheSubscriber)
{
    const std::string queue = "/queue/ravelmoor-presence-" + std::to_string(getpid());
    BrokerDelegate listener;
    platform::Ref<VRStompClient> subscriber;
    ASSERT_TRUE(logInAndWait(listener, subscriber));
    EXPECT_TRUE(subscriber->socket()->isSecure());
    EXPECT_FALSE(subscriber->sessionId().empty());
    ASSERT_TRUE(subscribe(*subscriber, listener, queue, "auto"));

    BrokerDelegate sender;
    platform::Ref<VRStompClient> second;
    ASSERT_TRUE(logInAndWait(sender, second));
    EXPECT_NE(second->sessionId(), subscriber->sessionId());
    second->sendMessage("hello from the second connection", queue);
    ASSERT_TRUE(pumpUntil([&] { return listener.events.size() == 2; }, 20));
    // The body as the broker sends it back: our line feed, its NUL, and the parser's line feed.
    EXPECT_EQ(listener.events[1], "message " + queue + " hello from the second connection\n" + std::string(1, '\0') + "\n");
    EXPECT_TRUE(sender.events.empty());
}

// A body holding NULs (sent with its content-length) and one that is not UTF-8 arrive whole and
// are acknowledged: a later subscriber to the queue gets neither again, only the next message.
TEST_F(BrokerTest, BodiesWithNulsOrNotUtf8ArriveWholeAndAreAcknowledged)
{
    const std::string queue = "/queue/ravelmoor-bytes-" + std::to_string(getpid());
    BrokerDelegate listener;
    listener.acknowledges = true;
    platform::Ref<VRStompClient> subscriber;
    ASSERT_TRUE(logInAndWait(listener, subscriber));
    ASSERT_TRUE(subscribe(*subscriber, listener, queue, "client"));

    BrokerDelegate sender;
    platform::Ref<VRStompClient> second;
    ASSERT_TRUE(logInAndWait(sender, second));
    const std::string withNuls = std::string("one") + '\0' + "two" + '\0';
    // The frame's line feed after the body belongs to it too.
    second->sendFrame("SEND", {{"destination", queue}, {"content-length", std::to_string(withNuls.size() + 1)}}, &withNuls);
    second->sendMessage("caf\xe9 cr\xe8me", queue);
    ASSERT_TRUE(pumpUntil([&] { return listener.events.size() == 3 || listener.disconnected; }, 20));
    const std::string end = "\n" + std::string(1, '\0') + "\n";
    EXPECT_EQ(listener.events, (std::vector<std::string>{"receipt subscribed", "message " + queue + " " + withNuls + end,
                                                          "message " + queue + " caf\xe9 cr\xe8me" + end}));
    // The broker takes frames in order: once it confirms the unsubscription it has had both
    // acknowledgements (what is unacknowledged goes back to the queue).
    subscriber->sendFrame("UNSUBSCRIBE", {{"destination", queue}, {"receipt", "left"}}, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return listener.events.size() == 4 || listener.disconnected; }, 20));
    EXPECT_EQ(listener.events.back(), "receipt left");
    subscriber->disconnect();

    BrokerDelegate later;
    platform::Ref<VRStompClient> again;
    ASSERT_TRUE(logInAndWait(later, again));
    ASSERT_TRUE(subscribe(*again, later, queue, "auto"));
    second->sendMessage("marker", queue);
    const std::string marker = "message " + queue + " marker" + end;
    ASSERT_TRUE(pumpUntil([&] {
        return std::find(later.events.begin(), later.events.end(), marker) != later.events.end() || later.disconnected;
    }, 20));
    std::vector<std::string> messages;
    for (const std::string& event : later.events) {
        if (event.rfind("message ", 0) == 0)
            messages.push_back(event);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{marker}));
}

TEST_F(BrokerTest, AWrongPasscodeIsAnsweredWithAnError)
{
    BrokerDelegate delegate;
    platform::Ref<VRStompClient> client = logIn(delegate, "not the passcode");
    ASSERT_TRUE(pumpUntil([&] { return !delegate.events.empty() || delegate.disconnected; }, 20));
    EXPECT_FALSE(delegate.connected);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"error Bad CONNECT"}));
}

// The listening TCP sockets of this machine, by inode: the local address as /proc/net/tcp and tcp6
// write it (hexadecimal, in the kernel's byte order) and whether it is a loopback address.
std::map<unsigned long, bool> listeningOnLoopback()
{
    std::map<unsigned long, bool> sockets;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, user, timeout;
            unsigned long inode = 0;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> user >> timeout >> inode) ||
                state != "0A")
                continue;
            const std::string address = local.substr(0, local.find(':'));
            // 127.0.0.0/8 (its first byte written last), ::1, and 127.0.0.0/8 mapped into IPv6.
            sockets[inode] = (address.size() == 8 && address.substr(6) == "7F") ||
                             address == "00000000000000000000000001000000" ||
                             (address.size() == 32 && address.substr(0, 24) == "0000000000000000FFFF0000" &&
                              address.substr(30) == "7F");
        }
    }
    return sockets;
}

// The node's process group (the fixture notes its leader) and the commands of its processes that
// listen, each with whether every socket it listens on is on a loopback address.
TEST_F(BrokerTest, TheNodeAndItsPortMapperListenInTheNodesGroupOnTheLoopbackAddressOnly)
{
    std::ifstream groupFile(std::string(RAVELMOOR_BINARY_DIR) + "/tests/presence-broker/group");
    int group = 0;
    ASSERT_TRUE(groupFile >> group) << "the fixture noted no process group";
    const std::map<unsigned long, bool> listening = listeningOnLoopback();
    std::map<std::string, bool> listeners;  // command -> every socket it listens on is on loopback
    DIR* proc = ::opendir("/proc");
    ASSERT_NE(proc, nullptr);
    while (const dirent* entry = ::readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 1));
        std::string state;
        int parent = 0, processGroup = 0;
        if (!(fields >> state >> parent >> processGroup) || processGroup != group)
            continue;
        std::ifstream commFile("/proc/" + pid + "/comm");
        std::string command;
        std::getline(commFile, command);
        DIR* descriptors = ::opendir(("/proc/" + pid + "/fd").c_str());
        if (descriptors == nullptr)
            continue;
        while (const dirent* descriptor = ::readdir(descriptors)) {
            char target[64] = {};
            const std::string link = "/proc/" + pid + "/fd/" + descriptor->d_name;
            if (::readlink(link.c_str(), target, sizeof target - 1) <= 0 || std::strncmp(target, "socket:[", 8) != 0)
                continue;
            const auto found = listening.find(std::strtoul(target + 8, nullptr, 10));
            if (found == listening.end())
                continue;
            const auto known = listeners.find(command);
            listeners[command] = (known == listeners.end() || known->second) && found->second;
        }
        ::closedir(descriptors);
    }
    ::closedir(proc);
    EXPECT_EQ(listeners, (std::map<std::string, bool>{{"beam.smp", true}, {"epmd", true}}));
}

} // namespace
