// The presence service tests' server and client.
#include "PresenceServiceTestSupport.h"

#include "../../support/EscapedText.h"

#include "Notifications/VRNotificationData.h"
#include "VRDelegatesContainer.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"

#include <chrono>
#include <random>
#include <sstream>

namespace presence_test {

namespace {

// Undoes backslash escapes in one pass from left to right: \n, \t and \0 give newline, tab and
// NUL, and another escaped character stands for itself. A pair is consumed together, so two
// backslashes followed by n give a backslash and an n, not a newline.
std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept; without the size test the
        // next read would append the string's terminating NUL.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next == '0' ? '\0' : next;
    }
    return out;
}

// "connected N", "closed N" or "frame N COMMAND\tname:value...\tbody:BODY".
std::optional<StompEvent> parseEvent(const std::string& line)
{
    std::istringstream words(line);
    StompEvent event;
    // A line without both a word and a number is no event.
    if (!(words >> event.kind >> event.connection))
        return std::nullopt;
    if (event.kind != "frame")
        return event;
    std::string rest;
    std::getline(words, rest);
    // getline starts right behind the number, so the separating blank is still there; left in, it
    // would become part of the command and waitForFrame would not match it.
    if (!rest.empty() && rest[0] == ' ')
        rest.erase(0, 1);
    size_t start = 0;
    bool first = true;
    for (;;) {
        const size_t tab = rest.find('\t', start);
        // The line is cut at raw tabs before the body is unescaped, so a tab written as \t inside
        // the body does not split it. "SEND\tdestination:/queue/a\tbody:hi" gives the command
        // SEND, one header and the body "hi".
        const std::string field = rest.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (first) {
            event.command = field;
            first = false;
        } else if (field.compare(0, 5, "body:") == 0) {
            event.body = unescape(field.substr(5));
        } else {
            const size_t colon = field.find(':');
            // Cut at the first colon, so a value may hold colons itself: "destination:/queue/a:b"
            // has the value "/queue/a:b". A field without a colon becomes a name with an empty
            // value.
            event.headers.emplace_back(field.substr(0, colon), colon == std::string::npos ? "" : field.substr(colon + 1));
        }
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return event;
}

// A name of `length` characters (or of its number alone when longer), beginning with the push's
// number so that no two are alike.
std::string floodName(size_t index, size_t length)
{
    // Built on the first call and shared by the later ones, so a long run of pushes copies letters
    // instead of making them anew.
    static const std::string s_letters = [] {
        std::string letters(VRPresenceConnection::kMaxPushBytes, ' ');
        for (size_t i = 0; i < letters.size(); ++i)
            letters[i] = static_cast<char>('a' + i % 26);
        return letters;
    }();
    std::string name = "Player " + std::to_string(index) + " ";
    // "Player 7 " has 9 characters: a length of 12 gives "Player 7 abc", a length of 5 leaves it
    // whole. Without the test the unsigned subtraction would wrap around.
    if (name.size() < length)
        name.append(s_letters, 0, length - name.size());
    return name;
}

// Id and name go in unescaped, so they must hold no markup characters. The text around them has a
// fixed length, which floodPush relies on when it measures a push with an empty name.
std::string floodUser(const std::string& id, const std::string& name, bool online)
{
    return "<user><id>" + id + "</id><name>" + name + "</name><online>" + (online ? "1" : "0") + "</online></user>";
}

} // namespace

// Answering "(none)" lets a test tell a missing header from one with an empty value in a plain
// comparison.
std::string StompEvent::header(const std::string& name) const
{
    const std::string* value = VRStompFindHeader(headers, name);
    return value != nullptr ? *value : "(none)";
}

bool ScriptedStompServer::start()
{
    // The process gets an input pipe (the true) because the other methods drive the script by
    // writing command lines to it.
    m_process.emplace(std::vector<std::string>{"/usr/bin/python3", std::string(RAVELMOOR_SOURCE_DIR) + "/tests/VudaRovod/Presence/stomp_script_server.py",
                                               authorityFile("server.pem"), authorityFile("server.key"), "serve"},
                      true);
    // The script's first line must be "PORT N" and come within 20 seconds; "PORT 40123" gives
    // 40123.
    const std::optional<std::string> line = m_process->readLine(20);
    if (!line || line->compare(0, 5, "PORT ") != 0)
        return false;
    m_nPort = static_cast<uint16_t>(std::stoi(line->substr(5)));
    return true;
}

// Moves the script's finished lines into m_events, waiting at most `seconds` for the first. Lines
// that are no event are dropped. m_events and m_taken grow together, since waitFor uses one index
// for both.
void ScriptedStompServer::readAvailable(double seconds)
{
    while (std::optional<std::string> line = m_process->readLine(seconds)) {
        if (std::optional<StompEvent> event = parseEvent(*line)) {
            m_events.push_back(std::move(*event));
            m_taken.push_back(false);
        }
        // With no time left, readLine hands out just the lines it has already buffered, so the
        // loop drains them without waiting again.
        seconds = 0;
    }
}

std::optional<StompEvent> ScriptedStompServer::waitFor(const std::function<bool(const StompEvent&)>& match, double seconds)
{
    const double end = steadySeconds() + seconds;
    for (;;) {
        // Each round starts again at the oldest event, so one that an earlier wait passed over,
        // because its match wanted something else, can still be found.
        for (size_t i = 0; i < m_events.size(); ++i) {
            if (!m_taken[i] && match(m_events[i])) {
                m_taken[i] = true;
                return m_events[i];
            }
        }
        // Tested after the scan, so events read in the last round are still looked at before
        // giving up.
        if (steadySeconds() > end)
            return std::nullopt;
        // The main loop runs between the short reads, so work posted to it goes on while the test
        // waits for the script.
        platform::RunLoop::main().runFor(2'000);
        readAvailable(0.003);
    }
}

std::optional<StompEvent> ScriptedStompServer::waitForFrame(const std::string& command, double seconds)
{
    return waitFor([&](const StompEvent& event) { return event.kind == "frame" && event.command == command; }, seconds);
}

// Runs for the full time even if a match comes early, which suits a test that something does not
// happen. The search then covers all of m_events, including those reported before the call, and
// takes none.
bool ScriptedStompServer::reportsWithin(const std::function<bool(const StompEvent&)>& match, double seconds)
{
    const double end = steadySeconds() + seconds;
    while (steadySeconds() < end) {
        platform::RunLoop::main().runFor(2'000);
        readAvailable(0.003);
    }
    for (const StompEvent& event : m_events) {
        if (match(event))
            return true;
    }
    return false;
}

void ScriptedStompServer::send(int connection, const std::string& command, const VRStompHeaders& headers,
                               const std::string& body)
{
    sendBytes(connection, VRStompFrame::build(command, headers, &body));
}

// The script takes one command per line while a frame holds newlines and a NUL, so the bytes are
// escaped to stay on one line.
void ScriptedStompServer::sendBytes(int connection, const std::string& bytes)
{
    std::string line = "send " + std::to_string(connection) + " ";
    appendEscaped(line, bytes, true);
    m_process->writeLine(line);
}

// Returns once the command is written, without waiting for the script to carry it out;
// refuseNextLogin does the same.
void ScriptedStompServer::close(int connection)
{
    m_process->writeLine("close " + std::to_string(connection));
}

void ScriptedStompServer::refuseNextLogin()
{
    m_process->writeLine("refuse");
}

void ScriptedStompServer::hangUp(int count)
{
    m_process->writeLine("hangup " + std::to_string(count));
    // The script's answer "hangup 3" parses as kind "hangup" with the count 3 in `connection`.
    // Waiting for it ensures that the command is in force before the test makes a connection.
    EXPECT_TRUE(waitFor([&](const StompEvent& event) { return event.kind == "hangup" && event.connection == count; }));
}

FloodPush floodPush(size_t index)
{
    const size_t bound = VRPresenceConnection::kMaxPushBytes;
    FloodPush push;
    const std::string id = "f" + std::to_string(index);
    // Pushes 64, 65, 66 and 67 are the list, the post, the one at the bound and the one over it;
    // 68 to 95 are single players.
    switch (index % 32) {
    case 0: {
        push.body = "<resources>";
        // The size is tested before a user is added, so the list ends with the whole user that
        // takes it to 61,440 bytes or more.
        for (int k = 0; push.body.size() < 60 * 1024; ++k) {
            const std::string name = "Player " + std::to_string(index) + "." + std::to_string(k);
            push.body += floodUser(id + "." + std::to_string(k), name, k % 5 != 0);
            // Users 0, 5, 10 and so on are sent offline and add no expected notice; the first
            // notice of push 32 is "Player 32.1 is online".
            if (k % 5 != 0)
                push.notices.push_back(name + " is online");
        }
        push.body += "</resources>";
        return push;
    }
    case 1: {
        const std::string author = "Writer " + std::to_string(index);
        push.body = "<resources><post><id>" + id + "</id><body>" + std::string(40 * 1024, 'w') +
                    "</body><user><id>7</id><name>" + author +
                    "</name></user><is_discussion_conversation>1</is_discussion_conversation></post></resources>";
        push.notices.push_back("New message from " + author);
        return push;
    }
    case 2:
    case 3: {
        // Exactly the bound, or more by a number of bytes of its own, so the log tells them apart.
        const size_t size = index % 32 == 2 ? bound : bound + 1 + index % 4096;
        // Measures the push with an empty name, so that the name can fill the rest. For push 2
        // this frame is 78 bytes, so the name gets the bound less 78 and the body is exactly the
        // bound.
        const std::string frame = "<resources>" + floodUser(id, "", true) + "</resources>";
        const std::string name = floodName(index, size - frame.size());
        push.body = "<resources>" + floodUser(id, name, true) + "</resources>";
        // A push of exactly the bound is still expected to be accepted.
        push.refused = size > bound;
        if (!push.refused)
            push.notices.push_back(name + " is online");
        return push;
    }
    default: {
        // Seeded by the index, so a test can make the same push again to compare notices instead
        // of keeping it.
        std::mt19937 random(static_cast<unsigned>(index));
        const std::string name = floodName(index, std::uniform_int_distribution<size_t>(1024, 63 * 1024)(random));
        push.body = "<resources>" + floodUser(id, name, true) + "</resources>";
        push.notices.push_back(name + " is online");
        return push;
    }
    }
}

const platform::ClassInfo& NoticeRecorder::staticClass()
{
    return platform::defineClassOnce<NoticeRecorder, platform::Object>(
        "TestPresenceNoticeRecorder", [](platform::ClassInfo& cls) {
            cls.action<&NoticeRecorder::isAllowed>("isVudaRovodNotificationAllowed:");
        });
}

platform::Ref<platform::Number> NoticeRecorder::isAllowed(platform::Object* data)
{
    // An object of another type, or null, is not recorded, but it still gets the answer that
    // m_bAllow holds.
    if (const auto* notice = dynamic_cast<const VRNotificationData*>(data))
        m_notices.push_back({notice->notificationText(), notice->notificationCategory(), notice->notificationType()});
    return platform::Number::fromBool(m_bAllow);
}

void PresenceServiceTest::SetUp()
{
    vrtest::SessionTest::SetUp();
    // The port is known only after the start, so this comes before setPresencePort. A failure
    // leaves SetUp here; GoogleTest then skips the test body but still runs TearDown.
    ASSERT_TRUE(m_stomp.start()) << "the scripted STOMP server did not start";
    VRPresenceService::setClock(&m_clock);
    VRPresenceService::setPresencePort(m_stomp.port());
    VRPresenceService::addTrustedAuthority(authorityFile("ca.pem"));
    writeSettingsFile("<presence-host>localhost</presence-host>");
    m_pDelegates = VRDelegatesContainer::containerWithVudaRovodDelegate(m_pGame.get(), nullptr, m_pNotices.get());
}

void PresenceServiceTest::TearDown()
{
    // The session is torn down before its settings are withdrawn. These are static and would carry
    // over into the next test, and the clock is a member of this fixture, so its pointer would
    // dangle.
    vrtest::SessionTest::TearDown();
    VRPresenceService::setClock(nullptr);
    VRPresenceService::setPresencePort(0);
    VRPresenceService::clearTrustedAuthorities();
}

vrtest::ServiceFixture::Bootstrap PresenceServiceTest::presenceBootstrap(const std::optional<std::string>& queue,
                                                                         bool broadcast, bool pipe)
{
    vrtest::ServiceFixture::Bootstrap reply = plainBootstrap();
    reply.m_fields.emplace_back("initialize_presence_service", broadcast ? "1" : "0");
    reply.m_fields.emplace_back("pipe_http_over_presence_service", pipe ? "1" : "0");
    // No queue leaves the element out, whereas an empty string sends an empty element.
    if (queue)
        reply.m_fields.emplace_back("presence_queue", *queue);
    return reply;
}

void PresenceServiceTest::startWith(const vrtest::ServiceFixture::Bootstrap& reply)
{
    approve();
    // The reply has to be scripted before start(), which sets off the bootstrap.
    scriptBootstrap(reply);
    start();
    runUntil([] { return VudaRovod::isSuccessfullyBootstrapped(); });
    // A failed ASSERT leaves this method alone, not the test: startSubscribed would still go on to
    // wait for its SUBSCRIBE.
    ASSERT_TRUE(VudaRovod::isSuccessfullyBootstrapped());
    ASSERT_NE(VRPresenceService::sharedInstance(), nullptr);
}

StompEvent PresenceServiceTest::startSubscribed(const std::string& queue, bool pipe)
{
    startWith(presenceBootstrap(queue, true, pipe));
    std::optional<StompEvent> subscribe = m_stomp.waitForFrame("SUBSCRIBE");
    EXPECT_TRUE(subscribe.has_value()) << "no subscription";
    // Without a subscription the caller gets an empty event, so the test reports failures instead
    // of reading an empty optional.
    return subscribe.value_or(StompEvent());
}

// Alternates between the two threads: the presence loop runs its calls while this thread waits,
// then the main loop runs what they posted. Since those calls may give the presence thread new
// work, it ends only when the main loop has nothing pending right after the presence loop's turn.
void PresenceServiceTest::settle()
{
    platform::RunLoop& main = platform::RunLoop::main();
    // Bounded: a call that always posts another must not hold the test.
    for (int round = 0; round < 1000; ++round) {
        if (platform::RunLoop* loop = service().presenceRunLoop()) {
            // The second call runs in a later pass than the first, so after the timers that were
            // due in the first one.
            loop->perform([] {}, true);
            loop->perform([] {}, true);
        }
        if (main.pendingCalls() == 0)
            return;
        main.pump();
    }
}

void PresenceServiceTest::advance(double seconds)
{
    // What the threads handed each other so far has run, its waits counted from now.
    settle();
    // 1.5 seconds become 1,500,000 microseconds.
    m_clock.advanceMicros(static_cast<int64_t>(seconds * 1e6));
    // The empty call gives the presence loop a pass in which it sees the new time. Nothing waits
    // for that pass, so a test that needs its effects calls settle() or waits for them.
    if (platform::RunLoop* loop = service().presenceRunLoop())
        loop->post([] {});
}

bool PresenceServiceTest::runMainUntil(const std::function<bool()>& condition, double seconds)
{
    const double end = steadySeconds() + seconds;
    // The condition is tested before the deadline, so one that already holds succeeds even with no
    // time given. The limit is real time, not m_clock's.
    while (!condition()) {
        if (steadySeconds() > end)
            return false;
        platform::RunLoop::main().runFor(2'000);
    }
    return true;
}

VRPresenceService& PresenceServiceTest::service()
{
    VRPresenceService* instance = VRPresenceService::sharedInstance();
    EXPECT_NE(instance, nullptr);
    return *instance;
}

void BrokerSender::stompClientMessageReceived(VRStompClient*, const std::string& body, const VRStompHeaders& headers)
{
    const std::string* id = VRStompFindHeader(headers, "message-id");
    messages.push_back({id != nullptr ? *id : std::string(), body});
}

void BrokerServiceTest::SetUp()
{
    // The base points the service at the scripted server, so the broker's port has to be set after
    // it.
    PresenceServiceTest::SetUp();
    std::string reason;
    const std::optional<uint16_t> port = brokerPort(reason);
    if (!port)
        GTEST_SKIP() << reason;
    m_nPort = *port;
    VRPresenceService::setPresencePort(m_nPort);
}

void BrokerServiceTest::TearDown()
{
    PresenceServiceTest::TearDown();
    // The broker is shared by the tests of a run, so a test that halted it must not leave it down
    // for the next.
    if (m_bHalted) {
        EXPECT_TRUE(restartBroker()) << "the broker did not start again; the later broker tests fail";
    }
}

void BrokerServiceTest::startOnBroker(const std::string& queue)
{
    vrtest::ServiceFixture::Bootstrap reply = presenceBootstrap(queue);
    // The broker checks the login, so the token and the user of the plain reply are replaced by
    // those of the user it knows.
    for (auto& [name, value] : reply.m_fields) {
        if (name == "access_token")
            value = "presence-token";
    }
    reply.m_user = vrtest::ServiceFixture::Elements{{"id", "presence-player"}, {"name", "Aster"}};
    startWith(reply);
    ASSERT_TRUE(runMainUntil([&] { return service().isConnected(); }, 20));
}

VREventSocketTLSSettings BrokerServiceTest::brokerTLS()
{
    VREventSocketTLSSettings tls = VRStompClient::defaultTLSSettings();
    tls.authorityFiles = {authorityFile("ca.pem")};
    return tls;
}

platform::Ref<VRStompClient> BrokerServiceTest::logIn(BrokerSender& delegate)
{
    platform::Ref<VRStompClient> client =
        platform::makeRef<VRStompClient>("localhost", m_nPort, "player", "secret", &delegate, true, brokerTLS());
    // Waiting for either outcome lets a refused login fail at once instead of after 20 seconds.
    EXPECT_TRUE(runMainUntil([&] { return delegate.connected || delegate.disconnected; }, 20));
    EXPECT_TRUE(delegate.connected);
    return client;
}

bool BrokerServiceTest::playerNoticedThrough(const std::string& queue, const std::string& name)
{
    bool probeHeard = false;
    const platform::NotificationCenter::ObserverId observer = platform::NotificationCenter::defaultCenter().addObserver(
        this, "user_discovered", nullptr, [&](const platform::Notification&) { probeHeard = true; });
    // Declared before the client, which is given its address, so that it is destroyed after the
    // client's reference.
    BrokerSender sender;
    const platform::Ref<VRStompClient> client = logIn(sender);
    // A probe sent before the subscription stands may not arrive, so it is repeated, up to 100
    // times at 0.2 seconds each, about 20 seconds in all.
    for (int i = 0; i < 100 && !probeHeard; ++i) {
        send(*client, queue, "<resources><user><id>0</id><name>probe</name><online>0</online></user></resources>");
        runMainUntil([&] { return probeHeard; }, 0.2);
    }
    // The observer writes to a local variable, so it must be gone before this method returns.
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_TRUE(probeHeard) << "the subscription never delivered";
    // Cleared so that the first notice from here on is the named player's; late probes are offline
    // and add none.
    m_pNotices->m_notices.clear();
    send(*client, queue, "<resources><user><id>7</id><name>" + name + "</name><online>1</online></user></resources>");
    const bool noticed = runMainUntil([&] { return !m_pNotices->m_notices.empty(); }, 20);
    EXPECT_TRUE(sender.errors.empty());
    return noticed && m_pNotices->m_notices[0].text == name + " is online";
}

namespace {

// Runs the broker fixture's script with the command and answers the line it prints.
std::string brokerFixture(const std::string& command)
{
    Process script({"/usr/bin/python3", std::string(RAVELMOOR_SOURCE_DIR) + "/tests/VudaRovod/Presence/broker_fixture.py",
                    command, std::string(RAVELMOOR_BINARY_DIR) + "/tests/presence-broker",
                    std::string(RAVELMOOR_BINARY_DIR) + "/tests/presence-authority"});
    // One line is read and then the script is killed by Process's destructor, so it must print
    // after its work is done. "(nothing)" makes a silent script show up in the failed comparison.
    return script.readLine(150).value_or("(nothing)");
}

} // namespace

void BrokerServiceTest::haltBroker()
{
    // Set before the script runs, so that TearDown restarts the broker even if the halt fails
    // halfway.
    m_bHalted = true;
    EXPECT_EQ(brokerFixture("halt"), "halted");
}

bool BrokerServiceTest::restartBroker()
{
    const std::string state = brokerFixture("restart");
    // Any answer but "ready ..." leaves the flag set, and TearDown tries once more.
    m_bHalted = state.rfind("ready ", 0) != 0;
    // The port must be the old one, as m_nPort and the service's port were set from it in SetUp.
    EXPECT_EQ(state, "ready " + std::to_string(m_nPort));
    return !m_bHalted;
}

// The queue must begin with "/queue/", whose 7 characters are cut off: "/queue/mine" is sent to
// "/amq/queue/mine".
void BrokerServiceTest::send(VRStompClient& client, const std::string& queue, const std::string& body)
{
    // "/amq/queue/" sends to the queue the service declared, without declaring it again.
    client.sendFrame("SEND", {{"destination", "/amq/queue/" + queue.substr(std::string("/queue/").size())}}, &body);
}

} // namespace presence_test
