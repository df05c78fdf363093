// The STOMP client: frames byte for byte against a raw loopback peer, the parser, dispatch, and
// faults played by a scripted TLS server (Python's ssl module, the test authority's certificate).
#include "PresenceTestSupport.h"

#include "Presence/VRStompClient.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

using namespace presence_test;

namespace {

// Appends the NUL that ends a STOMP frame. A NUL written inside a literal would be lost, because
// the conversion to std::string stops at it, so bytes with inner NULs are put together from
// several calls: nul("a\nb") + nul("cd") is 4 + 3 = 7 bytes.
std::string nul(const std::string& text)
{
    return text + std::string(1, '\0');
}

// Every frame the client handed on, as text lines.
class RecordingStompDelegate : public VRStompClientDelegate {
public:
    // One line per callback in the order of arrival, so that a single comparison checks what was
    // delivered, its order and that nothing came in between.
    std::vector<std::string> events;
    bool disconnected = false;
    bool takesReceiptsAndErrors = true;

    // Headers are written in the order the client hands them over, so a changed order fails a
    // comparison too. The body is kept raw, with its closing NUL and line feed.
    void stompClientMessageReceived(VRStompClient*, const std::string& body, const VRStompHeaders& headers) override
    {
        std::string line = "message";
        for (const auto& [name, value] : headers)
            line += " " + name + "=" + value;
        events.push_back(line + " body=" + body);
    }
    // The id is read while the callback runs, before the client has stored the new session. That
    // is why the tests expect "connected " with nothing after it and check sessionId() separately.
    void stompClientDidConnect(VRStompClient* client) override { events.push_back("connected " + client->sessionId()); }
    void stompClientDidDisconnect(VRStompClient*) override
    {
        events.push_back("disconnected");
        // A flag of its own lets a wait stop at once when the connection is lost, instead of
        // running into its time limit.
        disconnected = true;
    }
    void serverDidSendReceipt(VRStompClient*, const std::string& receiptId) override
    {
        if (takesReceiptsAndErrors)
            events.push_back("receipt " + receiptId);
    }
    void serverDidSendError(VRStompClient*, const std::string& message, const std::string& detail) override
    {
        if (takesReceiptsAndErrors)
            events.push_back("error " + message + " / " + detail);
    }
};

// Only messages: every other operation keeps its default.
class MessagesOnlyDelegate : public VRStompClientDelegate {
public:
    std::vector<std::string> bodies;
    void stompClientMessageReceived(VRStompClient*, const std::string& body, const VRStompHeaders&) override
    {
        bodies.push_back(body);
    }
};

TEST(StompFrameTest, ParsesAsTheWireHasIt)
{
    // The bytes of one frame and what parse must make of them: command, headers in order, and
    // body.
    struct Case {
        const char* name;
        std::string bytes;
        std::string command;
        VRStompHeaders headers;
        std::string body;
    };
    // A body is expected with the frame's NUL still in it and a line feed after it: "hello" comes
    // out as "hello", NUL, "\n". Bytes that stop right after the header lines give an empty body
    // with neither.
    const Case cases[] = {
        {"message", nul("MESSAGE\nmessage-id:7\ndestination:q\n\nhello"), "MESSAGE",
         {{"message-id", "7"}, {"destination", "q"}}, nul("hello") + "\n"},
        {"colons in a value", nul("MESSAGE\nX-HTTP-URL:http://host:8080/a:b\n\n"), "MESSAGE",
         {{"X-HTTP-URL", "http://host:8080/a:b"}}, nul("") + "\n"},
        {"leading line feed dropped", nul("\nRECEIPT\nreceipt-id:r1\n\n"), "RECEIPT", {{"receipt-id", "r1"}}, nul("") + "\n"},
        {"a later header replaces an earlier one", nul("MESSAGE\na:1\nb:2\na:3\n\nx"), "MESSAGE", {{"a", "3"}, {"b", "2"}},
         nul("x") + "\n"},
        {"a line without colon", nul("MESSAGE\nloose\n\n"), "MESSAGE", {{"loose", ""}}, nul("") + "\n"},
        {"headers are not trimmed", nul("MESSAGE\n name : v \n\n"), "MESSAGE", {{" name ", " v "}}, nul("") + "\n"},
        {"body lines keep their line feeds", nul("ERROR\nmessage:m\n\nline 1\n\nline 3"), "ERROR", {{"message", "m"}},
         "line 1\n\n" + nul("line 3") + "\n"},
        {"no body", "CONNECTED\nsession:s\n", "CONNECTED", {{"session", "s"}}, ""},
        {"a run of heart-beat line feeds dropped", nul("\n\n\nMESSAGE\nmessage-id:9\n\nafter"), "MESSAGE",
         {{"message-id", "9"}}, nul("after") + "\n"},
        {"a body of its content-length keeps its NULs and line feeds",
         nul("MESSAGE\ncontent-length:7\nmessage-id:4\n\n" + nul("a\nb") + nul("cd")), "MESSAGE",
         {{"content-length", "7"}, {"message-id", "4"}}, nul(nul("a\nb") + nul("cd")) + "\n"},
        {"heart-beats before a frame with a content-length", nul("\n\nMESSAGE\ncontent-length:0\n\n"), "MESSAGE",
         {{"content-length", "0"}}, nul("") + "\n"},
        {"an unreadable content-length is no length", nul("MESSAGE\ncontent-length:x1\n\nbody"), "MESSAGE",
         {{"content-length", "x1"}}, nul("body") + "\n"},
        {"bytes that are not UTF-8 are parsed all the same", nul("MESSAGE\nmessage-id:\xff\xfe\n\ncaf\xe9"), "MESSAGE",
         {{"message-id", "\xff\xfe"}}, nul("caf\xe9") + "\n"},
    };
    for (const Case& c : cases) {
        // Names the failing row, as all rows share the same expectations below.
        SCOPED_TRACE(c.name);
        VRStompFrame frame;
        ASSERT_TRUE(VRStompFrame::parse(c.bytes, frame));
        EXPECT_EQ(frame.command, c.command);
        // The comparison covers the order as well: for a:1, b:2, a:3 the name a must keep its
        // first place and take the value 3.
        EXPECT_EQ(frame.headers, c.headers);
        EXPECT_EQ(frame.body, c.body);
    }
    // A body that does not end with the frame's NUL at its content-length is no frame.
    VRStompFrame frame;
    // Two bytes into "longer" stands an "n" where the closing NUL would have to be.
    EXPECT_FALSE(VRStompFrame::parse(nul("MESSAGE\ncontent-length:2\n\nlonger"), frame));
    // The opposite case: nine bytes are announced, but the data ends after "ab" and its NUL.
    EXPECT_FALSE(VRStompFrame::parse(nul("MESSAGE\ncontent-length:9\n\nab"), frame));
}

TEST(StompFrameTest, AFrameCostsItsLengthNotTheSquareOfItsHeaders)
{
    // Header names compared to keep one entry per name: distinct names need next to none, a name
    // repeated one per repeat. Looking each line's name up among the headers so far would compare
    // count * (count - 1) / 2 names.
    for (const size_t count : {size_t(250), size_t(500), VRStompFrame::kMaxHeaders}) {
        // A content-length gives the parser a header whose value it has to use, so the cost is
        // checked with and without one.
        for (const bool withLength : {false, true}) {
            SCOPED_TRACE(std::to_string(count) + (withLength ? " headers and a content-length" : " headers"));
            std::string bytes = "MESSAGE\n";
            // With a content-length one generated header fewer is written, so the frame has
            // exactly count lines either way: for 250 that is header-0 to header-248 and the
            // length. The largest count is thus accepted exactly at the limit.
            for (size_t i = 0; i + (withLength ? 1 : 0) < count; ++i)
                bytes += "header-" + std::to_string(i) + ":v" + std::to_string(i) + "\n";
            if (withLength)
                bytes += "content-length:4\n";
            bytes += "\nbody";
            VRStompFrame frame;
            VRStompParseReport report;
            ASSERT_TRUE(VRStompFrame::parse(nul(bytes), frame, &report)) << report.refusal;
            ASSERT_EQ(frame.headers.size(), count);
            // A header from the middle shows that names and values stay paired and in order; for a
            // count of 250 it is header-125 with v125.
            EXPECT_EQ(frame.headers[count / 2], (std::pair<std::string, std::string>("header-" + std::to_string(count / 2),
                                                                                      "v" + std::to_string(count / 2))));
            EXPECT_EQ(frame.body, nul("body") + "\n");
            // For 250 headers the bound is 250 comparisons, where a search through all earlier
            // names would need 250 * 249 / 2 = 31125. Counting comparisons instead of time keeps
            // the result independent of the machine.
            EXPECT_LE(report.nameComparisons, count) << "names compared for " << count << " headers";
        }
    }
    // One name given again and again: it keeps its first place and its last value.
    std::string repeated = "MESSAGE\nfirst:1\n";
    // Together with "first" and "last" these lines make exactly kMaxHeaders, so the frame is still
    // accepted. The counter ends at kMaxHeaders - 3, which is the value "same" has to keep.
    for (size_t i = 0; i < VRStompFrame::kMaxHeaders - 2; ++i)
        repeated += "same:" + std::to_string(i) + "\n";
    repeated += "last:2\n\n";
    VRStompFrame frame;
    VRStompParseReport report;
    ASSERT_TRUE(VRStompFrame::parse(nul(repeated), frame, &report));
    EXPECT_EQ(frame.headers, (VRStompHeaders{{"first", "1"}, {"same", std::to_string(VRStompFrame::kMaxHeaders - 3)}, {"last", "2"}}));
    // Each repeat may cost a comparison, so the bound is wider than for distinct names, but it
    // still grows in step with the number of lines.
    EXPECT_LE(report.nameComparisons, 2 * VRStompFrame::kMaxHeaders);
}

TEST(StompFrameTest, AFrameOfMoreHeadersThanAFrameMayHaveIsRefusedAtTheLimit)
{
    // Refused as soon as the lines pass the limit: the rest of a frame of 100,000 headers costs
    // nothing more.
    for (const size_t count : {VRStompFrame::kMaxHeaders + 1, size_t(100'000)}) {
        for (const bool withLength : {false, true}) {
            SCOPED_TRACE(std::to_string(count) + (withLength ? " headers and a content-length" : " headers"));
            // The content-length comes first here, well before the limit is passed, so the refusal
            // is also tested once a length has been seen. It counts as one of the lines, hence the
            // loop below starts at 1.
            std::string bytes = withLength ? "MESSAGE\ncontent-length:1\n" : "MESSAGE\n";
            for (size_t i = withLength ? 1 : 0; i < count; ++i)
                bytes += "h" + std::to_string(i) + ":\n";
            bytes += "\nx";
            VRStompFrame frame;
            VRStompParseReport report;
            EXPECT_FALSE(VRStompFrame::parse(nul(bytes), frame, &report));
            // The report has to name the header lines as the reason, since a frame refused for
            // another cause would also return false.
            EXPECT_NE(report.refusal.find("header lines"), std::string::npos) << report.refusal;
            // A refused frame leaves none of the headers read so far in the caller's object.
            EXPECT_TRUE(frame.headers.empty());
            // The bound depends on the limit and not on count, so it holds unchanged for the frame
            // of 100,000 headers.
            EXPECT_LE(report.nameComparisons, 2 * VRStompFrame::kMaxHeaders);
        }
    }
}

TEST(StompFrameTest, ANulAloneIsAHeartBeatNotAFrame)
{
    // The last entry has no NUL at all: line feeds alone count as a heart-beat too. In each case
    // parse succeeds, so a caller has to ask isHeartBeat() to tell these from real frames.
    for (const std::string& bytes : {nul(""), nul("\n"), nul("\n\n"), std::string("\n\n")}) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        VRStompFrame frame;
        ASSERT_TRUE(VRStompFrame::parse(bytes, frame));
        EXPECT_TRUE(frame.isHeartBeat());
        EXPECT_TRUE(frame.headers.empty());
        EXPECT_EQ(frame.body, "");
    }
    VRStompFrame frame;
    // Leading line feeds do not make a heart-beat once a command follows, even when the frame has
    // no headers and no body.
    ASSERT_TRUE(VRStompFrame::parse(nul("\n\nMESSAGE\n\n"), frame));
    EXPECT_FALSE(frame.isHeartBeat());
}

TEST(StompFrameTest, AContentLengthThatRunsPastTheFirstNulAsksForTheRest)
{
    // Read up to the first NUL: "ab" NUL of a 5-byte body; the rest is "cd" and the frame's NUL.
    const std::string head = "\n\nMESSAGE\ncontent-length:5\n\n";
    // wholeLength tells how many bytes the frame takes in all: the head, 5 body bytes and the
    // closing NUL, so head.size() + 6. Only "ab" and a NUL are there yet, which leaves 3 bytes to
    // read.
    EXPECT_EQ(VRStompFrame::wholeLength(nul(head + "ab")), head.size() + 6);
    // With the rest in place the answer equals the size of the data, which tells the reader that
    // the frame is whole.
    EXPECT_EQ(VRStompFrame::wholeLength(nul(head + "ab") + "cd" + nul("")), head.size() + 6);
    // Without a content-length the first NUL ends the frame, so nothing more is asked for.
    EXPECT_EQ(VRStompFrame::wholeLength(nul("MESSAGE\n\nplain")), nul("MESSAGE\n\nplain").size());
    // Here the NUL comes before the blank line that would end the headers. The length is not acted
    // on, and the frame ends where the data does.
    EXPECT_EQ(VRStompFrame::wholeLength(nul("MESSAGE\ncontent-length:1")), nul("MESSAGE\ncontent-length:1").size());
    // One more than the largest length accepted. The result is the size already read, so a peer
    // cannot make the client wait for a huge body by announcing one.
    const std::string huge = "MESSAGE\ncontent-length:" + std::to_string(VRStompFrame::kMaxContentLength + 1) + "\n\n";
    EXPECT_EQ(VRStompFrame::wholeLength(nul(huge)), nul(huge).size()) << "a length beyond the limit is not waited for";
}

class StompClientTest : public LoopTest {
protected:
    // The client goes first, while the peer and the base fixture are still in place. Tests that
    // close the peer themselves set m_nPeer back to -1, which keeps the descriptor from being
    // closed twice.
    void TearDown() override
    {
        m_pClient = nullptr;
        if (m_nPeer >= 0)
            ::close(m_nPeer);
        LoopTest::TearDown();
    }

    // A client whose socket talks plain to a raw peer (no TLS settings: the start is ignored).
    void connectPlain(VRStompClientDelegate* delegate)
    {
        // An ASSERT in this helper ends the helper alone and not the test that called it, so a
        // failed connection shows up again in the expectations that follow.
        m_pClient = platform::makeRef<VRStompClient>();
        m_pClient->setDelegate(delegate);
        m_pClient->setTLSSettings(VREventSocketTLSSettings());
        // Connecting through the socket leaves the client's own host and port unset; a test that
        // wants the client to reconnect has to set them first.
        ASSERT_TRUE(m_pClient->socket()->connectToHost("127.0.0.1", m_listener.port()));
        // Client and peer share this thread. Accepting only once a connection is pending keeps
        // accept() from blocking the loop that has to make it.
        ASSERT_TRUE(pumpUntil([&] { return m_listener.hasPending(); }));
        m_nPeer = m_listener.accept();
        ASSERT_GE(m_nPeer, 0);
        ASSERT_TRUE(pumpUntil([&] { return m_pClient->socket()->isConnected(); }));
    }

    // Collects up to count bytes at the peer while the loop runs. When time runs out it returns
    // what has come so far, so the caller's comparison shows how much is missing.
    std::string peerReceives(size_t count)
    {
        std::string got;
        pumpUntil([&] {
            // The wait is kept very short because the client writes from the loop on this same
            // thread. Asking for no more than the missing bytes leaves any surplus in the socket,
            // where it spoils the next comparison instead of going unseen.
            got += receive(m_nPeer, count - got.size(), 0.001);
            return got.size() >= count;
        });
        return got;
    }

    RawListener m_listener;
    platform::Ref<VRStompClient> m_pClient;
    // Below zero means that there is no peer to close.
    int m_nPeer = -1;
};

// All rows run on one client and one connection, so their order matters: settings made in one row
// still hold in the next, and a stray byte from one row appears at the front of the one after it.
TEST_F(StompClientTest, FramesGoOutByteForByte)
{
    RecordingStompDelegate delegate;
    connectPlain(&delegate);
    VRStompClient& client = *m_pClient;
    // sendFrame takes its body by pointer, so the string has to live as long as the rows that
    // refer to it.
    const std::string hi = "hi";
    struct Case {
        const char* name;
        std::function<void()> send;
        std::string bytes;
    };
    // A body goes out with a line feed before the NUL, so "hi" becomes "hi\n" and NUL, and an
    // empty body still gives that line feed. The connect without login follows one that set both
    // values: the passcode is still stored, yet it must not be sent. Extra subscribe headers keep
    // their order and their own ack, while the destination is overwritten in its place.
    const Case cases[] = {
        {"ack of m1", [&] { client.ack("m1"); }, nul("ACK\nmessage-id:m1\n\n")},
        {"ping", [&] { client.pingMcp(); }, nul("SEND\ndestination:mcp\n\nping\n")},
        {"connect",
         [&] {
             client.setLogin("player");
             client.setPasscode("secret");
             client.connect();
         },
         nul("CONNECT\nlogin:player\npasscode:secret\n\n")},
        {"connect without login ends the header list",
         [&] {
             client.setLogin(std::nullopt);
             client.connect();
         },
         nul("CONNECT\n\n")},
        {"subscribe in client mode", [&] { client.subscribeToDestination("/queue/a", 1); },
         nul("SUBSCRIBE\ndestination:/queue/a\nack:client\n\n")},
        {"subscribe", [&] { client.subscribeToDestination("/queue/a"); }, nul("SUBSCRIBE\ndestination:/queue/a\nack:auto\n\n")},
        {"subscribe with headers replaces their destination",
         [&] { client.subscribeToDestination("/queue/b", VRStompHeaders{{"id", "s1"}, {"destination", "x"}, {"ack", "client"}}); },
         nul("SUBSCRIBE\nid:s1\ndestination:/queue/b\nack:client\n\n")},
        {"unsubscribe", [&] { client.unsubscribeFromDestination("/queue/a"); }, nul("UNSUBSCRIBE\ndestination:/queue/a\n\n")},
        {"send", [&] { client.sendMessage("hi", "/queue/a"); }, nul("SEND\ndestination:/queue/a\nexchange:amq.topic\n\nhi\n")},
        {"send without destination", [&] { client.sendMessage("hi", std::nullopt); }, nul("SEND\n\nhi\n")},
        {"piped request",
         [&] { client.pipeHttpRequest("r1", "POST", "text/xml", "https://api.example:443/x", "<a/>"); },
         nul("SEND\ndestination:mcp\nX-HTTP-REQUEST:r1\nX-HTTP-METHOD:POST\nX-HTTP-CONTENT-TYPE:text/xml\n"
             "X-HTTP-URL:https://api.example:443/x\n\n<a/>\n")},
        {"piped request without content type stops there",
         [&] { client.pipeHttpRequest("r2", "GET", std::nullopt, "https://api.example/y", ""); },
         nul("SEND\ndestination:mcp\nX-HTTP-REQUEST:r2\nX-HTTP-METHOD:GET\n\n\n")},
        {"begin", [&] { client.begin("t1"); }, nul("BEGIN\ntransaction:t1\n\n")},
        {"commit", [&] { client.commit("t1"); }, nul("COMMIT\ntransaction:t1\n\n")},
        {"abort", [&] { client.abort("t1"); }, nul("ABORT\ntransaction:t1\n\n")},
        {"bare frame", [&] { client.sendFrame("DISCONNECT"); }, nul("DISCONNECT\n\n")},
        {"frame with body", [&] { client.sendFrame("SEND", {{"destination", "/queue/c"}}, &hi); },
         nul("SEND\ndestination:/queue/c\n\nhi\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.send();
        // Reading exactly the expected number of bytes before the next row starts keeps the frames
        // of neighbouring rows apart.
        EXPECT_EQ(peerReceives(c.bytes.size()), c.bytes);
    }
}

TEST_F(StompClientTest, ReceivedFramesAreDispatchedWhateverTheSegments)
{
    RecordingStompDelegate delegate;
    connectPlain(&delegate);
    // Besides sending CONNECT this starts the reading; no readFrame() call is needed for the
    // frames that follow.
    m_pClient->connect();
    sendAll(m_nPeer, nul("CONNECTED\nsession:S-42\n\n"));
    ASSERT_TRUE(pumpUntil([&] { return delegate.events.size() == 1; }));
    EXPECT_EQ(m_pClient->sessionId(), "S-42");

    // Two frames in one segment.
    sendAll(m_nPeer, nul("MESSAGE\nmessage-id:7\ndestination:q\n\nhello") + nul("\nMESSAGE\nmessage-id:8\n\nworld"));
    ASSERT_TRUE(pumpUntil([&] { return delegate.events.size() == 3; }));
    // One frame over several segments.
    const std::string split = nul("MESSAGE\nmessage-id:9\n\nin pieces");
    // Running the loop after each byte lets the client see the frame in its unfinished states,
    // including the one where just the closing NUL is missing.
    for (char byte : split) {
        sendAll(m_nPeer, std::string(1, byte));
        pumpFor(0.001);
    }
    ASSERT_TRUE(pumpUntil([&] { return delegate.events.size() == 4; }));
    // Five frames but four events, taking the count from 4 to 8: SHOUT is no command the client
    // knows, so it is passed over, and the frames behind it must still arrive.
    sendAll(m_nPeer, nul("RECEIPT\nreceipt-id:r-1\n\n") + nul("ERROR\nmessage:no\n\nwhy") + nul("SHOUT\n\n") +
                         nul("MESSAGE\nmessage-id:\xc3\x28\n\nbroken") + nul("MESSAGE\nmessage-id:10\n\nafter"));
    // A frame that is not UTF-8 is delivered as its bytes.
    ASSERT_TRUE(pumpUntil([&] { return delegate.events.size() == 8; }));
    EXPECT_EQ(delegate.events,
              (std::vector<std::string>{"connected ", "message message-id=7 destination=q body=" + nul("hello") + "\n",
                                        "message message-id=8 body=" + nul("world") + "\n",
                                        "message message-id=9 body=" + nul("in pieces") + "\n", "receipt r-1",
                                        "error no / " + nul("why") + "\n",
                                        "message message-id=\xc3\x28 body=" + nul("broken") + "\n",
                                        "message message-id=10 body=" + nul("after") + "\n"}));
    EXPECT_EQ(m_pClient->sessionId(), "S-42");  // set after the delegate heard of the connection

    ::close(m_nPeer);
    m_nPeer = -1;
    // The end of the stream has to reach the delegate even though the client is merely waiting for
    // its next frame.
    ASSERT_TRUE(pumpUntil([&] { return delegate.disconnected; }));
}

TEST_F(StompClientTest, ReceiptsAndErrorsWithoutADelegateOperationAreDropped)
{
    MessagesOnlyDelegate delegate;
    connectPlain(&delegate);
    // Starts the reading without sending a CONNECT, as this test looks at incoming frames alone.
    m_pClient->readFrame();
    sendAll(m_nPeer, nul("RECEIPT\nreceipt-id:r-1\n\n") + nul("ERROR\nmessage:m\n\n") + nul("CONNECTED\nsession:s\n\n") +
                         nul("MESSAGE\n\nlast"));
    // The message is sent last and serves as a marker: once it has arrived, the three frames
    // before it have been dealt with.
    ASSERT_TRUE(pumpUntil([&] { return delegate.bodies.size() == 1; }));
    EXPECT_EQ(delegate.bodies[0], nul("last") + "\n");
    // The session is stored by the client itself, so it is known even when the delegate does not
    // listen for the connection.
    EXPECT_EQ(m_pClient->sessionId(), "s");
}

TEST_F(StompClientTest, HeartBeatsAndFramesOfTooManyHeadersAreNotHandedOn)
{
    // Every frame handed on, heart-beats and all, by its command.
    class FrameRecorder : public VRStompClientDelegate {
    public:
        std::vector<std::string> commands;
        void stompClientMessageReceived(VRStompClient*, const std::string&, const VRStompHeaders&) override {}
        // This callback gets the whole frame whatever its command, so a heart-beat that slipped
        // through would show as an additional entry.
        void stompClientReceivedFrame(VRStompClient*, const VRStompFrame& frame) override { commands.push_back(frame.command); }
    };
    FrameRecorder delegate;
    connectPlain(&delegate);
    m_pClient->readFrame();
    std::string crowded = "MESSAGE\n";
    // The <= is meant: it writes kMaxHeaders + 1 lines, one more than the parser accepts.
    for (size_t i = 0; i <= VRStompFrame::kMaxHeaders; ++i)
        crowded += "h" + std::to_string(i) + ":v\n";
    testing::internal::CaptureStderr();
    // In order: two heart-beats, message 1, another heart-beat, the crowded frame and message 2.
    // Just the two messages may be handed on, and the second proves that reading goes on after a
    // refused frame.
    sendAll(m_nPeer, nul("") + nul("\n\n") + nul("MESSAGE\nmessage-id:1\n\na") + nul("\n") + nul(crowded + "\nlost") +
                         nul("\nMESSAGE\nmessage-id:2\n\nb"));
    // The result is kept and asserted after the capture has ended, because an ASSERT in between
    // would leave the test with stderr still redirected.
    const bool heard = pumpUntil([&] { return delegate.commands.size() >= 2; });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(heard);
    // Gives a frame handed on too late the time to appear before the list is compared.
    pumpFor(0.05);
    EXPECT_EQ(delegate.commands, (std::vector<std::string>{"MESSAGE", "MESSAGE"}));
    EXPECT_NE(log.find("more header lines than a frame may have"), std::string::npos) << log;
    // A frame with too many headers costs the peer that frame and not its connection.
    EXPECT_TRUE(m_pClient->socket()->isConnected());
}

TEST_F(StompClientTest, DestroyingTheClientDetachesItFromItsSocket)
{
    RecordingStompDelegate delegate;
    connectPlain(&delegate);
    m_pClient->connect();
    const std::string connect = nul("CONNECT\n\n");
    EXPECT_EQ(peerReceives(connect.size()), connect);
    // A second reference keeps the socket alive beyond the client, so that its delegate can be
    // looked at afterwards.
    platform::Ref<VREventSocket> socket(m_pClient->socket());
    m_pClient = nullptr;
    // The socket may outlive the client, so the client has to take itself out as delegate;
    // otherwise the next socket event would call into a destroyed object.
    EXPECT_EQ(socket->delegate(), nullptr);
    socket = nullptr;  // the last reference: the connection closes
    EXPECT_EQ(receive(m_nPeer, 100, 2), "");  // the end of the stream
    pumpFor(0.01);
    // The connection closed after the client was gone, so not even a disconnection is reported.
    EXPECT_TRUE(delegate.events.empty());
}

TEST_F(StompClientTest, RetrySocketConnectsTheSameSocketAgain)
{
    RecordingStompDelegate delegate;
    connectPlain(&delegate);
    // Remembered to show below that the retry uses the same object, as callers may hold on to the
    // pointer.
    VREventSocket* socket = m_pClient->socket();
    ::close(m_nPeer);
    m_nPeer = -1;
    // The retry starts only after the client has noticed the loss, so it begins from a closed
    // socket.
    ASSERT_TRUE(pumpUntil([&] { return delegate.disconnected; }));
    // The first connection was made on the socket directly, so the client has not been told where
    // to connect until now.
    m_pClient->setHost("127.0.0.1");
    m_pClient->setPort(m_listener.port());
    m_pClient->retrySocket();
    ASSERT_TRUE(pumpUntil([&] { return m_listener.hasPending(); }));
    m_nPeer = m_listener.accept();
    ASSERT_TRUE(pumpUntil([&] { return socket->isConnected(); }));
    EXPECT_EQ(m_pClient->socket(), socket);
    // A frame that arrives at the newly accepted peer proves that the second connection really
    // carries data.
    m_pClient->connect();
    const std::string connect = nul("CONNECT\n\n");
    EXPECT_EQ(peerReceives(connect.size()), connect);
}

TEST_F(StompClientTest, APeerThatNeverEndsItsFrameIsCutOffAtTheLongestFrame)
{
    RecordingStompDelegate delegate;
    connectPlain(&delegate);
    m_pClient->readFrame();
    // A frame that goes on past the longest one a client waits for, without a NUL. The writer
    // stops early once the client has hung up.
    const int peer = m_nPeer;
    // The writer needs a thread of its own: its sends block once the buffers are full, and this
    // thread must keep running the loop that empties them. It gets a copy of the descriptor and
    // touches nothing of the fixture.
    std::thread writer([peer] {
        // "MESSAGE\n\n" is 9 bytes, so each block is exactly 1 MiB. In the blocks after the first,
        // those bytes are simply more body.
        const std::string block = "MESSAGE\n\n" + std::string((1 << 20) - 9, 'x');
        // Goes on for two blocks past the limit, so that the limit is passed for certain.
        for (size_t sent = 0; sent < VRStompFrame::kMaxFrameLength + 2 * block.size(); sent += block.size())
            sendAll(peer, block);
    });
    testing::internal::CaptureStderr();
    const bool cutOff = pumpUntil([&] { return delegate.disconnected; });
    const std::string log = testing::internal::GetCapturedStderr();
    // Joined before the first ASSERT, since leaving the test with a running std::thread would end
    // the whole program.
    writer.join();
    ASSERT_TRUE(cutOff) << "the client kept reading an endless frame";
    // The delegate hears only of the disconnection; the log says why.
    EXPECT_NE(log.find("a frame longer than " + std::to_string(VRStompFrame::kMaxFrameLength) + " bytes"), std::string::npos)
        << log;
    // Nothing of the oversized frame may be handed on, not even its beginning.
    EXPECT_TRUE(delegate.events == std::vector<std::string>{"disconnected"});
    ASSERT_TRUE(m_pClient->lastSocketError().has_value());
    // The error tells this cut-off from a peer that hung up, which would look the same to the
    // delegate.
    EXPECT_TRUE(m_pClient->lastSocketError()->is(VREventSocketErrorDomain, VREventSocketReadMaxedOutError))
        << m_pClient->lastSocketError()->text();
}

// ---- against the scripted TLS server

class StompScriptedServerTest : public StompClientTest {
protected:
    // Starts the server with a scenario and a client logging in to it over TLS.
    void start(const std::string& scenario, const std::string& certificate = "server")
    {
        // Starts a new process for the scenario. The certificate name picks both the .pem and the
        // .key file, so they always belong together.
        m_server.emplace(std::vector<std::string>{"/usr/bin/python3", std::string(RAVELMOOR_TEST_DIR) + "/stomp_script_server.py",
                                                  authorityFile(certificate + ".pem"), authorityFile(certificate + ".key"),
                                                  scenario});
        // The server prints its port first. Waiting for that line means that it can be reached
        // before the client tries to connect.
        const std::optional<std::string> line = m_server->readLine();
        ASSERT_TRUE(line && line->rfind("PORT ", 0) == 0) << "the scripted server did not start";
        const uint16_t port = static_cast<uint16_t>(std::stoi(line->substr(5)));
        VREventSocketTLSSettings tls;
        // The client is given just the test authority, so a certificate that does not lead to it
        // has to fail.
        tls.authorityFiles = {authorityFile("ca.pem")};
        // Creating the client with a host and port is enough: it connects, shakes hands and logs
        // in without another call, as the tests that use start() rely on.
        m_pClient = platform::makeRef<VRStompClient>("127.0.0.1", port, "player", "secret", &m_delegate, true, tls);
    }

    // The next line the server prints, waited for while the loop runs.
    std::string serverSays()
    {
        std::optional<std::string> line;
        // The loop has to run between the short waits, because the client's half of the
        // conversation takes place on this thread.
        pumpUntil([&] { return (line = m_server->readLine(0.001)).has_value(); });
        // Stands for no line in time, so a comparison fails with readable text.
        return line.value_or("(nothing)");
    }

    // Outlives the client that points to it: TearDown releases the client before the members of
    // the fixture are destroyed.
    RecordingStompDelegate m_delegate;
    std::optional<Process> m_server;
};

TEST_F(StompScriptedServerTest, LogsInOverTLSAndTakesFramesCutAtEveryByte)
{
    start("cut");
    EXPECT_EQ(serverSays(), "received CONNECT");
    // Stopping at a disconnection as well makes a broken session fail right away, with the events
    // so far in the comparison below.
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.events.size() == 3 || m_delegate.disconnected; }));
    EXPECT_EQ(m_delegate.events,
              (std::vector<std::string>{"connected ", "message message-id=7 destination=/queue/a body=" + nul("hello") + "\n",
                                        "message message-id=8 body=" + nul("second") + "\n"}));
    EXPECT_EQ(m_pClient->sessionId(), "S-1");
    EXPECT_TRUE(m_pClient->socket()->isSecure());

    // The live connection keeps itself alive after 30 idle seconds.
    int value = 0;
    socklen_t size = sizeof(value);
    // Asks the system through the native handle, so the options in force on the connection are
    // checked and not what the client believes it has set.
    ASSERT_EQ(getsockopt(m_pClient->socket()->getNativeHandle(), SOL_SOCKET, SO_KEEPALIVE, &value, &size), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(getsockopt(m_pClient->socket()->getNativeHandle(), IPPROTO_TCP, TCP_KEEPIDLE, &value, &size), 0);
    EXPECT_EQ(value, 30);
}

TEST_F(StompScriptedServerTest, ScenariosOfWellFormedAndBadFrames)
{
    struct Case {
        const char* scenario;
        std::vector<std::string> events;
    };
    // In "bad" a line without a colon becomes a header with an empty value, hence "no colon
    // here=". In "lengths" the 8 counted bytes are "one", NUL, "two", NUL, and the frame's own NUL
    // comes after them.
    const Case cases[] = {
        {"two",
         {"connected ", "message message-id=7 destination=/queue/a body=" + nul("hello") + "\n",
          "message message-id=8 destination=/queue/a body=" + nul("world") + "\n"}},
        {"bad",
         {"connected ", "message no colon here= message-id=1 body=" + nul("first") + "\n",
          "message message-id=\xff\xfe body=" + nul("broken") + "\n", "message message-id=last body=" + nul("ok") + "\n"}},
        {"lengths",
         {"connected ", "message content-length=8 message-id=n1 body=" + nul(nul("one") + nul("two")) + "\n",
          "message message-id=beats body=" + nul("after three") + "\n",
          "message content-length=0 message-id=empty body=" + nul("") + "\n",
          "message message-id=latin body=" + nul("caf\xe9") + "\n", "message message-id=last body=" + nul("ok") + "\n"}},
        {"receipt",
         {"connected ", "receipt r-9", "error bad thing / " + nul("details here") + "\n",
          "message message-id=after body=" + nul("still here") + "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Replaced while no client exists, so no event of the previous scenario can fall into the
        // new list.
        m_delegate = RecordingStompDelegate();
        start(c.scenario);
        ASSERT_TRUE(pumpUntil([&] { return m_delegate.events.size() >= c.events.size() || m_delegate.disconnected; }));
        EXPECT_EQ(m_delegate.events, c.events);
        // The client goes before its server. In the other order the end of the server would reach
        // a client that still reports to m_delegate.
        m_pClient = nullptr;
        m_server.reset();
    }
}

TEST_F(StompScriptedServerTest, AConnectionDroppedInTheMiddleOfAFrameEndsTheSession)
{
    start("drop");
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.disconnected; }));
    // The part of the frame that did arrive is thrown away: there is no message between the two
    // events.
    EXPECT_EQ(m_delegate.events, (std::vector<std::string>{"connected ", "disconnected"}));
    EXPECT_FALSE(m_pClient->socket()->isConnected());
}

TEST_F(StompScriptedServerTest, AWriteToAPeerThatStoppedReadingTimesOutAfterFiveSeconds)
{
    start("noread");
    ASSERT_TRUE(pumpUntil([&] { return !m_delegate.events.empty(); }));
    // 32 MiB, so that the write is sure to get stuck with part of it still unsent.
    m_pClient->sendMessage(std::string(32 << 20, 'x'), "/queue/a");  // more than both sides' buffers hold
    // Time for the buffers to fill, so that the write is under way and stalled before the clock is
    // moved.
    pumpFor(0.5);
    long tag = 0;
    size_t done = 0;
    size_t total = 0;
    m_pClient->socket()->progressOfWrite(&tag, &done, &total);
    EXPECT_EQ(tag, VRStompClient::kWriteTag);
    // Confirms that the write is stuck; had it finished, the time-out below would have nothing to
    // act on.
    EXPECT_LT(done, total);
    // The two steps stand on either side of the limit: at 4.9 seconds the connection must still be
    // up, at 4.9 + 0.2 = 5.1 it must be given up. Moving the test's clock saves the real wait.
    advance(4.9);
    pumpFor(0.05);
    EXPECT_FALSE(m_delegate.disconnected);
    advance(0.2);
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.disconnected; }, 2));
    EXPECT_EQ(m_delegate.events.back(), "disconnected");
}

TEST_F(StompScriptedServerTest, ASilentPeerIsWaitedForWithoutTimeOut)
{
    start("silent");
    ASSERT_TRUE(pumpUntil([&] { return !m_delegate.events.empty(); }));
    // An hour without a frame, far beyond the limit for writes, shows that reads have none.
    advance(3600);
    pumpFor(0.05);
    EXPECT_FALSE(m_delegate.disconnected);
    // A connection that merely looks open would pass the check above, so a frame is sent and the
    // server has to confirm it. Its line for CONNECT is still unread and comes first.
    m_pClient->pingMcp();
    EXPECT_EQ(serverSays(), "received CONNECT");
    EXPECT_EQ(serverSays(), "received SEND");
}

// The mended fault: the client used to accept any certificate. Now a chain that does not lead to
// a trusted authority fails the handshake, closes the connection and sends nothing.
TEST_F(StompScriptedServerTest, ASelfSignedServerIsRefusedBeforeCONNECT)
{
    start("silent", "selfsigned");
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.disconnected; }));
    // There is no "connected" before the end, so the session never began.
    EXPECT_EQ(m_delegate.events, (std::vector<std::string>{"disconnected"}));
    // The first line the server prints would be "received CONNECT" if the login had been sent; a
    // failed handshake in its place shows that login and passcode stayed with the client.
    const std::string line = serverSays();
    EXPECT_EQ(line.rfind("handshake failed", 0), 0u) << line;
}

} // namespace
