// The platform layer's sockets against real peers on 127.0.0.1 that the tests start themselves
// with plain POSIX calls: line reads, exact reads, receives of what has arrived, writes to a
// closed peer, connects that fail.
#include "LoopbackPort.h"
#include "ZvonOS.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A connected pair: our side through ZVON_OS_Net_Connect, the peer a raw accepted socket.
class NetPair : public testing::Test {
protected:
    void SetUp() override
    {
        unsigned short port = 0;
        ASSERT_NO_FATAL_FAILURE(zvontest::listenOnFreePort(&m_nListener, &port));
        ASSERT_EQ(ZVON_OS_Net_Connect("127.0.0.1", port, &m_nOurs), ZVON_OK);
        m_nPeer = accept(m_nListener, nullptr, nullptr);
        ASSERT_GE(m_nPeer, 0);
    }

    void TearDown() override
    {
        if (m_nOurs != ZVON_OS_INVALID_SOCKET) {
            ZVON_OS_Net_Close(m_nOurs);
        }
        closePeer();
        close(m_nListener);
    }

    void send(const std::string& bytes)
    {
        ASSERT_EQ(::send(m_nPeer, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }

    void closePeer()
    {
        if (m_nPeer >= 0) {
            close(m_nPeer);
            m_nPeer = -1;
        }
    }

    int m_nListener = -1;
    ZVON_OS_SOCKET m_nOurs = ZVON_OS_INVALID_SOCKET;
    int m_nPeer = -1;
};

TEST_F(NetPair, ReadLineSplitsAtTheLineFeedAndDropsCarriageReturns)
{
    send("ab\r\nxy");
    char line[64];
    EXPECT_EQ(ZVON_OS_Net_ReadLine(m_nOurs, line, sizeof line), ZVON_OK);
    EXPECT_STREQ(line, "ab");
    // x and y are still there for the next read.
    char rest[2];
    unsigned int got = 0;
    EXPECT_EQ(ZVON_OS_Net_Read(m_nOurs, rest, 2, &got), ZVON_OK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(std::string(rest, 2), "xy");
}

TEST_F(NetPair, ReadLineReportsAPeerThatClosesMidLine)
{
    send("first\npartial");
    closePeer();
    char line[64];
    EXPECT_EQ(ZVON_OS_Net_ReadLine(m_nOurs, line, sizeof line), ZVON_OK);
    EXPECT_STREQ(line, "first");
    // The peer went away before the line feed: not success, and what came is kept.
    EXPECT_EQ(ZVON_OS_Net_ReadLine(m_nOurs, line, sizeof line), ZVON_ERR_FILE_END);
    EXPECT_STREQ(line, "partial");
    EXPECT_EQ(ZVON_OS_Net_ReadLine(m_nOurs, line, sizeof line), ZVON_ERR_FILE_END);
    EXPECT_STREQ(line, "");
}

TEST_F(NetPair, ReadLineReportsAFailedRead)
{
    // An abortive close makes the next receive fail with a reset.
    linger abortive{1, 0};
    ASSERT_EQ(setsockopt(m_nPeer, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive), 0);
    closePeer();
    usleep(20000);
    char line[16];
    EXPECT_EQ(ZVON_OS_Net_ReadLine(m_nOurs, line, sizeof line), ZVON_ERR_NET_SOCKET);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(ZVON_OS_Net_ReadLine(ZVON_OS_INVALID_SOCKET, line, sizeof line), ZVON_ERR_NET_SOCKET);
}

TEST_F(NetPair, ReadLineStopsAtAFullBufferAndRefusesBadArguments)
{
    send("abcdef\n");
    char line[4];
    EXPECT_EQ(ZVON_OS_Net_ReadLine(m_nOurs, line, sizeof line), ZVON_OK);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(ZVON_OS_Net_ReadLine(m_nOurs, line, sizeof line), ZVON_OK);
    EXPECT_STREQ(line, "def");
    EXPECT_EQ(ZVON_OS_Net_ReadLine(m_nOurs, nullptr, 4), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON_OS_Net_ReadLine(m_nOurs, line, 0), ZVON_ERR_INVALID_PARAM);
}

TEST_F(NetPair, ReadWaitsForEveryByteAndCountsWhatCameBeforeTheEnd)
{
    std::thread writer([this] {
        for (const char* piece : {"he", "llo", " wor", "ld"}) {
            ::send(m_nPeer, piece, std::strlen(piece), 0);
            usleep(2000);
        }
    });
    char buffer[11];
    unsigned int got = 0;
    EXPECT_EQ(ZVON_OS_Net_Read(m_nOurs, buffer, 11, &got), ZVON_OK);
    writer.join();
    EXPECT_EQ(std::string(buffer, got), "hello world");

    send("abc");
    closePeer();
    got = 0;
    EXPECT_EQ(ZVON_OS_Net_Read(m_nOurs, buffer, 10, &got), ZVON_ERR_FILE_END);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(ZVON_OS_Net_Read(m_nOurs, buffer, 0, &got), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON_OS_Net_Read(m_nOurs, nullptr, 4, &got), ZVON_ERR_INVALID_PARAM);
}

// A receive takes what has arrived, however much more was asked (a reader that keeps a partial
// line or chunk across calls builds on it), then the peer's close; on a socket with nothing
// waiting it says "would block" at once.
TEST_F(NetPair, ReceiveTakesWhatHasArrivedThenTheEnd)
{
    send("abc");
    char buffer[64];
    unsigned int got = 0;
    unsigned int total = 0;
    while (total < 3) {
        got = 0;
        ASSERT_EQ(ZVON_OS_Net_Receive(m_nOurs, buffer + total, sizeof buffer - total, &got), ZVON_OK);
        ASSERT_GT(got, 0u);
        total += got;
    }
    EXPECT_EQ(std::string(buffer, total), "abc");
    closePeer();
    got = 0;
    EXPECT_EQ(ZVON_OS_Net_Receive(m_nOurs, buffer, sizeof buffer, &got), ZVON_ERR_FILE_END);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(ZVON_OS_Net_Receive(m_nOurs, buffer, 0, &got), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON_OS_Net_Receive(ZVON_OS_INVALID_SOCKET, buffer, 4, &got), ZVON_ERR_NET_SOCKET);

    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    EXPECT_EQ(ZVON_OS_Net_Receive(pair[0], buffer, sizeof buffer, &got), ZVON_ERR_NET_WOULD_BLOCK);
    close(pair[0]);
    close(pair[1]);
}

TEST_F(NetPair, WritesReachThePeerAndAClosedPeerIsAnErrorNotASignal)
{
    unsigned int written = 0;
    ASSERT_EQ(ZVON_OS_Net_Write(m_nOurs, "ping\n", 5, &written), ZVON_OK);
    EXPECT_EQ(written, 5u);
    char in[5];
    ASSERT_EQ(recv(m_nPeer, in, 5, MSG_WAITALL), 5);
    EXPECT_EQ(std::string(in, 5), "ping\n");

    closePeer();
    usleep(20000);
    // The first send may still be accepted by the kernel; one of the next must fail, and the
    // process must not be killed by SIGPIPE while it does.
    std::string block(64 * 1024, 'z');
    ZVON_RESULT r = ZVON_OK;
    for (int i = 0; i < 50 && r == ZVON_OK; ++i) {
        r = ZVON_OS_Net_Write(m_nOurs, block.data(), static_cast<unsigned int>(block.size()), &written);
    }
    EXPECT_EQ(r, ZVON_ERR_NET_SOCKET);
}

// Raises cancel on a thread of its own once the socket counts say an operation has begun (and
// so waits, or is about to).
template <class Begun>
std::thread raiseOnceBegun(ZVON_OS_CANCEL* cancel, Begun begun)
{
    return std::thread([cancel, begun] {
        ZVON_OS_NETCOUNTS c;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ZVON_OS_Net_GetCounts(&c);
        } while (!begun(c));
        ZVON_OS_Cancel_Raise(cancel);
    });
}

// The one wait under the client's sockets: a cancel raised while a receive waits for a silent
// peer ends it at once, however long its time; one raised before ends a receive before the
// socket is looked at, though data waits there; lowered, the receive takes the data. Nothing is
// lost to a cancel: the data stays on the socket.
TEST_F(NetPair, ACancelEndsAReceivesWaitAndLeavesTheData)
{
    ZVON_OS_CANCEL* cancel = nullptr;
    ASSERT_EQ(ZVON_OS_Cancel_Create(&cancel), ZVON_OK);
    ZVON_OS_NETWAIT wait;
    wait.apCancels[1] = cancel;  // null entries are skipped
    wait.nMilliseconds = 3600000;
    char buffer[16];
    unsigned int got = 0;
    std::thread raiser = raiseOnceBegun(cancel, [](const ZVON_OS_NETCOUNTS& c) { return c.nReceives > c.nReceivesDone; });
    EXPECT_EQ(ZVON_OS_Net_Receive(m_nOurs, buffer, sizeof buffer, &got, &wait), ZVON_ERR_INVALID_HANDLE);
    raiser.join();
    EXPECT_EQ(got, 0u);

    send("abc");
    // Still raised (a second raise changes nothing): the data waits, the receive does not take it.
    ASSERT_EQ(ZVON_OS_Cancel_Raise(cancel), ZVON_OK);
    EXPECT_EQ(ZVON_OS_Net_Receive(m_nOurs, buffer, sizeof buffer, &got, &wait), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(ZVON_OS_Cancel_Lower(cancel), ZVON_OK);
    std::string taken;
    while (taken.size() < 3) {
        got = 0;
        ASSERT_EQ(ZVON_OS_Net_Receive(m_nOurs, buffer, sizeof buffer, &got, &wait), ZVON_OK);
        taken.append(buffer, got);
    }
    EXPECT_EQ(taken, "abc");
    // A silent peer and no cancel: the wait's time ends it as a would-block.
    wait.nMilliseconds = 1;
    got = 0;
    EXPECT_EQ(ZVON_OS_Net_Receive(m_nOurs, buffer, sizeof buffer, &got, &wait), ZVON_ERR_NET_WOULD_BLOCK);
    EXPECT_EQ(ZVON_OS_Cancel_Free(cancel), ZVON_OK);
}

// A connect to a server that takes no connection (its backlog full, the handshake unanswered)
// waits; a cancel raised meanwhile ends it at once, with no socket left behind.
TEST(Net, ACancelEndsAConnectThatWaits)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof addr;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    const int filler = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    ZVON_OS_CANCEL* cancel = nullptr;
    ASSERT_EQ(ZVON_OS_Cancel_Create(&cancel), ZVON_OK);
    ZVON_OS_NETWAIT wait;
    wait.apCancels[0] = cancel;
    wait.nMilliseconds = 3600000;
    std::thread raiser = raiseOnceBegun(cancel, [](const ZVON_OS_NETCOUNTS& c) { return c.nConnects > c.nConnectsDone; });
    ZVON_OS_SOCKET sock = 12345;
    EXPECT_EQ(ZVON_OS_Net_Connect("127.0.0.1", ntohs(addr.sin_port), &sock, &wait), ZVON_ERR_INVALID_HANDLE);
    raiser.join();
    EXPECT_EQ(sock, ZVON_OS_INVALID_SOCKET);
    ZVON_OS_Cancel_Free(cancel);
    close(filler);
    close(listener);
}

TEST(Net, ConnectToAClosedPortFails)
{
    // Take a free port and give it back, so nothing listens there.
    const unsigned short port = zvontest::freeLoopbackPort();
    ASSERT_FALSE(HasFailure());

    ZVON_OS_SOCKET sock = 12345;
    EXPECT_EQ(ZVON_OS_Net_Connect("127.0.0.1", port, &sock), ZVON_ERR_NET_CONNECT);
    EXPECT_EQ(sock, ZVON_OS_INVALID_SOCKET);
}

TEST(Net, ConnectRefusesAHostThatCannotBeResolved)
{
    ZVON_OS_SOCKET sock;
    EXPECT_EQ(ZVON_OS_Net_Connect("", 80, &sock), ZVON_ERR_NET_UNKNOWN_HOST);
    EXPECT_EQ(ZVON_OS_Net_Connect(nullptr, 80, &sock), ZVON_ERR_INVALID_PARAM);
}

TEST(Net, ListenAcceptsOneConnectionAtATime)
{
    ZVON_OS_SOCKET listener;
    ASSERT_EQ(ZVON_OS_Net_Listen(0, &listener), ZVON_OK);
    unsigned short port = 0;
    ASSERT_EQ(ZVON_OS_Net_GetPort(listener, &port), ZVON_OK);
    ASSERT_NE(port, 0);

    ZVON_OS_SOCKET accepted;
    EXPECT_EQ(ZVON_OS_Net_Accept(listener, &accepted), ZVON_ERR_NET_WOULD_BLOCK);

    ZVON_OS_SOCKET client;
    ASSERT_EQ(ZVON_OS_Net_Connect("localhost", port, &client), ZVON_OK);
    ZVON_RESULT r = ZVON_ERR_NET_WOULD_BLOCK;
    for (int i = 0; i < 200 && r == ZVON_ERR_NET_WOULD_BLOCK; ++i) {
        r = ZVON_OS_Net_Accept(listener, &accepted);
        if (r == ZVON_ERR_NET_WOULD_BLOCK) {
            usleep(1000);
        }
    }
    ASSERT_EQ(r, ZVON_OK);

    // The accepted socket does not block: no data yet is "would block", not a hang.
    char c;
    unsigned int got = 0;
    EXPECT_EQ(ZVON_OS_Net_Read(accepted, &c, 1, &got), ZVON_ERR_NET_WOULD_BLOCK);
    char line[8];
    EXPECT_EQ(ZVON_OS_Net_ReadLine(accepted, line, sizeof line), ZVON_ERR_NET_WOULD_BLOCK);

    unsigned int written = 0;
    ASSERT_EQ(ZVON_OS_Net_Write(client, "hi\n", 3, &written), ZVON_OK);
    r = ZVON_ERR_NET_WOULD_BLOCK;
    for (int i = 0; i < 200 && r == ZVON_ERR_NET_WOULD_BLOCK; ++i) {
        r = ZVON_OS_Net_ReadLine(accepted, line, sizeof line);
        if (r == ZVON_ERR_NET_WOULD_BLOCK) {
            usleep(1000);
        }
    }
    EXPECT_EQ(r, ZVON_OK);
    EXPECT_STREQ(line, "hi");

    EXPECT_EQ(ZVON_OS_Net_Close(client), ZVON_OK);
    EXPECT_EQ(ZVON_OS_Net_Close(accepted), ZVON_OK);
    EXPECT_EQ(ZVON_OS_Net_Close(listener), ZVON_OK);
    EXPECT_EQ(ZVON_OS_Net_Close(ZVON_OS_INVALID_SOCKET), ZVON_ERR_NET_SOCKET);
}

} // namespace
