// What the presence pushes cost as a stream: a server of the test's own sends over a hundred
// megabytes of pushes, each within the bound of a push, to a main thread that is slow to take
// them. The process's heap (the allocator's own count, outside the service) stays within the
// bound of the pushes waiting and one push more, and every player and post is noticed, or each
// push over the bound refused and logged, in the order sent.
#include "PresenceServiceTestSupport.h"

#include "Kernel/Xml/VRXmlDocument.h"

#include "runloop/LoopThread.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>

namespace presence_test {
namespace {

// A STOMP server of the test's own on a thread of its own: takes one TLS connection, answers its
// login, and once told to go sends pushes as the broker frames them (the NUL right after the
// body), one frame at a time as the connection takes them, so that it holds no more than one,
// until they hold `total` bytes; it counts what was sent and the acknowledgements.
class FloodServer final : public VREventSocketDelegate {
public:
    explicit FloodServer(size_t total) : m_nTotal(total)
    {
        m_thread.loop().perform(
            [this] {
                m_pListener = platform::makeRef<VREventSocket>(this);
                if (m_pListener->acceptOnAddress("localhost", 0))
                    m_nPort = m_pListener->localPort();
            },
            true);
    }
    ~FloodServer() override
    {
        m_thread.loop().perform(
            [this] {
                if (m_pConnection) {
                    m_pConnection->setDelegate(nullptr);
                    m_pConnection->disconnect();
                }
                m_pConnection = nullptr;
                m_pListener = nullptr;
            },
            true);
        m_thread.stop();
    }

    uint16_t port() const { return m_nPort; }
    bool subscribed() const { return m_bSubscribed; }
    void go()
    {
        m_thread.loop().post([this] { sendNext(); });
    }
    size_t pushesSent() const { return m_nPushesSent; }
    size_t bytesSent() const { return m_nBytesSent; }
    size_t acknowledged() const { return m_nAcknowledged; }
    bool finished() const { return m_bFinished; }

    void onSocketDidAcceptNewSocket(VREventSocket*, VREventSocket* socket) override
    {
        m_pConnection = platform::Ref<VREventSocket>(socket);
        socket->startTLS(serverTLS());
        socket->readDataToData(VREventSocket::ZeroData(), -1, 0);
    }
    void onSocketDidReadData(VREventSocket* socket, const std::string& data, long) override
    {
        VRStompFrame frame;
        if (VRStompFrame::parse(data, frame)) {
            if (frame.command == "CONNECT")
                socket->writeData(std::string("CONNECTED\nsession:F-1\n\n") + '\0', -1, 0);
            else if (frame.command == "SUBSCRIBE")
                m_bSubscribed = true;
            else if (frame.command == "ACK")
                ++m_nAcknowledged;
        }
        socket->readDataToData(VREventSocket::ZeroData(), -1, 0);
    }
    void onSocketDidWriteData(VREventSocket*, long tag) override
    {
        if (tag != kPushTag)
            return;
        m_nBytesSent += m_nLastBody;
        ++m_nPushesSent;
        sendNext();
    }

private:
    static constexpr long kPushTag = 1;

    void sendNext()
    {
        if (!m_pConnection || m_nBytesSent >= m_nTotal) {
            m_bFinished = true;
            return;
        }
        const size_t index = m_nPushesSent;
        const std::string body = floodPush(index).body;
        m_nLastBody = body.size();
        std::string frame = "MESSAGE\nmessage-id:f-" + std::to_string(index) + "\ndestination:/queue/flood\n\n" + body;
        frame += '\0';
        m_pConnection->writeData(std::move(frame), -1, kPushTag);
    }

    platform::LoopThread m_thread{"flood server"};
    platform::Ref<VREventSocket> m_pListener;    // the server's thread only
    platform::Ref<VREventSocket> m_pConnection;  // the server's thread only
    const size_t m_nTotal;                       // bytes of bodies to send
    size_t m_nLastBody = 0;                      // bytes of the body being written
    std::atomic<uint16_t> m_nPort{0};
    std::atomic<bool> m_bSubscribed{false};
    std::atomic<bool> m_bFinished{false};
    std::atomic<size_t> m_nPushesSent{0};
    std::atomic<size_t> m_nBytesSent{0};
    std::atomic<size_t> m_nAcknowledged{0};
};

// The bytes the allocator has handed out and not taken back, by its own count.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The most the heap held while it lives, sampled every millisecond on a thread of its own.
class HeapPeak {
public:
    HeapPeak()
        : m_thread([this] {
              while (!m_bStop) {
                  note();
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~HeapPeak()
    {
        m_bStop = true;
        m_thread.join();
    }
    void note()
    {
        const size_t now = heapInUse();
        size_t most = m_nMost;
        while (now > most && !m_nMost.compare_exchange_weak(most, now)) {
        }
    }
    size_t most() const { return m_nMost; }

private:
    std::atomic<size_t> m_nMost{heapInUse()};
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// The notices expected, push after push in the order sent, checked as they come.
class NoticeOrder {
public:
    // Checks the notices offered so far against what comes next; false at the first that
    // differs, which `mismatch` then describes.
    bool take(const std::vector<NoticeRecord>& offered)
    {
        for (const NoticeRecord& notice : offered) {
            while (m_expected.empty()) {
                FloodPush push = floodPush(m_nNextPush++);
                m_expected.assign(push.notices.begin(), push.notices.end());
            }
            if (notice.text != m_expected.front()) {
                mismatch = "push " + std::to_string(m_nNextPush - 1) + ": expected \"" + m_expected.front().substr(0, 60) +
                           "\", offered \"" + notice.text.substr(0, 60) + "\"";
                return false;
            }
            m_expected.pop_front();
        }
        return true;
    }
    // Every notice of the first `pushes` pushes came.
    bool complete(size_t pushes)
    {
        while (m_expected.empty() && m_nNextPush < pushes) {
            FloodPush push = floodPush(m_nNextPush++);
            m_expected.assign(push.notices.begin(), push.notices.end());
        }
        return m_expected.empty() && m_nNextPush >= pushes;
    }

    std::string mismatch;

private:
    size_t m_nNextPush = 0;
    std::deque<std::string> m_expected;  // of push m_nNextPush - 1
};

class VRPresencePushBoundTest : public PresenceServiceTest {};

// The stream: the main thread takes nothing until the server has stopped sending, then takes the
// pushes as it would, the server going on as they are taken.
TEST_F(VRPresencePushBoundTest, AHundredMegabytesOfPushesHoldNoMoreThanTheBoundAndArriveInOrder)
{
    constexpr size_t kTotal = 100 * 1000 * 1000;
    FloodServer server(kTotal);
    ASSERT_NE(server.port(), 0);
    VRPresenceService::setPresencePort(server.port());
    startWith(presenceBootstrap("/queue/flood"));
    ASSERT_TRUE(runMainUntil([&] { return server.subscribed() && service().isConnected(); }));
    settle();
    m_pNotices->m_notices.clear();
    m_pNotices->m_notices.shrink_to_fit();

    // The heap this test starts from: what the session holds.
    const size_t before = heapInUse();
    HeapPeak peak;
    ::testing::internal::CaptureStderr();
    server.go();
    // The main thread held: the presence thread reads until the pushes waiting hold the bound,
    // then the server's frames wait in the connection until it is full and the server waits. The
    // bound is waited for as such (a pause of the server's, on a busy machine, is no sign of it);
    // the server's pause after it only measures what the connection took meanwhile.
    const double heldBy = steadySeconds() + 300;
    while (service().waitingPushBytes() < VRPresenceConnection::kMaxWaitingPushBytes && !server.finished() &&
           steadySeconds() < heldBy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    size_t sent = 0;
    for (int still = 0; still < 30 && !server.finished();) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        still = server.bytesSent() == sent ? still + 1 : 0;
        sent = server.bytesSent();
    }
    const size_t sentWhileHeld = server.bytesSent();

    NoticeOrder order;
    bool inOrder = true;
    platform::RunLoop& main = platform::RunLoop::main();
    const double giveUp = steadySeconds() + 300;
    while (inOrder && steadySeconds() < giveUp &&
           !(server.finished() && server.acknowledged() == server.pushesSent() && order.complete(server.pushesSent()))) {
        main.runFor(2'000);
        inOrder = order.take(m_pNotices->m_notices);
        m_pNotices->m_notices.clear();
    }
    settle();
    inOrder = inOrder && order.take(m_pNotices->m_notices);
    peak.note();
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(inOrder) << order.mismatch;
    ASSERT_TRUE(server.finished()) << server.bytesSent() << " bytes sent";
    EXPECT_GE(server.bytesSent(), kTotal);
    EXPECT_EQ(server.acknowledged(), server.pushesSent());
    EXPECT_TRUE(order.complete(server.pushesSent()));
    EXPECT_LT(sentWhileHeld, kTotal / 4) << "the server was not held back";

    // Each push over the bound is refused with its id and size, in order, and nothing else is.
    std::string refusals;
    for (size_t index = 0; index < server.pushesSent(); ++index) {
        const FloodPush push = floodPush(index);
        if (push.refused)
            refusals += "Presence push f-" + std::to_string(index) + " of " + std::to_string(push.body.size()) + " bytes refused";
    }
    std::string logged;
    for (size_t at = log.find("Presence push "); at != std::string::npos; at = log.find("Presence push ", at + 1))
        logged += log.substr(at, log.find(':', at) - at);
    EXPECT_EQ(logged, refusals);

    // What the pushes waiting held, by the service's count: the bound and the push read last,
    // which holds no more than the largest of the stream's kinds (the list of players).
    size_t largest = 0;
    for (size_t index = 0; index < 32; ++index) {
        const FloodPush push = floodPush(index);
        if (const platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(push.body))
            largest = std::max(largest, document->heldBytes());
    }
    EXPECT_LE(service().mostWaitingPushBytes(), VRPresenceConnection::kMaxWaitingPushBytes + largest);
    EXPECT_GE(service().mostWaitingPushBytes(), VRPresenceConnection::kMaxWaitingPushBytes);
    EXPECT_EQ(service().waitingPushBytes(), 0u);
    EXPECT_TRUE(service().isConnected());

    // The heap, by the allocator's count: the pushes waiting, the push read last, the resources of
    // the push being handed over and the connections' buffers, whatever the server sent.
    constexpr size_t kHeapBound = 3 * VRPresenceConnection::kMaxWaitingPushBytes;
    EXPECT_LE(peak.most() - std::min(peak.most(), before), kHeapBound)
        << "the heap grew by " << (peak.most() - before) / 1024 << " KiB";
    std::printf("sent %zu pushes, %zu bytes (%zu while held); the heap grew by at most %zu KiB; the pushes waiting held at most %zu KiB\n",
                server.pushesSent(), server.bytesSent(), sentWhileHeld, (peak.most() - std::min(peak.most(), before)) / 1024,
                service().mostWaitingPushBytes() / 1024);
}

} // namespace
} // namespace presence_test
