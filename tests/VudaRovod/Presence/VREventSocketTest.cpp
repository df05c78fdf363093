// The run-loop socket over loopback: plain reads and writes against a raw peer, TLS against
// OpenSSL's command-line server and against a second socket of ours, listening, and time-outs on
// the virtual clock.
#include "../../support/WaitUntil.h"
#include "PresenceTestSupport.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>

using namespace presence_test;

namespace {

// Each test gets a fresh loop, listener and delegate; the client socket and the peer's descriptor
// stay empty until a test makes them. The delegate records callbacks as text lines, so most checks
// compare those lines, and their order, with what the peer saw.
class EventSocketTest : public LoopTest {
protected:
    void TearDown() override
    {
        // The socket goes first, while the loop and the delegate it was given still exist. The
        // peer's descriptor is closed next, and the base class takes down the loop last.
        m_pSocket = nullptr;
        if (m_nPeer >= 0)
            ::close(m_nPeer);
        LoopTest::TearDown();
    }

    // A client socket connected to a raw peer (m_nPeer), with the connection reported.
    void connectToPeer()
    {
        // The order matters because one thread plays both ends. accept() blocks, and the loop does
        // not run meanwhile, so the loop is pumped until a connection is waiting. The socket
        // learns of its own connection from the loop too, hence the second wait.
        m_pSocket = platform::makeRef<VREventSocket>(&m_delegate);
        ASSERT_TRUE(m_pSocket->connectToHost("127.0.0.1", m_listener.port()));
        ASSERT_TRUE(pumpUntil([&] { return m_listener.hasPending(); }));
        m_nPeer = m_listener.accept();
        ASSERT_GE(m_nPeer, 0);
        ASSERT_TRUE(pumpUntil([&] { return m_pSocket->isConnected(); }));
    }

    size_t count(const std::string& event) const
    {
        // An event counts when its whole text is equal: "partial 1 3" means tag 1 and 3 bytes, and
        // does not match "partial 1 30".
        return std::count(m_delegate.events.begin(), m_delegate.events.end(), event);
    }

    RecordingDelegate m_delegate;
    RawListener m_listener;
    platform::Ref<VREventSocket> m_pSocket;
    int m_nPeer = -1;
};

TEST_F(EventSocketTest, ConnectsByAddressAndByNameAndReportsBothEnds)
{
    connectToPeer();
    // Comparing the whole list also proves that nothing else was reported, and that the question
    // came before the connection.
    EXPECT_EQ(m_delegate.events, (std::vector<std::string>{"will connect", "connect 127.0.0.1"}));
    EXPECT_EQ(m_pSocket->connectedHost(), "127.0.0.1");
    EXPECT_EQ(m_pSocket->connectedPort(), m_listener.port());
    EXPECT_EQ(m_pSocket->localHost(), "127.0.0.1");
    EXPECT_NE(m_pSocket->localPort(), 0);
    EXPECT_TRUE(m_pSocket->isIPv4());
    EXPECT_NE(m_pSocket->description().find("remote 127.0.0.1 " + std::to_string(m_listener.port())), std::string::npos)
        << m_pSocket->description();

    // A host name goes through the resolver thread and back to the loop.
    RecordingDelegate byName;
    // Declared after its delegate, so it is destroyed before it; the socket is handed a bare
    // pointer to byName.
    auto named = platform::makeRef<VREventSocket>(&byName);
    ASSERT_TRUE(named->connectToHost("localhost", m_listener.port()));
    ASSERT_TRUE(pumpUntil([&] { return m_listener.hasPending(); }));
    const int peer = m_listener.accept();
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(pumpUntil([&] { return named->isConnected(); }));
    ::close(peer);
}

TEST_F(EventSocketTest, LiveConnectionKeepsAliveAfterThirtyIdleSeconds)
{
    connectToPeer();
    int value = 0;
    socklen_t size = sizeof(value);
    // Asks the kernel through the socket's own descriptor, so the test sees the options really in
    // force and not a setting the socket remembers.
    ASSERT_EQ(getsockopt(m_pSocket->getNativeHandle(), SOL_SOCKET, SO_KEEPALIVE, &value, &size), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(getsockopt(m_pSocket->getNativeHandle(), IPPROTO_TCP, TCP_KEEPIDLE, &value, &size), 0);
    EXPECT_EQ(value, 30);
}

TEST_F(EventSocketTest, ARefusedConnectionClosesWithThePosixError)
{
    uint16_t port = 0;
    {
        // The inner scope ends the listener but keeps its port number, so the connection below
        // goes to a port where nobody listens.
        RawListener gone;  // a port that had a listener a moment ago
        port = gone.port();
    }
    m_pSocket = platform::makeRef<VREventSocket>(&m_delegate);
    ASSERT_TRUE(m_pSocket->connectToHost("127.0.0.1", port));
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.disconnected; }));
    // Two levels are checked: the outer value says the closing callback came, the inner one that
    // it carried an error. A clean end sets the outer and leaves the inner empty.
    ASSERT_TRUE(m_delegate.closeError.has_value() && m_delegate.closeError->has_value());
    EXPECT_TRUE((*m_delegate.closeError)->is(VREventSocketPosixErrorDomain, ECONNREFUSED)) << (*m_delegate.closeError)->text();
}

TEST_F(EventSocketTest, AnUnknownHostClosesWithTheResolversError)
{
    m_pSocket = platform::makeRef<VREventSocket>(&m_delegate);
    ASSERT_TRUE(m_pSocket->connectToHost("", m_listener.port()));
    // The start itself succeeded above; a failed lookup arrives later through the delegate, so the
    // loop has to be pumped for it.
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.disconnected; }));
    ASSERT_TRUE(m_delegate.closeError->has_value());
    EXPECT_EQ((*m_delegate.closeError)->domain, VREventSocketNetDBErrorDomain);
    EXPECT_EQ((*m_delegate.closeError)->code, EAI_NONAME);
    EXPECT_FALSE((*m_delegate.closeError)->description.empty());
}

TEST_F(EventSocketTest, AConnectionThatDoesNotCompleteInTimeClosesWithCode2)
{
    // A listener whose backlog is full drops further connection requests, so the next connection
    // stays pending until the connect timer on the virtual clock ends it.
    const int full = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(full, reinterpret_cast<sockaddr*>(&address), length), 0);
    // With a backlog of 0 Linux still lets one finished connection wait, so the first filler takes
    // that place and the second finds the queue full.
    ASSERT_EQ(::listen(full, 0), 0);
    // The bind asked for port 0, so the port the system chose is read back here. The same address
    // then serves the fillers and the socket under test.
    ASSERT_EQ(getsockname(full, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because a blocking connect to the full queue would hold up the test. The
        // results are not looked at; the attempts just have to be under way.
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), length);
    }
    pumpFor(0.05);

    m_pSocket = platform::makeRef<VREventSocket>(&m_delegate);
    ASSERT_TRUE(m_pSocket->connectToAddress(reinterpret_cast<sockaddr*>(&address), length, 2.0));
    pumpFor(0.1);
    // Whether the full queue really holds the connection back depends on the kernel, so the timer
    // is tested just when the attempt is neither connected nor ended.
    const bool pending = !m_delegate.disconnected && !m_pSocket->isConnected();
    if (pending) {
        // The limit is 2.0 virtual seconds: at 1.9 the attempt must still be open, and at 1.9 +
        // 0.2 = 2.1 it must have ended.
        advance(1.9);
        EXPECT_FALSE(m_delegate.disconnected);
        advance(0.2);
        ASSERT_TRUE(m_delegate.disconnected);
        EXPECT_EQ(m_delegate.events, (std::vector<std::string>{"will connect", "will disconnect EventSocketErrorDomain 2",
                                                               "disconnect"}));
    }
    for (int fd : fillers)
        ::close(fd);
    ::close(full);
    // Skipping returns from the test at once, so it comes after the descriptors are closed.
    if (!pending)
        GTEST_SKIP() << "this kernel completed the connection despite the full backlog";
}

TEST_F(EventSocketTest, ADelegateRefusingTheConnectionCancelsIt)
{
    m_delegate.willConnect = false;
    m_pSocket = platform::makeRef<VREventSocket>(&m_delegate);
    VREventSocketError error;
    // The delegate is asked during the call itself, so the refusal comes back as the return value
    // and the error argument, without pumping the loop.
    EXPECT_FALSE(m_pSocket->connectToHost("127.0.0.1", m_listener.port(), -1, &error));
    EXPECT_TRUE(error.is(VREventSocketErrorDomain, VREventSocketCanceledError));
    EXPECT_EQ(error.description, "Connection canceled");
    EXPECT_EQ(m_delegate.events, (std::vector<std::string>{"will connect"}));  // never started: nothing more
}

TEST_F(EventSocketTest, ASplitTwoByteTerminatorCompletesOneReadAndKeepsWhatFollows)
{
    connectToPeer();
    m_pSocket->readDataToData(VREventSocket::CRLFData(), -1, 1);
    sendAll(m_nPeer, "ab\r");
    // Waiting for the three bytes to be reported makes sure the terminator is split over two
    // arrivals. Without the wait both pieces could arrive together and the split would go
    // untested.
    ASSERT_TRUE(pumpUntil([&] { return count("partial 1 3") == 1; }));
    sendAll(m_nPeer, "\ncd");
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.reads.size() == 1; }));
    EXPECT_EQ(m_delegate.reads[0], "ab\r\n");
    // The second arrival was "\ncd": its first byte finished the read before, and the two left
    // over must satisfy this one, as the peer sends nothing more.
    m_pSocket->readDataToLength(2, -1, 2);
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.reads.size() == 2; }));
    EXPECT_EQ(m_delegate.reads[1], "cd");
}

TEST_F(EventSocketTest, TwoTerminatorReadsOverOneArrivalReadTheStreamOnce)
{
    connectToPeer();
    sendAll(m_nPeer, "one\ntwo\n");
    // Gives both lines time to reach the socket's receive buffer before any read is queued, so
    // that one read of the stream can take all 8 bytes.
    pumpFor(0.05);
    const uint64_t before = m_pSocket->streamReadCount();
    m_pSocket->readDataToData(VREventSocket::LFData(), -1, 1);
    m_pSocket->readDataToData(VREventSocket::LFData(), -1, 2);
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.reads.size() == 2; }));
    EXPECT_EQ(m_delegate.reads, (std::vector<std::string>{"one\n", "two\n"}));
    // The first read takes "one\n" and the socket keeps "two\n", which the second read gets
    // without going back to the stream. The count is compared with its earlier value because it
    // runs over the socket's whole life.
    EXPECT_EQ(m_pSocket->streamReadCount() - before, 1u);
}

TEST_F(EventSocketTest, ATerminatorReadReachingItsMaximumReportsProgressThenClosesWithCode3)
{
    connectToPeer();
    // The arguments are no time-out, a maximum of 10 bytes and tag 7. Six bytes arrive first, then
    // only four more ("ghij") fit under the maximum, which gives the progress lines of 6 and 4.
    // Ten bytes without a line feed end the connection.
    m_pSocket->readDataToData(VREventSocket::LFData(), -1, 10, 7);
    sendAll(m_nPeer, "abcdef");
    ASSERT_TRUE(pumpUntil([&] { return count("partial 7 6") == 1; }));
    sendAll(m_nPeer, "ghijkl\n");
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.disconnected; }));
    EXPECT_EQ(m_delegate.events,
              (std::vector<std::string>{"will connect", "connect 127.0.0.1", "partial 7 6", "partial 7 4",
                                        "will disconnect EventSocketErrorDomain 3", "disconnect"}));
    // Everything read and not delivered goes back to the owner, in order.
    ASSERT_TRUE(m_delegate.unread.has_value());
    // All 13 bytes come back: the 10 that counted towards the maximum and the 3 after it.
    EXPECT_EQ(*m_delegate.unread, "abcdefghijkl\n");
}

TEST_F(EventSocketTest, CallsWithBadArgumentsAreIgnored)
{
    m_pSocket = platform::makeRef<VREventSocket>(&m_delegate);
    const std::string crlf = VREventSocket::CRLFData();
    m_pSocket->readDataToLength(0, -1, 1);
    m_pSocket->readDataToData("", -1, 1);
    m_pSocket->readDataToData(crlf, -1, 1, 1);  // a maximum shorter than the terminator
    // A maximum of 0 is not taken as "no limit"; it is a limit shorter than the terminator, so the
    // read is dropped. No limit is written as -1, as below.
    m_pSocket->readDataToData(crlf, -1, 0, 1);
    m_pSocket->writeData("", -1, 1);
    m_pSocket->startTLS(VREventSocketTLSSettings());
    // Used as a probe of the queues: it answers true while nothing is queued, so it shows that all
    // the calls above were dropped, and turns false once the valid read below is accepted.
    EXPECT_TRUE(m_pSocket->canSafelySetDelegate());
    m_pSocket->readDataToData(crlf, -1, -1, 1);  // no limit: accepted
    EXPECT_FALSE(m_pSocket->canSafelySetDelegate());
}

TEST_F(EventSocketTest, AFixedLengthReadTakesFiveOfThreePlusFourAndKeepsTwo)
{
    connectToPeer();
    m_pSocket->readDataToLength(5, -1, 1);
    sendAll(m_nPeer, "abc");
    ASSERT_TRUE(pumpUntil([&] { return count("partial 1 3") == 1; }));
    long tag = 0;
    size_t done = 0;
    size_t total = 0;
    // 3 of 5 bytes are there, so the progress is 3 / 5 = 0.6, which the description shows as 60%.
    EXPECT_FLOAT_EQ(m_pSocket->progressOfRead(&tag, &done, &total), 0.6f);
    EXPECT_EQ(tag, 1);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(total, 5u);
    EXPECT_NE(m_pSocket->description().find("currently read 5 bytes (60% done)"), std::string::npos);
    sendAll(m_nPeer, "defg");
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.reads.size() == 1; }));
    EXPECT_EQ(m_delegate.reads[0], "abcde");
    // With no read under way the progress is not a number, which tells it apart from a read at 0.
    // The output pointers may be null.
    EXPECT_TRUE(std::isnan(m_pSocket->progressOfRead(nullptr, nullptr, nullptr)));
    // A read without a length or terminator completes with whatever is there, here the two bytes
    // left of the 3 + 4 that arrived.
    m_pSocket->readData(-1, 2);
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.reads.size() == 2; }));
    EXPECT_EQ(m_delegate.reads[1], "fg");
}

TEST_F(EventSocketTest, AReadTimeOutIsExtendedByTheDelegateThenClosesWithCode4)
{
    connectToPeer();
    // The first time-out is answered with 5 more seconds, the second with 0, which lets the
    // connection close. The clock passes 2.0 at 1.9 + 0.2 = 2.1, stands at 6.9 after the next step
    // and passes 7.0 at 7.2. The time reported is the sum of what was allowed: 2.0, then 2.0 + 5.0
    // = 7.0.
    m_delegate.readTimeoutAnswers = {5.0, 0};
    m_pSocket->readDataToLength(4, 2.0, 9);
    sendAll(m_nPeer, "ab");
    ASSERT_TRUE(pumpUntil([&] { return count("partial 9 2") == 1; }));
    advance(1.9);
    EXPECT_EQ(count("read timeout 9 after 2.0 with 2"), 0u);
    advance(0.2);
    EXPECT_EQ(count("read timeout 9 after 2.0 with 2"), 1u);
    advance(4.8);
    EXPECT_FALSE(m_delegate.disconnected);
    advance(0.3);
    EXPECT_EQ(count("read timeout 9 after 7.0 with 2"), 1u);
    ASSERT_TRUE(m_delegate.disconnected);
    const std::vector<std::string> tail(m_delegate.events.end() - 2, m_delegate.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"will disconnect EventSocketErrorDomain 4", "disconnect"}));
    EXPECT_EQ((*m_delegate.closeError)->description, "Read operation timed out");
    EXPECT_FALSE(m_pSocket->isConnected());
}

TEST_F(EventSocketTest, DisconnectAfterWritingFinishesTheQueuedWritesAndTakesNoMore)
{
    connectToPeer();
    m_pSocket->writeData("first ", -1, 1);
    m_pSocket->writeData("second", -1, 2);
    m_pSocket->disconnectAfterWriting();
    // Both calls come after the request to close, so neither is queued: no "wrote 3" appears
    // below, and the read does not keep the connection open.
    m_pSocket->writeData("ignored", -1, 3);
    m_pSocket->readDataToLength(1, -1, 4);
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.disconnected; }));
    // A close the owner asked for brings "disconnect" without a "will disconnect" line before it.
    EXPECT_EQ(m_delegate.events, (std::vector<std::string>{"will connect", "connect 127.0.0.1", "wrote 1", "wrote 2",
                                                           "disconnect"}));
    // Asks for more than the 12 bytes sent, so the call goes on until the stream ends; anything of
    // the ignored write would show here.
    EXPECT_EQ(receive(m_nPeer, 100), "first second");  // then the end of the stream
}

TEST_F(EventSocketTest, ACleanEndClosesWithoutErrorAndHandsBackTheUnreadBytes)
{
    connectToPeer();
    m_pSocket->readDataToData(VREventSocket::LFData(), -1, 1);
    sendAll(m_nPeer, "no end of line");
    ::shutdown(m_nPeer, SHUT_WR);
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.disconnected; }));
    // The callback came but carries no error: an ended stream is a normal close, even with a read
    // still waiting for its terminator.
    ASSERT_TRUE(m_delegate.closeError.has_value());
    EXPECT_FALSE(m_delegate.closeError->has_value());
    // The delegate fetched these bytes inside the closing callback. The owner has to take them
    // there, because afterwards the socket answers null.
    EXPECT_EQ(m_delegate.unread, "no end of line");
    EXPECT_EQ(m_delegate.events.back(), "disconnect");
    EXPECT_EQ(m_pSocket->unreadData(), nullptr);  // only during the call
}

TEST_F(EventSocketTest, AnIdlePeerClosingIsNoticedWithoutAQueuedRead)
{
    connectToPeer();
    ::close(m_nPeer);
    // Marks the descriptor as closed, so that TearDown does not close the same number again.
    m_nPeer = -1;
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.disconnected; }));
    EXPECT_FALSE(m_delegate.closeError->has_value());
}

TEST_F(EventSocketTest, ASocketThatNeverStartedTellsNothingWhenClosedOrReleased)
{
    m_pSocket = platform::makeRef<VREventSocket>(&m_delegate);
    m_pSocket->readDataToLength(3, 1.0, 1);
    m_pSocket->writeData("queued", 1.0, 2);
    // Goes well past the 1.0 second limits. Time-outs of queued operations do not run before a
    // connection exists, so nothing may be reported.
    advance(5);
    m_pSocket->disconnect();
    m_pSocket->readDataToLength(3, 1.0, 1);
    m_pSocket = nullptr;
    pumpFor(0.01);
    EXPECT_TRUE(m_delegate.events.empty());
}

TEST_F(EventSocketTest, TheDelegateMayReleaseTheSocketInsideACallback)
{
    connectToPeer();
    // Drops the fixture's reference while the socket is still inside its own callback. The socket
    // must get through the rest of that callback, leave the second line undelivered although it is
    // queued for, and still report the disconnect.
    m_delegate.onRead = [this](VREventSocket*, const std::string&, long) { m_pSocket = nullptr; };
    m_pSocket->readDataToData(VREventSocket::LFData(), -1, 1);
    m_pSocket->readDataToData(VREventSocket::LFData(), -1, 2);
    sendAll(m_nPeer, "one\ntwo\n");
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.disconnected; }));
    EXPECT_EQ(m_delegate.reads, (std::vector<std::string>{"one\n"}));
    EXPECT_EQ(m_delegate.events.back(), "disconnect");
}

TEST_F(EventSocketTest, LargeWritesGoOutWholeAndInOrder)
{
    connectToPeer();
    std::string big(300'000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + (i * 7) % 26);
    m_pSocket->writeData(big, -1, 1);
    m_pSocket->writeData("tail", -1, 2);
    std::string got;
    // Reading has to take turns with pumping, as one thread does both: the peer must empty the
    // connection before the socket can write more. So each turn waits a millisecond at most and
    // asks just for the bytes still missing of 300,004.
    ASSERT_TRUE(pumpUntil([&] {
        got += receive(m_nPeer, big.size() + 4 - got.size(), 0.001);
        return got.size() == big.size() + 4;
    }));
    // Compared inside EXPECT_TRUE so that a failure does not print both long strings.
    EXPECT_TRUE(got == big + "tail");
    // The peer can have all the bytes before the delegate is told, so the report is waited for
    // separately.
    ASSERT_TRUE(pumpUntil([&] { return count("wrote 2") == 1; }));
}

TEST_F(EventSocketTest, RunLoopModesAndMovingToAnotherLoop)
{
    connectToPeer();
    EXPECT_FALSE(m_pSocket->setRunLoopModes({}));
    EXPECT_TRUE(m_pSocket->setRunLoopModes(m_pSocket->runLoopModes()));
    EXPECT_TRUE(m_pSocket->setRunLoopModes({"DefaultRunLoopMode", "Tracking"}));
    EXPECT_EQ(m_pSocket->runLoopModes().size(), 2u);
    EXPECT_FALSE(m_pSocket->moveToRunLoop(nullptr));
    EXPECT_TRUE(m_pSocket->moveToRunLoop(&m_loop));

    platform::FakeClock otherClock;
    platform::RunLoop other(otherClock);
    // Queued before the move, so the read and its time-out have to go along to the other loop.
    // That loop's clock is never advanced, so the time-out cannot end the read.
    m_pSocket->readDataToLength(3, 1.0, 1);
    EXPECT_TRUE(m_pSocket->moveToRunLoop(&other));
    sendAll(m_nPeer, "xyz");
    pumpFor(0.05);  // the old loop serves nothing any more
    EXPECT_TRUE(m_delegate.reads.empty());
    testing_support::waitUntil([&] { return !m_delegate.reads.empty(); }, [&] {
        other.pump();
        usleep(1000);
    });
    EXPECT_EQ(m_delegate.reads, (std::vector<std::string>{"xyz"}));
    // The fixture holds the socket beyond this test, but the loop it now lives on is a local, so
    // the connection is closed while that loop still exists.
    m_pSocket->disconnect();
}

TEST_F(EventSocketTest, MisuseIsAProgrammingError)
{
    // This style runs the death statement in a freshly started copy of the test program instead of
    // going on in a bare fork, which matters when the process may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            VREventSocket lonely;
            lonely.connectToHost("127.0.0.1", 1);
        },
        "Attempting to connect without a delegate. Set a delegate first.");
    EXPECT_DEATH(
        {
            RecordingDelegate delegate;
            VREventSocket twice(&delegate);
            twice.acceptOnAddress("localhost", 0);
            twice.acceptOnAddress("localhost", 0);
        },
        "Attempting to accept while connected or accepting connections. Disconnect first.");
}

// ---- listening

TEST_F(EventSocketTest, AListenerOnLoopbackAcceptsOnBothFamiliesOnOnePort)
{
    auto listener = platform::makeRef<VREventSocket>(&m_delegate);
    VREventSocketError error;
    // Port 0 lets the system choose. The port is read back below, and both families have to answer
    // on that same number.
    ASSERT_TRUE(listener->acceptOnAddress("localhost", 0, &error)) << error.text();
    ASSERT_TRUE(listener->isIPv4());
    const uint16_t port = listener->localPort();
    ASSERT_NE(port, 0);

    const int client4 = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address4{};
    address4.sin_family = AF_INET;
    address4.sin_port = htons(port);
    address4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This blocking connect needs no pumping: the kernel completes it against the listening queue
    // before the loop accepts it.
    ASSERT_EQ(::connect(client4, reinterpret_cast<sockaddr*>(&address4), sizeof(address4)), 0);
    // Being accepted and being connected are two steps: the delegate gets the new socket first,
    // and its connection completes in a later turn of the loop.
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.accepted.size() == 1 && m_delegate.accepted[0]->isConnected(); }));
    EXPECT_TRUE(m_delegate.accepted[0]->isIPv4());

    if (!listener->isIPv6()) {
        ::close(client4);
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    const int client6 = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address6{};
    address6.sin6_family = AF_INET6;
    address6.sin6_port = htons(port);
    address6.sin6_addr = in6addr_loopback;
    ASSERT_EQ(::connect(client6, reinterpret_cast<sockaddr*>(&address6), sizeof(address6)), 0);
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.accepted.size() == 2 && m_delegate.accepted[1]->isConnected(); }));
    EXPECT_TRUE(m_delegate.accepted[1]->isIPv6());
    EXPECT_EQ(m_delegate.accepted[1]->connectedHost(), "::1");

    // Accepted sockets read and write like any other; a delegate may put them on a loop of its own.
    m_delegate.accepted[1]->readDataToData(VREventSocket::LFData(), -1, 5);
    sendAll(client6, "over six\n");
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.reads.size() == 1; }));
    EXPECT_EQ(m_delegate.reads[0], "over six\n");
    ::close(client4);
    ::close(client6);
}

// The delegate names the loop an accepted socket lives on: its connection completes there.
TEST_F(EventSocketTest, AnAcceptedSocketLivesOnTheLoopTheDelegateNames)
{
    // Keeps the recording as it is and adds an answer to the question which loop a new socket
    // belongs to.
    struct OtherLoopDelegate : RecordingDelegate {
        platform::RunLoop* other = nullptr;
        platform::RunLoop* onSocketWantsRunLoopForNewSocket(VREventSocket*, VREventSocket*) override { return other; }
    } delegate;
    platform::FakeClock otherClock;
    platform::RunLoop other(otherClock);
    delegate.other = &other;
    auto listener = platform::makeRef<VREventSocket>(&delegate);
    ASSERT_TRUE(listener->acceptOnAddress("127.0.0.1", 0));
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener->localPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_TRUE(pumpUntil([&] { return delegate.accepted.size() == 1; }));
    pumpFor(0.02);
    // The main loop has been pumped a little longer, so this shows that it does not complete the
    // connection in the other loop's place.
    EXPECT_FALSE(delegate.accepted[0]->isConnected());  // its loop has not run yet
    EXPECT_EQ(delegate.accepted[0]->runLoop(), &other);
    testing_support::waitUntil([&] { return delegate.accepted[0]->isConnected(); }, [&] {
        other.pump();
        usleep(1000);
    });
    EXPECT_TRUE(delegate.accepted[0]->isConnected());
    // The delegate is declared before the loop and so outlives it. Releasing the accepted socket
    // here keeps it from outlasting the loop it lives on.
    delegate.accepted.clear();
    ::close(client);
}

// ---- TLS

class EventSocketTLSTest : public EventSocketTest {
protected:
    // Connects a socket to OpenSSL's reversing server with the given certificate and starts TLS.
    void connectOverTLS(const std::string& certificate, const VREventSocketTLSSettings& tls)
    {
        const uint16_t port = startReversingServer(m_server, certificate);
        ASSERT_NE(port, 0) << "openssl s_server did not start";
        m_pSocket = platform::makeRef<VREventSocket>(&m_delegate);
        ASSERT_TRUE(m_pSocket->connectToHost("127.0.0.1", port));
        // Called before the loop has run, so the connection is not up yet; the request waits in
        // the queue, and what a test queues after it travels encrypted.
        m_pSocket->startTLS(tls);
    }

    // Held by the fixture so that the server runs as long as the test needs it; being optional, it
    // can be ended and started again within one test.
    std::optional<Process> m_server;
};

TEST_F(EventSocketTLSTest, TalksToOpenSSLsServerOverTLS)
{
    connectOverTLS("server", clientTLS("localhost"));
    m_pSocket->writeData("stressed\n", 5, 1);
    m_pSocket->readDataToData(VREventSocket::LFData(), 5, 2);
    ASSERT_TRUE(pumpUntil([&] { return !m_delegate.reads.empty() || m_delegate.disconnected; }));
    ASSERT_FALSE(m_delegate.disconnected) << m_delegate.events.back();
    EXPECT_EQ(m_delegate.reads[0], "desserts\n");
    EXPECT_TRUE(m_pSocket->isSecure());
    // Third in the list, right after the two connection lines, so the handshake finished before
    // any data was reported.
    EXPECT_EQ(m_delegate.events[2], "secured");
}

TEST_F(EventSocketTLSTest, ThePeerIsVerified)
{
    struct Case {
        const char* certificate;
        const char* peer;
        int code;  // certificate verification result
    };
    const Case cases[] = {
        {"selfsigned", "localhost", 18},  // self-signed certificate
        {"server", "presence.example", 62},  // hostname mismatch
        {"server", "127.0.0.2", 64},  // IP address mismatch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + " as " + c.peer);
        // The delegate is cleared in place, so its address stays the same. Without this,
        // "disconnected" from the case before would end the next wait at once.
        m_delegate = RecordingDelegate();
        connectOverTLS(c.certificate, clientTLS(c.peer));
        m_pSocket->writeData("never sent\n", 5, 1);
        m_pSocket->readDataToData(VREventSocket::LFData(), 5, 2);
        ASSERT_TRUE(pumpUntil([&] { return m_delegate.disconnected; }));
        EXPECT_EQ(std::count(m_delegate.events.begin(), m_delegate.events.end(), "secured"), 0);
        ASSERT_TRUE(m_delegate.closeError->has_value());
        EXPECT_TRUE((*m_delegate.closeError)->is(VREventSocketSSLErrorDomain, c.code)) << (*m_delegate.closeError)->text();
        EXPECT_TRUE(m_delegate.reads.empty());
        m_server.reset();
    }
}

TEST_F(EventSocketTLSTest, SettingsThatCannotBeAppliedEndTheStartWithoutClosing)
{
    connectToPeer();
    VREventSocketTLSSettings tls = clientTLS();
    tls.authorityFiles = {"/nonexistent/authority.pem"};
    m_pSocket->startTLS(tls);
    // Queued behind the failed start: the failure is reported as "not secured", the queue moves
    // on, and this line goes out unencrypted on the open connection.
    m_pSocket->writeData("still plain\n", -1, 1);
    ASSERT_TRUE(pumpUntil([&] { return count("wrote 1") == 1; }));
    EXPECT_EQ(count("not secured"), 1u);
    EXPECT_TRUE(m_pSocket->isConnected());
    EXPECT_EQ(receive(m_nPeer, 12), "still plain\n");
}

// Our listener serves TLS too: a plain exchange, then the marker queued behind one read and one
// write, then records that only TLS can carry.
TEST_F(EventSocketTLSTest, TheMarkerWaitsForTheReadAndWriteBeforeIt)
{
    RecordingDelegate serverSide;
    auto listener = platform::makeRef<VREventSocket>(&serverSide);
    ASSERT_TRUE(listener->acceptOnAddress("localhost", 0));
    m_pSocket = platform::makeRef<VREventSocket>(&m_delegate);
    ASSERT_TRUE(m_pSocket->connectToHost("127.0.0.1", listener->localPort()));
    // The queue is filled before the connection is up. Read 1 and write 2 stand before the TLS
    // start and travel in plain text; write 3 and reads 4 and 5 stand behind it and must wait for
    // the handshake.
    m_pSocket->readDataToData(VREventSocket::LFData(), 5, 1);
    m_pSocket->writeData("plain hello\n", 5, 2);
    m_pSocket->startTLS(clientTLS("127.0.0.1"));
    m_pSocket->writeData("secret\n", 5, 3);
    m_pSocket->readDataToLength(3, 5, 4);
    m_pSocket->readDataToLength(3, 5, 5);

    ASSERT_TRUE(pumpUntil([&] { return serverSide.accepted.size() == 1; }));
    // A bare pointer is enough, because the delegate's list holds a reference until the test ends.
    VREventSocket* server = serverSide.accepted[0].get();
    // Mirrors the client's queue: one plain line each way, then TLS. Both ends have to switch
    // after the same bytes, or one would take handshake records for text.
    server->readDataToData(VREventSocket::LFData(), 5, 11);
    server->writeData("plain reply\n", 5, 12);
    server->startTLS(serverTLS());
    server->readDataToData(VREventSocket::LFData(), 5, 13);
    server->writeData("abcdef", 5, 14);  // one record: the second read finds its bytes decrypted already

    ASSERT_TRUE(pumpUntil([&] { return m_delegate.reads.size() == 3 || m_delegate.disconnected; }));
    EXPECT_EQ(m_delegate.events,
              (std::vector<std::string>{"will connect", "connect 127.0.0.1", "read 1 plain reply\n", "wrote 2", "secured",
                                        "wrote 3", "read 4 abc", "read 5 def"}));
    // The client's reads can be finished before the server has handled "secret\n", so the server's
    // side gets its own wait.
    ASSERT_TRUE(pumpUntil([&] { return serverSide.reads.size() == 2; }));
    EXPECT_EQ(serverSide.reads, (std::vector<std::string>{"plain hello\n", "secret\n"}));
    EXPECT_TRUE(server->isSecure());
}

// Nothing here ignores SIGPIPE: writing to a peer that has gone (the close notice included) must
// be an error result, never a signal.
TEST_F(EventSocketTLSTest, APeerResettingOrClosingATLSConnectionIsAnErrorNotASignal)
{
    RecordingDelegate serverSide;
    auto listener = platform::makeRef<VREventSocket>(&serverSide);
    ASSERT_TRUE(listener->acceptOnAddress("localhost", 0));
    m_pSocket = platform::makeRef<VREventSocket>(&m_delegate);
    ASSERT_TRUE(m_pSocket->connectToHost("127.0.0.1", listener->localPort()));
    m_pSocket->startTLS(clientTLS("127.0.0.1"));
    ASSERT_TRUE(pumpUntil([&] { return serverSide.accepted.size() == 1; }));
    serverSide.accepted[0]->startTLS(serverTLS());
    ASSERT_TRUE(pumpUntil([&] { return count("secured") == 1; }));
    // The server's side resets the connection while the client reads; closing then sends the
    // client's close notice into the reset connection.
    const linger reset{1, 0};
    // Lingering switched on with a time of 0 makes the close drop the connection with a reset
    // instead of the usual orderly end.
    setsockopt(serverSide.accepted[0]->getNativeHandle(), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    m_pSocket->readDataToData(VREventSocket::LFData(), -1, 1);
    pumpFor(0.02);
    // Releases the server's socket, which closes its descriptor and so sends the reset.
    serverSide.accepted.clear();
    ASSERT_TRUE(pumpUntil([&] { return m_delegate.disconnected; }));
    ASSERT_TRUE(m_delegate.closeError->has_value());
    EXPECT_TRUE((*m_delegate.closeError)->is(VREventSocketPosixErrorDomain, ECONNRESET)) << (*m_delegate.closeError)->text();

    // A second connection whose peer closed: the writes fail with an error result.
    RecordingDelegate writer;
    auto second = platform::makeRef<VREventSocket>(&writer);
    ASSERT_TRUE(second->connectToHost("127.0.0.1", listener->localPort()));
    second->startTLS(clientTLS("127.0.0.1"));
    // The list was emptied above, so a size of 1 means the second connection.
    ASSERT_TRUE(pumpUntil([&] { return serverSide.accepted.size() == 1; }));
    serverSide.accepted[0]->startTLS(serverTLS());
    ASSERT_TRUE(pumpUntil([&] { return std::count(writer.events.begin(), writer.events.end(), "secured") == 1; }));
    serverSide.accepted.clear();
    // A first write after the peer has gone can still succeed, since the kernel just takes the
    // bytes; the error shows on a later one. So it writes again and again, up to 50 times, until
    // the close is reported.
    for (int i = 0; i < 50 && !writer.disconnected; ++i) {
        second->writeData(std::string(1000, 'w'), -1, i);
        pumpFor(0.01);
    }
    ASSERT_TRUE(writer.disconnected);
    // Just the domain is checked, because the code depends on timing: a broken pipe or a reset
    // connection are both possible.
    EXPECT_EQ((*writer.closeError)->domain, VREventSocketPosixErrorDomain) << (*writer.closeError)->text();
}

} // namespace
