// The presence service's tests: the scripted TLS STOMP server (stomp_script_server.py serve)
// driven from the test, and a client started through the facade against the local stand-in
// service, with the presence thread on a virtual clock and the presence host on 127.0.0.1.
#pragma once

#include "PresenceTestSupport.h"
#include "SessionTestSupport.h"

#include "Presence/VRPresenceService.h"
#include "Presence/VRStompClient.h"
#include "Presence/VRStompFrame.h"

#include "clock/Clock.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace presence_test {

// What the scripted server reported: "connected", "closed" or "frame" (then the command, the
// headers in wire order and the body bytes as received, without the frame's NUL).
struct StompEvent {
    std::string kind;
    int connection = 0;
    std::string command;
    VRStompHeaders headers;
    std::string body;

    // The header's value, or "(none)".
    std::string header(const std::string& name) const;
};

class ScriptedStompServer {
public:
    // Starts it with the test authority's server certificate; false when it could not start.
    bool start();
    uint16_t port() const { return m_nPort; }

    // Runs the main loop until the server reports an event the match accepts that no earlier
    // wait took, and takes it; nothing after `seconds`.
    std::optional<StompEvent> waitFor(const std::function<bool(const StompEvent&)>& match, double seconds = 30);
    std::optional<StompEvent> waitForFrame(const std::string& command, double seconds = 30);
    // Runs the main loop for a while and answers whether the server reported anything the match
    // accepts meanwhile (taken or not).
    bool reportsWithin(const std::function<bool(const StompEvent&)>& match, double seconds);
    // Every event reported so far.
    const std::vector<StompEvent>& events() const { return m_events; }

    // Writes a frame (built as the client builds its own) to the connection.
    void send(int connection, const std::string& command, const VRStompHeaders& headers, const std::string& body = "");
    // Writes the bytes as they are (a frame as a broker builds it, say).
    void sendBytes(int connection, const std::string& bytes);
    void close(int connection);
    // The next CONNECT is answered with ERROR.
    void refuseNextLogin();
    // Each of the next `count` connections is closed as soon as it is made (before its login);
    // in force when this returns.
    void hangUp(int count);

private:
    void readAvailable(double seconds);

    std::optional<Process> m_process;
    uint16_t m_nPort = 0;
    std::vector<StompEvent> m_events;
    std::vector<bool> m_taken;
};

// One push of a stream of pushes (the tests of what pushes cost): its body, and the notices it
// gives in order (none when refused).
struct FloodPush {
    std::string body;
    std::vector<std::string> notices;
    bool refused = false;
};

// The push of that number, made alike on every call (seeded by it): mostly one player of a
// long name (1 to 63 KB); every 32 pushes a list of players filling 60 KB (every fifth offline,
// which is announced but not noticed), a post with a long body, a push of exactly the bound of a
// push, and one over it.
FloodPush floodPush(size_t index);

// A recorded notice: its text, category and type.
struct NoticeRecord {
    std::string text;
    int category = 0;
    int type = 0;
};

// The game's notice delegate of these tests: records each notice and declines it, unless told
// to allow them.
class NoticeRecorder final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    platform::Ref<platform::Number> isAllowed(platform::Object* data);
    std::vector<NoticeRecord> m_notices;
    bool m_bAllow = false;
};

class PresenceServiceTest : public vrtest::SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A bootstrap reply for user 42 "Aster" with token "tk": presence shared or not, the queue
    // (none: no element) and the pipe flag.
    static vrtest::ServiceFixture::Bootstrap presenceBootstrap(const std::optional<std::string>& queue, bool broadcast = true,
                                                               bool pipe = false);
    // Approved, started and bootstrapped with the reply.
    void startWith(const vrtest::ServiceFixture::Bootstrap& reply);
    // Started with a queue: runs until the session has subscribed, and answers the SUBSCRIBE.
    StompEvent startSubscribed(const std::string& queue = "/queue/mine", bool pipe = false);

    // Lets what each thread handed the other run until nothing more is handed over (settle),
    // then moves the presence thread's clock on and lets it look at its timers.
    void advance(double seconds);
    void settle();
    // Runs the main loop until the condition holds (at most 30 seconds of real time).
    bool runMainUntil(const std::function<bool()>& condition, double seconds = 30);
    size_t queueRequests() { return requestsTo("/presence/queue.xml").size(); }
    VRPresenceService& service();

    platform::FakeClock m_clock{1'000'000};
    ScriptedStompServer m_stomp;
    platform::Ref<NoticeRecorder> m_pNotices = platform::makeRef<NoticeRecorder>();
};

// A connection of a test's own to the real broker, logged in as the broker's default user: what it
// hears (message id, body), the errors and receipts the broker sends, and whether it connected or
// went.
class BrokerSender : public VRStompClientDelegate {
public:
    void stompClientMessageReceived(VRStompClient*, const std::string& body, const VRStompHeaders& headers) override;
    void stompClientDidConnect(VRStompClient*) override { connected = true; }
    void stompClientDidDisconnect(VRStompClient*) override { disconnected = true; }
    void serverDidSendError(VRStompClient*, const std::string& message, const std::string&) override
    {
        errors.push_back(message);
    }
    void serverDidSendReceipt(VRStompClient*, const std::string& receiptId) override { receipts.push_back(receiptId); }

    std::vector<std::pair<std::string, std::string>> messages;  // message id, body
    std::vector<std::string> errors;
    std::vector<std::string> receipts;
    bool connected = false;
    bool disconnected = false;
};

// The presence service against the real broker that the CTest fixture starts once per run
// (broker_fixture.py), the service's port pointed at it; skipped, with the reason, where the
// broker cannot start.
class BrokerServiceTest : public PresenceServiceTest {
protected:
    void SetUp() override;
    // Starts the broker again when a test left it stopped.
    void TearDown() override;
    // Started with the queue as the broker user the fixture makes ("presence-player", whose
    // passcode is the access token): runs until the session has logged in.
    void startOnBroker(const std::string& queue);
    // A connection of the test's own, logged in.
    platform::Ref<VRStompClient> logIn(BrokerSender& delegate);
    // The TLS settings of such a connection: the test authority's.
    static VREventSocketTLSSettings brokerTLS();
    // Sends the body to the queue the service declared ("/queue/NAME"), without declaring it again.
    static void send(VRStompClient& client, const std::string& queue, const std::string& body);
    // Through a connection of the test's own: offline players are sent to the queue until one is
    // announced, which shows the service's subscription stands (they are announced, never
    // noticed); then the named player comes online. Answers whether that was noticed.
    bool playerNoticedThrough(const std::string& queue, const std::string& name);
    // Stops the broker at once (its port refuses connections), and starts it again on the same
    // ports, waiting (in real time) until it answers; false when it did not come back.
    void haltBroker();
    bool restartBroker();

    uint16_t m_nPort = 0;
    bool m_bHalted = false;
};

} // namespace presence_test
